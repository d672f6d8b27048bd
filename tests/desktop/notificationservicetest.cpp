/*
 * Tests the notification service from stored list to opened screen, over a store and a fake
 * notifier that belong to each test's own Rig. A tap enters through the notifier's activated
 * signal or directly as a payload, is resolved to a target, and ends in a recorder that notes the
 * name instead of opening a screen. The service counts as navigating until the recorder's close
 * callback runs, and the tests decide when that happens. Frame callbacks are held back in the same
 * way, so the order of taps, frames and closings is fixed by the test.
 */
#include "desktop/notificationservice.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;

namespace {

// Builds one stored entry as raw text, so a test can also give it values of the wrong type. The
// extra part goes in before the closing brace and must bring its own leading comma, as in
// ,"type":"warning". Nothing is escaped, so ids have to be plain text.
QString entry(const QString &id, const QString &createdAt, const QString &extra = {})
{
    QString json = u"{\"id\":\"%1\",\"title\":\"T %1\",\"message\":\"M\""_s.arg(id);
    // An empty time leaves the key out altogether, which differs from storing an empty string.
    if (!createdAt.isEmpty())
        json += u",\"createdAt\":\"%1\""_s.arg(createdAt);
    return json + extra + u'}';
}

// The service over its own store and a fake notifier, with screens that record what they open.
// The navigator is there unless a test says otherwise; frame callbacks wait for runFrame().
struct Rig {
    // The store and the notifier come before the service, so they exist when it is built and
    // outlive it when the Rig is destroyed.
    platform::PrefsStore prefs;
    platform::FakeNotifier notifier;
    NotificationService service{&prefs};
    // Read at the moment of each call, so a test can change it after the screens are set.
    bool navigatorReady = true;
    QStringList opened;
    // Close callbacks of opened screens, oldest first; while they wait here the service stays
    // navigating.
    QList<std::function<void()>> closers;
    QList<std::function<void()>> frames;

    Rig()
    {
        // The callbacks below capture this Rig by address, so it has to stay where it was
        // constructed.
        NotificationService::Screens screens;
        screens.navigatorReady = [this] { return navigatorReady; };
        screens.afterFrame = [this](std::function<void()> callback) { frames.append(std::move(callback)); };
        // Makes an opener for one screen name. It returns true to report that the screen opened
        // and keeps onClosed for later instead of calling it.
        auto recorder = [this](const QString &name) {
            return [this, name](std::function<void()> onClosed) {
                opened.append(name);
                closers.append(std::move(onClosed));
                return true;
            };
        };
        screens.downloads = recorder(u"downloads"_s);
        screens.notifications = recorder(u"notifications"_s);
        // The link becomes part of the recorded name, so one comparison checks both the screen and
        // its address.
        screens.quickDownloader = [this](const QString &url, std::function<void()> onClosed) {
            opened.append(u"quick "_s + url);
            closers.append(std::move(onClosed));
            return true;
        };
        service.setScreens(std::move(screens));
        // Without an initialiser the service hears the notifier's taps itself.
        service.setPlugin({&notifier, {}});
    }
    // Swaps the initialiser of the plug-in, keeping the same notifier: true installs one that
    // reports Unavailable, false goes back to having none.
    void failPlugin(bool fails)
    {
        if (!fails) {
            service.setPlugin({&notifier, {}});
            return;
        }
        service.setPlugin({&notifier, [] {
                               return platform::Status(platform::Error{platform::Error::Code::Unavailable, u"no plug-in"_s});
                           }});
    }
    void runFrame()
    {
        // The list is emptied before the callbacks run, so one that asks for another frame adds to
        // the new list and waits for the next runFrame().
        for (auto &frame : std::exchange(frames, {}))
            frame();
    }
    // Runs the newest close callback and discards any older ones. At least one screen must have
    // been opened, as last() needs a non-empty list.
    void closeTop() { std::exchange(closers, {}).last()(); }
    // The ids in the service's own order, duplicates included, so comparing them checks sorting as
    // well as content.
    QStringList ids() const
    {
        QStringList out;
        for (const NotificationModel &n : service.notifications())
            out.append(n.id);
        return out;
    }
};

QString payload(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

} // namespace

// The notification list, the master switch and its toast, and where tapped notices and list items lead.
class NotificationServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void loadsStoredList_data();
    void loadsStoredList();
    void storedFormRoundTrips();
    void listOperationsSaveAndNotify();
    void masterSwitchGovernsTheToast();
    void toastAfterItsNotifierWentIsSkipped();
    void failedPluginLeavesItToRetry();
    void routesPayloads_data();
    void routesPayloads();
    void tapBeforeNavigatorOpensAfterFrame();
    void notificationOpenedScreenDropsFurtherTaps();
};

