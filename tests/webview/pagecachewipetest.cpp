/*
 * Loads a page whose script may be cached, shows that a second load takes the script from the
 * cache, announces a data wipe and waits until the server is asked for the script again. The
 * server's request counter is the evidence both ways: it must stay at 1 before the wipe and pass 1
 * after it. One installed engine and one stage serve both data rows, while each row gets its own
 * server, controller and view. For the ordinary profile the files in the cache folder are checked
 * as well, before and after the wipe.
 */
#include "viewfixture.h"
#include "webenginetestmain.h"

#include "platform/launcher.h"
#include "platform/datawipe.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "webview/install.h"
#include "webview/quickwebviewcontroller.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

using namespace corvane;
using namespace corvane::webview;
using corvane::webview::testing::loadAndWait;

namespace {

// A page that loads a script the engine may keep for an hour; counts the script's requests.
class CachingServer : public QTcpServer {
public:
    CachingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Peeking leaves an unfinished request in the socket, so the next readyRead
                    // sees it again from its first byte. Nothing is consumed until the blank line
                    // after the headers has come.
                    const QByteArray request = socket->peek(socket->bytesAvailable());
                    if (!request.contains("\r\n\r\n"))
                        return;
                    socket->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    const bool script = path.startsWith("/cached.js");
                    if (script)
                        ++scriptRequests;
                    // The title is how the test sees that the script ran, whether it came from the
                    // server or from the cache.
                    const QByteArray body = script ? "document.title = 'ran';"
                                                   : "<html><head><script src=\"/cached.js\"></script></head></html>";
                    // Only the script may be stored. The page is no-store, so each load gets it
                    // from here and asks for the script anew.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(script ? "text/javascript" : "text/html")
                                  + "\r\nCache-Control: " + (script ? "max-age=3600" : "no-store") + "\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The number makes each page address new while the script's address stays the same, so
    // different pages share one cache entry.
    QUrl page(int n) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/page?%2").arg(serverPort()).arg(n)); }
    int scriptRequests = 0;
};

// Whether a file under folder holds text (the engine's cache entries name their address).
bool anyFileHolds(const QString &folder, const QByteArray &text)
{
    // A file that can't be opened counts as not holding the text, and an empty folder gives false.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

// "Delete all data" empties the web engine's page cache of both profiles, as the web engine's
// install function registers it with the wipe: a script kept for an hour is fetched again.
class PageCacheWipeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void wipeEmptiesThePageCache_data();
    void wipeEmptiesThePageCache();

private:
    // Members are destroyed in reverse order, so the stage goes before the installed engine, and
    // the folder goes last.
    std::unique_ptr<QTemporaryDir> m_appData;
    platform::MemoryTrim m_trim{[] {}};
    platform::FakeLauncher m_launcher;
    platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<Installed> m_web;
    std::unique_ptr<testing::ViewStage> m_stage;
    // Owning raw pointers, controllers at the front and view items at the back.
    QList<QObject *> m_made;
};

void PageCacheWipeTest::initTestCase()
{
    m_appData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appData->isValid());
    m_web = install(m_appData->path(), platform::PrefsStore::instance(), m_trim, m_launcher, m_lifecycle);
    m_stage = std::make_unique<testing::ViewStage>();
    QVERIFY(m_stage->exposed());
}

void PageCacheWipeTest::cleanup()
{
    // Deleting from the back removes each view item before the controller it was made with. This
    // runs after each data row, also when a check ended the row early.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
}

void PageCacheWipeTest::wipeEmptiesThePageCache_data()
{
    QTest::addColumn<bool>("offTheRecord");
    QTest::newRow("ordinary profile") << false;
    QTest::newRow("private profile") << true;
}

void PageCacheWipeTest::wipeEmptiesThePageCache()
{
    QFETCH(bool, offTheRecord);
    CachingServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    WebProfile *profile = offTheRecord ? m_web->profiles.offTheRecord() : m_web->profiles.ordinary();
    auto *c = new QuickWebViewController(QStringLiteral("tab_1"), profile);
    m_made.prepend(c);
    if (QQuickItem *item = testing::makeViewItem(m_stage->engine, m_stage->window, QStringLiteral("TabWebView"), c))
        m_made.append(item);

    int n = 0;
    QVERIFY(loadAndWait(c, server.page(++n)));
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("ran"), 10000);
    QCOMPARE(server.scriptRequests, 1);
    // Kept: a second page takes the script from the cache.
    QVERIFY(loadAndWait(c, server.page(++n)));
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("ran"), 10000);
    QCOMPARE(server.scriptRequests, 1);
    // An off-the-record profile keeps its cache in memory, so only the ordinary one has files to
    // look for. Waiting for the entry to reach the disk also gives the later check that it is gone
    // something to prove.
    const QString cacheFolder = profile->engineProfile()->cachePath();
    if (!offTheRecord)
        QTRY_VERIFY_WITH_TIMEOUT(anyFileHolds(cacheFolder, "/cached.js"), 20000);

    // Shows that install() registered the cache under this name; the test itself registers
    // nothing.
    QVERIFY(platform::DataWipe::instance().stores().contains(QStringLiteral("web page cache")));
    platform::DataWipe::instance().announce();
    // The engine clears its cache in the background: the entry leaves the folder, and the next pages
    // fetch the script again once it is done.
    if (!offTheRecord)
        QTRY_VERIFY_WITH_TIMEOUT(!anyFileHolds(cacheFolder, "/cached.js"), 20000);
    // Each try loads a page with a new number, and only the counter decides: it stood at 1, so the
    // first fetch after the clearing makes it 2. A try that still finds the script cached leaves
    // it at 1 and leads to another.
    const auto fetchedAgain = [&] {
        [[maybe_unused]] const bool loaded = loadAndWait(c, server.page(++n));
        return server.scriptRequests > 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fetchedAgain(), 30000);
}

CORVANE_WEBENGINE_TEST_MAIN(PageCacheWipeTest)
#include "pagecachewipetest.moc"
