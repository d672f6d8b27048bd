/*
 * Runs the start-up sequence, runCorvane(), against a set of steps that only write their names to
 * a log, and checks the order from that log. Awaited steps log once when they start and again when
 * they finish, with a return to the event loop between, so overlaps become visible. Promises held
 * by a test can keep the cloud or first-frame step open, and failAt makes a chosen step throw.
 * Errors that no caller handles are read from the zone's log category, and one last test covers
 * the message handler that shortens data: addresses.
 */
#include "platform/prefsstore.h"
#include "platform/zone.h"
#include "support/logcapture.h"
#include "shell/startup.h"

#include <QCoro/QCoroTimer>
#include <QCoroFuture>
#include <QPromise>
#include <QTest>

using namespace corvane::shell;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;
using corvane::platform::ShellError;
using corvane::platform::Zone;

namespace {

// Records every step; awaited steps really suspend, so a step that starts before the previous one
// has finished shows in the log.
class RecordingSteps : public StartupSteps {
public:
    // An awaited step leaves two entries, its name and later its name with " done"; a plain step
    // leaves one. A step that throws never gets its second entry.
    QStringList log;
    // Compared with the step's full name, number included. Left empty it matches no step, so
    // nothing fails.
    QString failAt;
    bool cloudReady = false;
    // Steps that finish only when the test says (a session read or a frame that takes its time);
    // without a gate they finish on the next turn of the event loop.
    std::shared_ptr<QPromise<void>> cloudGate;
    std::shared_ptr<QPromise<void>> frameGate;
    bool mounted = false;
    QStringList mountedArgs;
    PrefsStore prefs;

    // The name is taken by value because the coroutine is suspended while the caller's temporary
    // string is already gone. The sleep of zero still gives control back to the event loop, so a
    // caller that does not await the step moves on before " done" is written.
    QCoro::Task<> step(QString name)
    {
        log << name;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (name == failAt)
            throw ShellError(u"step failed: "_s + name);
        log << name + u" done"_s;
    }
    void now(const QString &name) { log << name; }
    QCoro::Task<> gatedStep(QString name, std::shared_ptr<QPromise<void>> gate)
    {
        if (!gate) {
            co_await step(name);
            co_return;
        }
        log << name;
        // The shared pointer is a parameter by value and so keeps the promise alive during the
        // wait. The step goes on when the test calls finish(), and only then does it fail or log
        // that it is done.
        QFuture<void> opened = gate->future();
        co_await opened;
        if (name == failAt)
            throw ShellError(u"step failed: "_s + name);
        log << name + u" done"_s;
    }