// The warning column holds the start of the expected log line; an empty one means that no line is
// awaited.
void NotificationServiceTest::loadsStoredList_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("warning");

    QTest::addRow("absent key") << QStringList() << QStringList() << QStringList() << QString();
    // The times mix local and UTC forms, but lie months apart, so the machine's time zone cannot
    // change the order.
    QTest::addRow("newest first whatever the stored order")
        << QStringList{entry(u"old"_s, u"2024-01-01T10:00:00.000"_s), entry(u"new"_s, u"2025-06-01T10:00:00.000Z"_s),
                       entry(u"mid"_s, u"2024-06-01T10:00:00.000"_s)}
        << QStringList{u"new"_s, u"mid"_s, u"old"_s} << QStringList{u"info"_s, u"info"_s, u"info"_s} << QString();
    // The undated entry counts as created now, which puts it ahead of the one from 2024.
    QTest::addRow("no time sorts as just created")
        << QStringList{entry(u"dated"_s, u"2024-01-01T10:00:00.000"_s), entry(u"undated"_s, QString())}
        << QStringList{u"undated"_s, u"dated"_s} << QStringList{u"info"_s, u"info"_s} << QString();
    // "Success" with a capital and "error " with a blank both fall back to info; the times descend
    // so that the order stays a, b, c.
    QTest::addRow("type names are exact")
        << QStringList{entry(u"a"_s, u"2024-01-03T00:00:00.000"_s, u",\"type\":\"Success\""_s),
                       entry(u"b"_s, u"2024-01-02T00:00:00.000"_s, u",\"type\":\"warning\""_s),
                       entry(u"c"_s, u"2024-01-01T00:00:00.000"_s, u",\"type\":\"error \""_s)}
        << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"info"_s, u"warning"_s, u"info"_s} << QString();
    // The text "true" is not accepted for a boolean. That entry alone is lost, and the one after
    // it still loads.
    QTest::addRow("a text read flag skips the entry")
        << QStringList{entry(u"bad"_s, u"2024-01-02T00:00:00.000"_s, u",\"isRead\":\"true\""_s),
                       entry(u"good"_s, u"2024-01-01T00:00:00.000"_s, u",\"isRead\":true"_s)}
        << QStringList{u"good"_s} << QStringList{u"info"_s} << u"Error parsing saved notification: \"isRead\" is not a boolean"_s;
    QTest::addRow("other JSON values skipped, broken text logged")
        << QStringList{u"42"_s, u"[1]"_s, u"{broken"_s, entry(u"kept"_s, u"2024-01-01T00:00:00.000"_s)}
        << QStringList{u"kept"_s} << QStringList{u"info"_s} << u"Error parsing saved notification:"_s;
}

void NotificationServiceTest::loadsStoredList()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, types);
    QFETCH(QString, warning);
    platform::FakeClock clock;
    // Sets the fake clock to the real present, so that an entry without a time sorts after the
    // dated ones in age and comes first.
    clock.setWallTime(QDateTime::currentDateTimeUtc());
    Rig rig;
    // The row without entries leaves the key unset instead of storing an empty list.
    if (!stored.isEmpty())
        rig.prefs.setStringList(u"notifications"_s, stored);
    // Has to be registered before the load that logs it, and the test fails if the line never
    // comes. The text is escaped because it is matched as a pattern from its start.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^"_s + QRegularExpression::escape(warning)));
    // Loading is a coroutine; waitFor() runs the event loop until it has finished.
    QVERIFY(QCoro::waitFor(rig.service.initialize()).ok());
    QCOMPARE(rig.ids(), ids);
    QStringList readTypes;
    for (const NotificationModel &n : rig.service.notifications())
        readTypes.append(NotificationModel::typeName(n.type));
    QCOMPARE(readTypes, types);
    // Entries count as unread unless marked. The row with a text read flag keeps one entry, and
    // its stored text contains "isRead":true once, so 1 - 1 = 0; the quoted "true" does not match
    // the search.
    QCOMPARE(rig.service.unreadCount(), int(ids.size()) - (stored.join(u' ').contains(u"\"isRead\":true"_s) ? 1 : 0));
}

