#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

namespace corvane::platform {

// The network of the window's QML engine. What images and other elements fetch goes through a disk
// cache kept by the answers' own caching headers, so an icon shown again (a search engine's, every
// time the settings open) is read from disk instead of asked for again, across starts too.
// create() may run on the engine's loader threads; it only builds new objects.
class CachedQmlNetwork : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 kMaxCacheBytes = 32 * 1024 * 1024;

    explicit CachedQmlNetwork(QString folder);
    QNetworkAccessManager *create(QObject *parent) override;

    QString folder() const { return m_folder; }

private:
    const QString m_folder;
};

} // namespace corvane::platform
