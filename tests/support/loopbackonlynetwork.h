#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QUrl>

namespace corvane::testsupport {

// A QML engine's own loads (pictures with the real sites' addresses, such as engine logos) never
// leave the machine: web hosts other than 127.0.0.1 go to a closed port; the tests' servers pass.
class LoopbackOnlyAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest kept(request);
        if (request.url().scheme().startsWith(QLatin1StringView("http")) && request.url().host() != QLatin1StringView("127.0.0.1"))
            kept.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        return QNetworkAccessManager::createRequest(op, kept, data);
    }
};

// Set on an engine with QQmlEngine::setNetworkAccessManagerFactory; it must outlive the engine.
class LoopbackOnlyFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override { return new LoopbackOnlyAccess(parent); }
};

} // namespace corvane::testsupport