    void ensureUiBinding() override { now(u"1 ui binding"_s); }
    QCoro::Task<> handleBackActionInApp() override { return step(u"2 back action"_s); }
    void registerMediaBackends() override { now(u"3 media back-ends"_s); }
    QCoro::Task<> initWebEngineEnvironment(QString folder, QString args) override
    {
        // Folder and arguments become part of the logged name, so a test can compare both with a
        // single string.
        return step(u"4 web engine "_s + folder + u" "_s + args);
    }
    void installFrameworkErrorHook() override { now(u"5 error hook"_s); }
    QCoro::Task<> initAppPlatform() override { return step(u"6 app platform"_s); }
    QCoro::Task<PrefsStore *> obtainPrefs() override
    {
        co_await step(u"7 prefs"_s);
        // Points to the member, so this object has to outlive the sequence. mountRoot() checks
        // that it is handed this very store.
        co_return &prefs;
    }
    void applyThemeColorPrefs(PrefsStore &) override { now(u"8 palette"_s); }
    QCoro::Task<> loadExtensionTheme() override { return step(u"9 extension theme"_s); }
    void applyAccessibilityPrefs(PrefsStore &) override { now(u"10 accessibility"_s); }
    void applyAssistantPrefs(PrefsStore &) override { now(u"11 assistant"_s); }
    void applyVoicePrefs(PrefsStore &) override { now(u"11 voice"_s); }
    QCoro::Task<> bootstrapRecommendations() override { return step(u"12 recommendations"_s); }
    void installIntentDispatcher() override { now(u"13 intent dispatcher"_s); }
    bool cloudAppInitialized() override { return cloudReady; }
    QCoro::Task<> initCloudApp() override { return gatedStep(u"14 cloud app"_s, cloudGate); }
    QCoro::Task<> initNavigationPrefs() override { return step(u"15 navigation prefs"_s); }
    QCoro::Task<> initBrowserPrefs() override { return step(u"15 browser prefs"_s); }
    QCoro::Task<> initAdFilter() override { return step(u"16 ad filter"_s); }
    QCoro::Task<> initAudioService() override { return step(u"17 audio"_s); }
    QCoro::Task<> bootstrapPlayHistory() override { return step(u"18 play history"_s); }
    QCoro::Task<> loadVideoPlaybackSettings() override { return step(u"19 video settings"_s); }
    QCoro::Task<> startWidgetRouter() override { return step(u"20 widget router"_s); }
    QCoro::Task<> initDesktopShortcuts() override { return step(u"21 desktop shortcuts"_s); }
    QCoro::Task<> windowFirstFrame() override { return gatedStep(u"21 window's first frame"_s, frameGate); }
    void mountRoot(PrefsStore &p, const QStringList &args) override
    {
        // On a mismatch QVERIFY leaves this method early, so mounted stays false and tests that
        // wait for it fail too.
        QVERIFY(&p == &prefs);
        now(u"22 mount"_s);
        mounted = true;
        mountedArgs = args;
    }
    void whenFirstFrameRendered(std::function<void()> callback) override
    {
        now(u"23 first frame hook"_s);
        // The callback is put off to a later turn of the event loop, as a real frame would do, and
        // is not called from inside the hook.
        QTimer::singleShot(0, std::move(callback));
    }
    void ensureNavigatorAndMenuBridge() override { now(u"23 navigator and menu bridge"_s); }
};

// Keeps the entries that mark a start, so the order of steps can be compared without regard to
// when background ones finish.
QStringList starts(const QStringList &log)
{
    QStringList out;
    for (const QString &entry : log)
        if (!entry.endsWith(u" done"_s))
            out << entry;
    return out;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. With the variable unset the web engine step is
    // skipped, which is why the expected order below has no step 4, whatever the machine's own
    // environment holds.
    void init() { qunsetenv("LOCALAPPDATA"); }
    void stepsRunInOrder();
    void awaitedStepsCompleteFirst();
    void webEngineStepNeedsLocalAppData_data();
    void webEngineStepNeedsLocalAppData();
    void cloudSessionReadBesideTheMount_data();
    void cloudSessionReadBesideTheMount();
    void mountWaitsForTheWindowsFirstFrame();
    void readyCloudAppIsNotInitialisedAgain();
    void failingAwaitedStepStopsBeforeMount();
    void errorLongAfterStartReachesZone();
    void loggedPictureAddressesAreCut();
};

void StartupTest::stepsRunInOrder()
{
    RecordingSteps steps;
    runCorvane({}, steps);
    // runCorvane() returns while the sequence is still suspended at its first awaited steps, so
    // the test waits for the last entry, which the first-frame callback brings about.
    QTRY_VERIFY(steps.log.contains(u"23 navigator and menu bridge"_s));
    const QStringList expected{
        u"1 ui binding"_s,
        u"2 back action"_s,
        u"3 media back-ends"_s,
        u"5 error hook"_s,
        u"6 app platform"_s,
        u"7 prefs"_s,
        u"8 palette"_s,
        u"9 extension theme"_s,
        u"10 accessibility"_s,
        u"11 assistant"_s,
        u"11 voice"_s,
        u"12 recommendations"_s,
        u"13 intent dispatcher"_s,
        u"14 cloud app"_s,
        u"15 navigation prefs"_s,
        u"15 browser prefs"_s,
        u"16 ad filter"_s,
        u"17 audio"_s,
        u"18 play history"_s,
        u"19 video settings"_s,
        u"20 widget router"_s,
        u"21 desktop shortcuts"_s,
        u"21 window's first frame"_s,
        u"22 mount"_s,
        u"23 first frame hook"_s,
        u"23 navigator and menu bridge"_s,
    };
    QCOMPARE(starts(steps.log), expected);
    QVERIFY(steps.mounted);
    QCOMPARE(steps.mountedArgs, QStringList());
}

void StartupTest::awaitedStepsCompleteFirst()
{
    RecordingSteps steps;
    runCorvane({u"--flag"_s, u"https://example.org/"_s}, steps);
    QTRY_VERIFY(steps.mounted);
    QCOMPARE(steps.mountedArgs, (QStringList{u"--flag"_s, u"https://example.org/"_s}));
    // A reference and not a copy: the wait at the end of the test has to see entries added later.
    const QStringList &log = steps.log;
    for (const QString &awaited : {u"2 back action"_s, u"6 app platform"_s, u"7 prefs"_s, u"9 extension theme"_s,
                                   u"17 audio"_s, u"19 video settings"_s, u"20 widget router"_s,
                                   u"21 desktop shortcuts"_s, u"21 window's first frame"_s}) {
        // No other step starts while an awaited one runs (steps left running may finish meanwhile).
        const qsizetype at = log.indexOf(awaited);
        const qsizetype done = log.indexOf(awaited + u" done"_s);
        QVERIFY2(at >= 0 && done > at, qPrintable(awaited));
        // Only the entries strictly between start and finish are looked at. With a start at 5 and
        // its finish at 7, mid(6, 1) gives the one entry between them, which may be some other
        // step's finish but not a start.
        QVERIFY2(starts(log.mid(at + 1, done - at - 1)).isEmpty(), qPrintable(awaited));
    }
    // Both preference loads start before either is awaited, and both finish before the next step.
    const qsizetype nav = log.indexOf(u"15 navigation prefs"_s);
    // The two starts have to be neighbours; if the first load were awaited on its own, its " done"
    // would stand between them.
    QCOMPARE(log.value(nav + 1), u"15 browser prefs"_s);
    QVERIFY(log.indexOf(u"15 browser prefs done"_s) < log.indexOf(u"16 ad filter"_s));
    // Not awaited: the sequence moves on before they finish.
    QCOMPARE(log.value(log.indexOf(u"12 recommendations"_s) + 1), u"13 intent dispatcher"_s);
    QCOMPARE(log.value(log.indexOf(u"16 ad filter"_s) + 1), u"17 audio"_s);
    QCOMPARE(log.value(log.indexOf(u"18 play history"_s) + 1), u"19 video settings"_s);
    QTRY_VERIFY(log.contains(u"18 play history done"_s));
}

// The stored session is read beside the steps that follow and the root's mount; the sequence still
// ends with the read, and a read that fails after the mount is reported, with the root left mounted.
void StartupTest::cloudSessionReadBesideTheMount_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addRow("read") << false;
    QTest::addRow("read fails") << true;
}