void NotificationServiceTest::storedFormRoundTrips()
{
    NotificationModel n;
    n.id = u"n1"_s;
    n.title = u"Title"_s;
    // Seven seconds and 89 milliseconds, to show that the fraction is padded to .089; a UTC time
    // ends in Z.
    n.createdAt = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    n.type = NotificationType::Warning;
    const QJsonObject json = n.toJson();
    QCOMPARE(json.value(u"createdAt"_s).toString(), u"2025-03-04T05:06:07.089Z"_s);
    // Missing data is written as an explicit null and not left out.
    QVERIFY(json.contains(u"data"_s) && json.value(u"data"_s).isNull());
    QCOMPARE(json.value(u"type"_s).toString(), u"warning"_s);
    // A local time is written without a zone suffix, unlike the UTC one above.
    QCOMPARE(NotificationModel::formatTime(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::LocalTime)),
             u"2025-03-04T05:06:07.000"_s);
    n.data = QVariantMap{{u"target"_s, u"downloads"_s}};
    const auto back = NotificationModel::fromJson(n.toJson(), QDateTime());
    QVERIFY(back.ok());
    QCOMPARE(back.value(), n);
    // A value of the wrong type, or a time that cannot be parsed, makes the whole entry fail
    // instead of being replaced by a default.
    QVERIFY(!NotificationModel::fromJson(QJsonObject{{u"title"_s, 3}}, QDateTime()).ok());
    QVERIFY(!NotificationModel::fromJson(QJsonObject{{u"data"_s, u"x"_s}}, QDateTime()).ok());
    QVERIFY(!NotificationModel::fromJson(QJsonObject{{u"createdAt"_s, u"yesterday"_s}}, QDateTime()).ok());
}

void NotificationServiceTest::listOperationsSaveAndNotify()
{
    Rig rig;
    // Two entries share the id "a" on purpose, to tell operations on the first match from those on
    // every match.
    rig.prefs.setStringList(u"notifications"_s, {entry(u"a"_s, u"2024-01-03T00:00:00.000"_s),
                                                 entry(u"b"_s, u"2024-01-02T00:00:00.000"_s),
                                                 entry(u"a"_s, u"2024-01-01T00:00:00.000"_s)});
    QVERIFY(QCoro::waitFor(rig.service.initialize()).ok());
    QSignalSpy changed(&rig.service, &NotificationService::notificationsChanged);
    // With the key gone, its return shows that an operation has saved; an unknown id must neither
    // save nor signal.
    rig.prefs.remove(u"notifications"_s);
    rig.service.markAsRead(u"nobody"_s);
    QCOMPARE(changed.size(), 0);
    QVERIFY(!rig.prefs.contains(u"notifications"_s));

    rig.service.markAsRead(u"a"_s); // the first match only
    QCOMPARE(rig.service.unreadCount(), 2);
    QVERIFY(rig.service.notifications().at(0).isRead);
    // A change writes the whole list back, not just the entry that was marked.
    QCOMPARE(rig.prefs.getStringList(u"notifications"_s)->size(), 3);

    rig.service.deleteNotification(u"a"_s); // every match
    QCOMPARE(rig.ids(), QStringList{u"b"_s});
    // Restoring does not look for an entry with the same id, so "b" is then there twice.
    rig.service.restoreNotification(rig.service.notifications().first(), 99); // clamped to the end
    QCOMPARE(rig.ids(), (QStringList{u"b"_s, u"b"_s}));
    const auto removed = rig.service.deleteNotificationAt(1);
    QVERIFY(removed && removed->id == u"b"_s);
    QCOMPARE(rig.ids(), QStringList{u"b"_s});
    rig.service.clearAllNotifications();
    // Taken after the clearing, so that the next comparison counts the signal of markAllAsRead()
    // alone.
    const int before = int(changed.size());
    rig.service.markAllAsRead(); // also on an empty list
    QCOMPARE(changed.size(), before + 1);
    // The key is present with an empty list, which is not the same as a missing key.
    QCOMPARE(rig.prefs.getStringList(u"notifications"_s), QStringList());
}

