#include "platform/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusPendingCallWatcher>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using corvane::platform::DBusNotifier;
using corvane::platform::Notice;

// Plays the desktop's notification server on the private session bus of the test run.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;
    QList<uint> closed;
    uint nextId = 40;
    // What GetCapabilities answers; without an answer the call fails as an older server's would.
    std::optional<QStringList> capabilities = QStringList{QStringLiteral("body"), QStringLiteral("actions")};
    int capabilityCalls = 0;

public slots:
    Q_SCRIPTABLE uint Notify(const QString &, uint replaces, const QString &, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({replaces, summary, body, actions, hints, timeout});
        return replaces ? replaces : ++nextId;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) { closed.append(id); }
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        ++capabilityCalls;
        if (!capabilities)
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method"));
        return capabilities.value_or(QStringList{});
    }

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
};

class DBusNotifierTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first, while no notification server is on the bus.
    void withoutAServerItSaysSoOnce();
    void showReplaceRemoveAndTap();
    void hostileTitleReachesTheServerCleaned();
    void markupInABodyIsTextOnEveryServer_data();
    void markupInABodyIsTextOnEveryServer();
};

namespace {

// Puts the given stand-in in the place of the notification server on the test run's private bus.
bool serve(FakeNotificationServer &server)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerService(QStringLiteral("org.freedesktop.Notifications")); // ours already after the tests before
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
           && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                 QDBusConnection::ExportScriptableContents);
}

} // namespace

// A desktop with no notification daemon: one line in the log for the whole run, not one per
// progress update, and nothing more is sent to the bus.
void DBusNotifierTest::withoutAServerItSaysSoOnce()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "runs in a private session bus (dbus-run-session)");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no notification service")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    DBusNotifier notifier(QStringLiteral("Corvane"));
    QVERIFY(notifier.available());
    Notice progress;
    progress.title = QStringLiteral("a.mp4");
    progress.ongoing = true;
    for (int i = 0; i < 20; ++i) {
        progress.id = 800 + i % 4; // several in flight at once, and replacements queued behind them
        progress.progress = i * 5;
        notifier.show(progress);
    }
    QTRY_VERIFY(!notifier.available());
    QTRY_VERIFY(notifier.findChildren<QDBusPendingCallWatcher *>().isEmpty());

    progress.ongoing = false;
    progress.progress = -1;
    notifier.show(progress);
    notifier.remove({800, 801});
    QVERIFY(notifier.findChildren<QDBusPendingCallWatcher *>().isEmpty());
}

void DBusNotifierTest::showReplaceRemoveAndTap()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "runs in a private session bus (dbus-run-session)");
    FakeNotificationServer server;
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                               QDBusConnection::ExportScriptableContents));

    DBusNotifier notifier(QStringLiteral("Corvane"));
    Notice progress;
    progress.id = 900;
    progress.title = QStringLiteral("a.mp4");
    progress.body = QStringLiteral("Starting download…");
    progress.payload = QStringLiteral("{\"target\":\"downloads\"}");
    progress.importance = Notice::Importance::Low;
    progress.ongoing = true;
    notifier.show(progress);
    progress.body = QStringLiteral("Downloading… 50%");
    notifier.show(progress); // waits for the first answer, then replaces that notice
    QTRY_COMPARE(server.calls.size(), 2);
    QCOMPARE(server.calls[0].replaces, 0u);
    QCOMPARE(server.calls[0].summary, QStringLiteral("a.mp4"));
    QCOMPARE(server.calls[0].hints.value(QStringLiteral("urgency")).toInt(), 0);
    QCOMPARE(server.calls[0].timeout, 0);
    QVERIFY(server.calls[0].actions.contains(QStringLiteral("default")));
    QCOMPARE(server.calls[1].replaces, 41u);
    QCOMPARE(server.calls[1].body, QStringLiteral("Downloading… 50%"));

    QSignalSpy tapped(&notifier, &DBusNotifier::activated);
    emit server.ActionInvoked(99, QStringLiteral("default")); // someone else's notice
    emit server.ActionInvoked(41, QStringLiteral("default"));
    QVERIFY(tapped.wait());
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(tapped.first().first().toString(), progress.payload);

    notifier.setKeepAwake(true); // no screen saver on this bus: ignored
    notifier.remove({900, 901});
    QTRY_COMPARE(server.closed, QList<uint>{41u});
}

