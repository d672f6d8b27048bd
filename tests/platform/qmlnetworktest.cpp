#include "platform/qmlnetwork.h"

#include "support/scriptedhttpserver.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using corvane::platform::CachedQmlNetwork;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

namespace {

// A 1x1 PNG.
const QByteArray kPixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Shows the image once in a fresh engine (the image cache of the process is off for it) and
// answers whether it loaded.
bool showOnce(QQmlNetworkAccessManagerFactory *network, const QUrl &source)
{
    QQmlEngine engine;
    if (network)
        engine.setNetworkAccessManagerFactory(network);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { cache: false; asynchronous: true }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    if (!image)
        return false;
    image->setProperty("source", source);
    // Image.Ready is 1, Image.Error is 3.
    return QTest::qWaitFor([&] { const int s = image->property("status").toInt(); return s == 1 || s == 3; })
           && image->property("status").toInt() == 1;
}

} // namespace

class QmlNetworkTest : public QObject {
    Q_OBJECT
private slots:
    void anIconShownAgainIsNotAskedForAgain();
};

// An icon that its server says keeps for a day is asked for once: a second engine with the same
// folder (the next time a screen shows it, or the next start) reads it from disk. Without the cache
// every showing asks again.
void QmlNetworkTest::anIconShownAgainIsNotAskedForAgain()
{
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse icon = ScriptedResponse::ok(kPixel, "image/png");
    icon.headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=86400"));
    server.serve("/favicon.png", icon);
    const QUrl source = server.url("/favicon.png");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        CachedQmlNetwork network(folder.filePath(QStringLiteral("qml-network")));
        QVERIFY(showOnce(&network, source));
    }
    {
        CachedQmlNetwork network(folder.filePath(QStringLiteral("qml-network")));
        QVERIFY(showOnce(&network, source));
        QVERIFY(showOnce(&network, source));
    }
    QCOMPARE(server.requestCount("/favicon.png"), 1);

    QVERIFY(showOnce(nullptr, source));
    QCOMPARE(server.requestCount("/favicon.png"), 2);
}

QTEST_MAIN(QmlNetworkTest)
#include "qmlnetworktest.moc"