// The program's notifier goes before this process-wide service at quit: a download that ends then
// shows nothing instead of reaching the notifier that was.
void NotificationServiceTest::toastAfterItsNotifierWentIsSkipped()
{
    Rig rig;
    QVERIFY(rig.service.setEnabled(true));
    QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(u"first.mp4"_s)).ok());
    {
        // Lives only to the end of this block, while the service still has it set as its notifier.
        // What it showed must therefore be checked inside the block.
        platform::FakeNotifier going;
        rig.service.setPlugin({&going, {}});
        QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(u"second.mp4"_s)).ok());
        QCOMPARE(going.shown.size(), 1);
    }
    // Skipping is no failure: the line is logged and the call still reports ok.
    QTest::ignoreMessage(QtInfoMsg, "[NotificationService] no system notices yet; skipping show()");
    QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(u"third.mp4"_s)).ok());
    // The first notifier still has its single toast, so the service did not fall back to it.
    QCOMPARE(rig.notifier.shown.size(), 1);
}

void NotificationServiceTest::masterSwitchGovernsTheToast()
{
    Rig rig;
    rig.prefs.setBool(u"notifications_master_enabled"_s, false);
    QSignalSpy switched(&rig.service, &NotificationService::enabledChanged);
    // Loading the stored false turns the switch off and signals the change once.
    rig.service.loadEnabledFromPrefs();
    QCOMPARE(switched.size(), 1);
    QVERIFY(!rig.service.enabled());
    QTest::ignoreMessage(QtInfoMsg, "[NotificationService] master switch off; skipping show()");
    QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(u"clip.mp4"_s)).ok());
    // No test step called initialize(); asking for the toast did so, even though the switch kept
    // it from being shown.
    QVERIFY(rig.service.isInitialized());
    QVERIFY(rig.notifier.shown.isEmpty());

    QVERIFY(rig.service.setEnabled(true));
    QCOMPARE(rig.prefs.getBool(u"notifications_master_enabled"_s), true);
    // An empty file name selects the general text that asks for a click.
    QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(QString())).ok());
    QCOMPARE(rig.notifier.shown.size(), 1);
    const platform::Notice toast = rig.notifier.shown.first();
    QCOMPARE(toast.title, u"Download complete"_s);
    QCOMPARE(toast.body, u"Click to view your downloads"_s);
    // Ids stay within 0 to 99999.
    QVERIFY(toast.id >= 0 && toast.id < 100000);
    // Activated, the toast opens the downloads screen.
    emit rig.notifier.activated(toast.payload);
    QCOMPARE(rig.opened, QStringList{u"downloads"_s});
    // The body without a file name is the catalog's, in the notification language, and asks for a click.
    rig.service.setLanguage(u"de"_s);
    QVERIFY(QCoro::waitFor(rig.service.showDownloadComplete(QString())).ok());
    // The downloads screen was never closed, so the service is still navigating; that holds back
    // taps but not new toasts.
    QCOMPARE(rig.notifier.shown.size(), 2);
    QCOMPARE(rig.notifier.shown.last().title, u"Download abgeschlossen"_s);
    QCOMPARE(rig.notifier.shown.last().body, u"Klicken, um Ihre Downloads anzuzeigen"_s);
}

// A failed start must leave the service able to start again, with nothing half set.
void NotificationServiceTest::failedPluginLeavesItToRetry()
{
    Rig rig;
    rig.prefs.setString(u"notification_language"_s, u"de"_s);
    rig.failPlugin(true);
    QVERIFY(!QCoro::waitFor(rig.service.initialize()).ok());
    QVERIFY(!rig.service.isInitialized());
    // The stored German is not taken over when the plug-in fails; it is applied by the second,
    // successful start.
    QCOMPARE(rig.service.language(), u"en"_s);
    rig.failPlugin(false);
    QVERIFY(QCoro::waitFor(rig.service.initialize()).ok());
    QVERIFY(rig.service.isInitialized());
    QCOMPARE(rig.service.language(), u"de"_s);
}