// A title as a page, a site or a file name set it: control characters, a direction override that
// would show it backwards, line breaks and 100 KB of it. The desktop's server gets it cleaned,
// and so the body.
void DBusNotifierTest::hostileTitleReachesTheServerCleaned()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "runs in a private session bus (dbus-run-session)");
    FakeNotificationServer server;
    QVERIFY(serve(server));

    DBusNotifier notifier(QStringLiteral("Corvane"));
    const QString filler(100 * 1024, u'a');
    Notice notice;
    notice.id = 950;
    notice.title = QString(QChar(0x202E)) + QStringLiteral("4pm.exe") + QChar(0x202C) + QStringLiteral("\x07\x1b[31m line\nbreak\t ")
                   + filler;
    notice.body = QString(QChar(0x202D)) + QStringLiteral("saved\r\n\r\nin Videos") + QChar(0x85) + QChar(u'\0');
    notifier.show(notice);
    QTRY_COMPARE(server.calls.size(), 1);
    QCOMPARE(server.calls[0].summary, QStringLiteral("4pm.exe[31m line break ") + filler);
    QCOMPARE(server.calls[0].body, QStringLiteral("saved in Videos"));
}

// A file name or title is text, whichever server shows it: one that reads markup in a body
// (it says "body-markup") gets the tags and entities escaped, one that shows plain text gets
// them as they are, and one that cannot say is taken as plain. The server is asked once.
void DBusNotifierTest::markupInABodyIsTextOnEveryServer_data()
{
    QTest::addColumn<std::optional<QStringList>>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    const QString hostile = QStringLiteral("<b>x</b> &amp; <a href=\"http://127.0.0.1:1/\">y</a><img src=\"file:///etc/passwd\"/>.mp4");
    const QString escaped = QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp;amp; &lt;a href=\"http://127.0.0.1:1/\"&gt;y&lt;/a&gt;"
                                           "&lt;img src=\"file:///etc/passwd\"/&gt;.mp4");
    const QStringList markup{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("body-hyperlinks"), QStringLiteral("body-images")};
    QTest::newRow("markup server")
        << std::optional<QStringList>(markup) << hostile << escaped;
    QTest::newRow("markup server, plain name")
        << std::optional<QStringList>(markup) << QStringLiteral("a.mp4 saved") << QStringLiteral("a.mp4 saved");
    QTest::newRow("plain server")
        << std::optional<QStringList>(QStringList{QStringLiteral("body"), QStringLiteral("body-markupish")})
        << hostile << hostile;
    QTest::newRow("server that cannot say") << std::optional<QStringList>() << hostile << hostile;
}

void DBusNotifierTest::markupInABodyIsTextOnEveryServer()
{
    QFETCH(std::optional<QStringList>, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    FakeNotificationServer server;
    server.capabilities = capabilities;
    QVERIFY(serve(server));

    DBusNotifier notifier(QStringLiteral("Corvane"));
    Notice notice;
    notice.id = 960;
    notice.title = QStringLiteral("<b>title</b>"); // the summary is plain text on every server
    notice.body = body;
    notifier.show(notice);
    notice.id = 961;
    notifier.show(notice);
    notice.id = 962;
    notifier.show(notice);
    notifier.remove({962}); // taken back before the server answered: never shown
    QTRY_COMPARE(server.calls.size(), 2);
    for (const FakeNotificationServer::Call &call : std::as_const(server.calls)) {
        QCOMPARE(call.summary, QStringLiteral("<b>title</b>"));
        QCOMPARE(call.body, expected);
    }
    QCOMPARE(server.capabilityCalls, 1);
    QVERIFY(server.closed.isEmpty());
    QVERIFY(notifier.available());
}

QTEST_GUILESS_MAIN(DBusNotifierTest)
#include "dbusnotifiertest.moc"
