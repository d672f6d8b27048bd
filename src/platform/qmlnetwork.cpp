/*
 * Builds a network access manager whose disk cache lives in the factory's folder.
 */
#include "platform/qmlnetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>

namespace corvane::platform {

CachedQmlNetwork::CachedQmlNetwork(QString folder)
    : m_folder(std::move(folder))
{
}

QNetworkAccessManager *CachedQmlNetwork::create(QObject *parent)
{
    auto *network = new QNetworkAccessManager(parent);
    auto *cache = new QNetworkDiskCache(network);
    cache->setCacheDirectory(m_folder);
    // 32 MiB at most; the cache drops entries by itself to get back under that.
    cache->setMaximumCacheSize(kMaxCacheBytes);
    network->setCache(cache);
    return network;
}

} // namespace corvane::platform