// Columns are the payload, the screens it should open and the start of the log line, if one is
// expected.
void NotificationServiceTest::routesPayloads_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("line");

    // Case and outer blanks are ignored, and inbox is another name for the notifications screen.
    QTest::addRow("Inbox with a blank") << payload({{u"target"_s, u"Inbox "_s}}) << QStringList{u"notifications"_s} << QString();
    QTest::addRow("page download_item") << payload({{u"page"_s, u"download_item"_s}}) << QStringList{u"downloads"_s} << QString();
    // When both keys name a screen, target decides.
    QTest::addRow("target before screen")
        << payload({{u"screen"_s, u"notifications"_s}, {u"target"_s, u"downloads"_s}}) << QStringList{u"downloads"_s} << QString();
    // A null counts as absent, so the search goes on to the next key.
    QTest::addRow("null target falls to screen")
        << payload({{u"target"_s, QJsonValue()}, {u"screen"_s, u"inbox"_s}}) << QStringList{u"notifications"_s} << QString();
    QTest::addRow("quick downloader with its link")
        << payload({{u"target"_s, u"QuickDownload"_s}, {u"url"_s, u"https://a.test/v"_s}})
        << QStringList{u"quick https://a.test/v"_s} << QString();
    QTest::addRow("screen settings") << payload({{u"screen"_s, u"settings"_s}}) << QStringList()
                                     << u"Notification target not handled: settings"_s;
    QTest::addRow("not JSON") << u"{\"target\":"_s << QStringList() << u"Error handling notification payload:"_s;
    // This parses, but is not an object, so it is passed over without a warning, whereas broken
    // text is logged.
    QTest::addRow("a JSON list") << u"[\"downloads\"]"_s << QStringList() << QString();
    QTest::addRow("empty") << QString() << QStringList() << QString();
}

void NotificationServiceTest::routesPayloads()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, opened);
    QFETCH(QString, line);
    Rig rig;
    QVERIFY(QCoro::waitFor(rig.service.initialize()).ok());
    if (!line.isEmpty())
        QTest::ignoreMessage(line.startsWith(u"Error"_s) ? QtWarningMsg : QtInfoMsg,
                             QRegularExpression(u"^"_s + QRegularExpression::escape(line)));
    // From here any warning but the one expected above fails the row, which is how the rows
    // without a line prove that nothing was logged.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    emit rig.notifier.activated(payload);
    QCOMPARE(rig.opened, opened);
    // No close callback has run, so the service is navigating exactly when a screen was opened.
    QCOMPARE(rig.service.isNavigating(), !opened.isEmpty());
}

// Taps are handled without initialize() having run, as when a notice starts the program.
void NotificationServiceTest::tapBeforeNavigatorOpensAfterFrame()
{
    Rig rig;
    rig.navigatorReady = false;
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"downloads"_s}}));
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"notifications"_s}}));
    QVERIFY(rig.opened.isEmpty());
    // Each tap asks for its own frame, though they share one slot: the two callbacks together open
    // a single screen.
    QCOMPARE(rig.frames.size(), 2);
    rig.navigatorReady = true;
    rig.runFrame();
    // The newer tap took the one pending slot.
    QCOMPARE(rig.opened, QStringList{u"notifications"_s});
    QVERIFY(!rig.service.pendingNavigation());
}

// Covers the time between a screen opening and closing, when taps are dropped rather than kept for
// later.
void NotificationServiceTest::notificationOpenedScreenDropsFurtherTaps()
{
    Rig rig;
    // The data of n1 names a screen, so opening it from the list would lead to downloads if
    // nothing were showing.
    rig.prefs.setStringList(u"notifications"_s,
                            {entry(u"n1"_s, u"2024-01-02T00:00:00.000"_s, u",\"data\":{\"target\":\"downloads\"}"_s),
                             entry(u"n2"_s, u"2024-01-01T00:00:00.000"_s)});
    QVERIFY(QCoro::waitFor(rig.service.initialize()).ok());
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"inbox"_s}}));
    QCOMPARE(rig.opened, QStringList{u"notifications"_s});
    // While it shows: a tap carrying an id marks nothing and opens nothing; an item marks itself.
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"downloads"_s}, {u"id"_s, u"n2"_s}}));
    rig.service.openNotification(rig.service.notifications().at(0));
    QCOMPARE(rig.opened, QStringList{u"notifications"_s});
    QVERIFY(rig.service.notifications().at(0).isRead);
    QVERIFY(!rig.service.notifications().at(1).isRead);
    // Closing the screen ends the navigation, and the next tap is taken again.
    rig.closeTop();
    QVERIFY(!rig.service.isNavigating());
    // A numeric id matches no entry and does not stop the screen from opening. The tap after it
    // finds downloads showing and is dropped, so n2 stays unread.
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"downloads"_s}, {u"id"_s, 7}}));
    rig.service.handleNotificationPayload(payload({{u"target"_s, u"downloads"_s}, {u"id"_s, u"n2"_s}}));
    QCOMPARE(rig.opened, (QStringList{u"notifications"_s, u"downloads"_s}));
    QVERIFY(!rig.service.notifications().at(1).isRead);
}

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "notificationservicetest.moc"