void StartupTest::cloudSessionReadBesideTheMount()
{
    QFETCH(bool, fails);
    const corvane::testsupport::LogCapture zone("corvane.shell.zone");
    const QStringList &zoneLines = zone.lines();
    RecordingSteps steps;
    steps.cloudGate = std::make_shared<QPromise<void>>();
    // Started but not finished, the promise holds the cloud step at its await until finish() is
    // called further down.
    steps.cloudGate->start();
    if (fails)
        steps.failAt = u"14 cloud app"_s;
    runCorvane({}, steps);
    // The wait ends although the gate is still shut, which shows that neither the mount nor the
    // steps after it depend on the session read.
    QTRY_VERIFY(steps.log.contains(u"23 navigator and menu bridge"_s));
    const QStringList &log = steps.log;
    QVERIFY(steps.mounted);
    QVERIFY(log.indexOf(u"14 cloud app"_s) < log.indexOf(u"15 navigation prefs"_s));
    QVERIFY(!log.contains(u"14 cloud app done"_s));
    // The step fails only once its gate opens, so nothing may have been reported yet, not even in
    // the failing row.
    QVERIFY(zoneLines.isEmpty());
    steps.cloudGate->finish();
    if (fails) {
        QTRY_COMPARE(zoneLines.size(), 1);
        QVERIFY(zoneLines.first().startsWith(u"Zone error: step failed: 14 cloud app\n"_s));
        // A late failure is only reported; what was mounted before it stays.
        QVERIFY(steps.mounted);
    } else {
        QTRY_VERIFY(log.contains(u"14 cloud app done"_s));
        QVERIFY(zoneLines.isEmpty());
    }
}

// The root is mounted once the window's first frame is made, not before.
void StartupTest::mountWaitsForTheWindowsFirstFrame()
{
    RecordingSteps steps;
    steps.frameGate = std::make_shared<QPromise<void>>();
    steps.frameGate->start();
    runCorvane({}, steps);
    QTRY_VERIFY(steps.log.contains(u"21 window's first frame"_s));
    // Every step before it has finished, the session read among them in this run.
    QTRY_VERIFY(steps.log.contains(u"14 cloud app done"_s));
    QVERIFY(!steps.mounted);
    steps.frameGate->finish();
    QTRY_VERIFY(steps.mounted);
    // The mount has to be the very next entry after the frame is done, so no other step slips in
    // between.
    QCOMPARE(steps.log.value(steps.log.indexOf(u"21 window's first frame done"_s) + 1), u"22 mount"_s);
}

void StartupTest::webEngineStepNeedsLocalAppData_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("step");
    // An unset variable and an empty one are separate rows with the same result: no web engine
    // step. An empty expected step stands for that.
    QTest::addRow("unset") << QByteArray() << false << QString();
    QTest::addRow("empty") << QByteArray("") << true << QString();
    QTest::addRow("set") << QByteArray("C:\\Users\\a\\AppData\\Local") << true
                         << u"4 web engine C:\\Users\\a\\AppData\\Local\\corvane_webview\\corvane_compat_v1\\EBWebView "
                            "--disable-quic --ssl-version-max=tls1.2"_s;
}

void StartupTest::webEngineStepNeedsLocalAppData()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, set);
    QFETCH(QString, step);
    if (set)
        qputenv("LOCALAPPDATA", value);
    RecordingSteps steps;
    runCorvane({}, steps);
    QTRY_VERIFY(steps.mounted);
    const QStringList s = starts(steps.log);
    if (step.isEmpty()) {
        // The step's place is between 3 and 5. When it is skipped, the error hook follows the
        // media back-ends directly.
        QCOMPARE(s.value(s.indexOf(u"3 media back-ends"_s) + 1), u"5 error hook"_s);
    } else {
        QCOMPARE(s.value(s.indexOf(u"3 media back-ends"_s) + 1), step);
    }
}

void StartupTest::readyCloudAppIsNotInitialisedAgain()
{
    RecordingSteps steps;
    steps.cloudReady = true;
    runCorvane({}, steps);
    QTRY_VERIFY(steps.mounted);
    // Neither started nor finished: the sequence asks cloudAppInitialized() and leaves the step
    // out altogether.
    QVERIFY(!steps.log.contains(u"14 cloud app"_s));
}

void StartupTest::failingAwaitedStepStopsBeforeMount()
{
    const corvane::testsupport::LogCapture zone("corvane.shell.zone");
    const QStringList &zoneLines = zone.lines();
    RecordingSteps steps;
    // Step 19 is awaited, so its exception ends the sequence there. A failing step that is not
    // awaited, like the cloud read above, does not stop the mount.
    steps.failAt = u"19 video settings"_s;
    runCorvane({}, steps);
    QTRY_COMPARE(zoneLines.size(), 1);
    QVERIFY(zoneLines.first().startsWith(u"Zone error: step failed: 19 video settings\n"_s));
    // The stack follows the message.
    QVERIFY(zoneLines.first().count(u'\n') >= 2);
    QVERIFY(!steps.mounted);
    // The first step after the failing one must not have started, and nor may the mount.
    QVERIFY(!steps.log.contains(u"20 widget router"_s));
    QVERIFY(!steps.log.contains(u"22 mount"_s));
}

void StartupTest::errorLongAfterStartReachesZone()
{
    const corvane::testsupport::LogCapture zone("corvane.shell.zone");
    const QStringList &zoneLines = zone.lines();
    // The coroutine throws after a suspension, when the call that spawned it has long returned and
    // could not catch anything. It throws a plain standard exception, so the zone has to report
    // more than ShellError.
    Zone::spawn([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("late failure");
    }());
    QTRY_COMPARE(zoneLines.size(), 1);
    QVERIFY(zoneLines.first().startsWith(u"Zone error: late failure\n"_s));
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_logged;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_logged.append(message); }
} // namespace

// A picture that fails to load makes Qt warn with its whole address; for a data: URL that is the
// picture itself (megabytes in the log). Through the program's handler only its scheme is left.
void StartupTest::loggedPictureAddressesAreCut()
{
    // The recorder goes in first, so the chained handler installed next finds it as the previous
    // one and passes the shortened text on to it.
    const QtMessageHandler before = qInstallMessageHandler(recordMessage);
    installChainedMessageHandler();
    // 300000 bytes give 400000 characters of base64, a length like that of a real picture.
    const QString picture = QString::fromLatin1(QByteArray(300000, 'A').toBase64());
    // Two data: addresses in one message, so cutting only the first would show. The text between
    // them has to survive.
    qWarning().noquote() << u"QML Image: Error decoding: data:image/*;base64,"_s + picture << u"then data:,x"_s;
    // The word "metadata:" ends in the same letters as the scheme but is no address, so the
    // message has to come through unchanged.
    qWarning().noquote() << u"metadata: kept as written"_s;
    // Put back before the comparisons, because a failing one leaves the test and the recorder
    // would stay installed.
    qInstallMessageHandler(before);
    QCOMPARE(g_logged.size(), 2);
    QCOMPARE(g_logged.at(0), u"QML Image: Error decoding: data:… then data:…"_s);
    QCOMPARE(g_logged.at(1), u"metadata: kept as written"_s);
}

// No window is opened here, so an application object without GUI support is enough and no display
// is needed.
QTEST_GUILESS_MAIN(StartupTest)
#include "startuptest.moc"
