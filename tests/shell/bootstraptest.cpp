/*
 * Runs BootstrapState against fake services and checks what it starts, in which order and at which
 * moment. The fake writes its steps into one log, so tests can compare whole sequences, and it
 * keeps next-frame callbacks until a test calls runFrame. start() does a first part at once and
 * the rest finishes in the event loop, so tests look at the log right after start() and again
 * after backgroundStartFinished. The preferences store is shared by all tests and emptied before
 * each one; values that should affect the start are written before the state is constructed.
 */
#include "desktop/shareintentcoordinator.h"
#include "fakewindowmanager.h"
#include "platform/prefsstore.h"
#include "shell/bootstrapservices.h"
#include "shell/bootstrapstate.h"
#include "shell/localenotifier.h"
#include "uikit/sharedholders.h"
#include "uikit/themenotifier.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;

namespace {

// A bare object recognised by its name alone: the log entries and the findChild lookups both go by
// objectName.
class Named : public QObject {
public:
    explicit Named(const QString &name) { setObjectName(name); }
};

// The create methods return new objects without a parent, so ownership is up to the caller. Tests
// declare the services before the state, so the services are destroyed after it.
class FakeServices : public BootstrapServices {
public:
    QStringList log;
    bool failNotifications = false;
    // Empty until createShareCoordinator has run, and calling an empty std::function throws. Tests
    // therefore wait for the background start before they use it.
    std::function<void()> openHome;
    std::vector<std::function<void()>> frameCallbacks;
    // A member rather than a heap object, and notificationService hands out its address, so
    // whoever receives it must not delete it.
    Named notifications{u"notifications"_s};

    // A QCoro task starts running when it is called, so the name is in the log before rec returns,
    // awaited or not. The name is taken by value because the coroutine then keeps its own copy.
    QCoro::Task<> rec(QString name)
    {
        log << name;
        co_return;
    }
    QObject *createQuickDownloader() override { return new Named(u"quick"_s); }
    QObject *createHomeBackground() override { return new Named(u"home"_s); }
    void installSiteStorePushHook() override { log << u"push hook"_s; }
    QCoro::Task<> initQuickDownloader(QObject *q) override { return rec(u"init "_s + q->objectName()); }
    QCoro::Task<> initBackgroundDownloads() override { return rec(u"background downloads"_s); }
    QObject *createShareCoordinator(QObject *q, std::function<void()> home) override
    {
        // The downloader's name goes into the entry, so the log also proves that the right object
        // was passed on; q must not be null here.
        log << u"share coordinator with "_s + q->objectName();
        openHome = std::move(home);
        return new Named(u"share"_s);
    }
    // Callbacks are only stored, which lets a test check the state before a frame and decide when
    // that frame happens.
    void whenNextFrame(std::function<void()> callback) override { frameCallbacks.push_back(std::move(callback)); }
    QCoro::Task<> startShareCoordinator(QObject *) override { return rec(u"share start"_s); }
    QCoro::Task<> handleLaunchArguments(QObject *, QStringList args) override
    {
        return rec(u"launch args "_s + args.join(u','));
    }
    // The answer openLaunchPage gives: true means the page was taken, false that the coordinator
    // left it.
    bool launchPageTaken = true;
    // The program's own reading of the arguments.
    bool launchOpensWebPage(const QStringList &args) override
    {
        return corvane::desktop::ShareIntentCoordinator::launchOpensWebPage(args);
    }
    bool openLaunchPage(QObject *coordinator, const QStringList &args) override
    {
        log << u"launch page "_s + args.join(u',') + u" on "_s + (coordinator ? coordinator->objectName() : u"none"_s);
        return launchPageTaken;
    }
    QObject *createBackend() override { return new Named(u"backend"_s); }
    QCoro::Task<> initAccounts() override { return rec(u"accounts"_s); }
    QObject *notificationService() override { return &notifications; }
    QCoro::Task<> loadNotificationsEnabled(QObject *) override { return rec(u"notifications enabled"_s); }
    QCoro::Task<> initializeNotifications(QObject *) override
    {
        // This method is not a coroutine itself, so the exception leaves the call directly instead
        // of being stored in a task until it is awaited.
        if (failNotifications)
            throw std::runtime_error("no notifications");
        return rec(u"notifications init"_s);
    }
    QCoro::Task<> setNotificationLanguage(QObject *, QString code) override
    {
        return rec(u"notifications language "_s + code);
    }
    void runFrame()
    {
        // The list is moved out first because a callback may ask for another frame. That request
        // then lands in the emptied member and waits for the next runFrame, instead of growing the
        // vector being looped over.
        auto callbacks = std::move(frameCallbacks);
        for (auto &cb : callbacks)
            cb();
    }
};

} // namespace

class BootstrapTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Qt Test calls this after a failed test too, so the global pointer does not keep pointing at
    // this object's store.
    void cleanup() { PrefsStore::setInstance(nullptr); }
    void firstLaunchFlag_data();
    void firstLaunchFlag();
    void backgroundStartInOrder();
    void storedLanguageApplies_data();
    void storedLanguageApplies();
    void deviceLocaleFollowedOnlyWithoutStoredLanguage();
    void firstPickedLanguageLeavesTheWindowWhereItIs();
    void shareDuringOnboardingOpensHome();
    void launchArgsOnlyAfterFrameAndWhenPresent();
    void launchPageBeforeTheFirstScreen_data();
    void launchPageBeforeTheFirstScreen();
    void failedNotificationsLeaveNone();
    void holdersOffered();

private:
    PrefsStore m_prefs;
};

// One BootstrapTest object serves all tests and data rows, so values left by the previous run have
// to be cleared here.
void BootstrapTest::init()
{
    m_prefs.clear();
    PrefsStore::setInstance(&m_prefs);
}

void BootstrapTest::firstLaunchFlag_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("firstLaunch");
    // An invalid QVariant means the key is not written at all, which makes this row test the
    // default.
    QTest::addRow("absent") << QVariant() << true;
    QTest::addRow("false") << QVariant(false) << false;
    QTest::addRow("true") << QVariant(true) << true;
}

void BootstrapTest::firstLaunchFlag()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, firstLaunch);
    if (stored.isValid())
        m_prefs.setBool(u"corvane_first_launch_v1"_s, stored.toBool());
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    state.start();
    // The flag is readable straight after start(), with no wait for the event loop.
    QCOMPARE(state.firstLaunch(), firstLaunch);
}

void BootstrapTest::backgroundStartInOrder()
{
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    // Only the hook is installed synchronously here; the other steps have not begun when start()
    // returns.
    QCOMPARE(services.log, QStringList{u"push hook"_s});
    QVERIFY(done.wait());
    // The whole list is compared, so an extra or repeated step fails as well as a misplaced one.
    // "share start" is absent because no frame has been run. The language code is read from the
    // state, since nothing is stored and the test does not fix its value.
    QCOMPARE(services.log, (QStringList{u"push hook"_s, u"init quick"_s, u"background downloads"_s,
                                        u"share coordinator with quick"_s, u"accounts"_s,
                                        u"notifications enabled"_s, u"notifications init"_s,
                                        u"notifications language "_s + state.localeNotifier()->code()}));
    QCOMPARE(state.backend()->objectName(), u"backend"_s);
    QCOMPARE(state.notifications(), &services.notifications);
}

void BootstrapTest::storedLanguageApplies_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addRow("pt_BR") << u"pt_BR"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("zh_TW") << u"zh_TW"_s << u"zh"_s << u"TW"_s;
    QTest::addRow("he") << u"he"_s << u"he"_s << QString();
}

void BootstrapTest::storedLanguageApplies()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(QString, country);
    m_prefs.setString(u"languageCode"_s, code);
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    QVERIFY(done.wait());
    QCOMPARE(state.localeNotifier()->language(), language);
    QCOMPARE(state.localeNotifier()->country(), country);
    // The holder and the notification service get the full code, such as pt_BR, while the notifier
    // splits it into pt and BR.
    QCOMPARE(SharedHolders::instance().localeCode(), code);
    QVERIFY(services.log.contains(u"notifications language "_s + code));
}

void BootstrapTest::deviceLocaleFollowedOnlyWithoutStoredLanguage()
{
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    state.start();
    QCoro::waitFor(state.maybeSetDeviceLocale(corvane::i18n::AppLocale(u"de"_s, u"AT"_s)));
    // Only the language of the device locale is kept: de_AT ends up as de with an empty country.
    QCOMPARE(state.localeNotifier()->code(), u"de"_s);
    QCOMPARE(state.localeNotifier()->country(), QString());
    m_prefs.setString(u"languageCode"_s, u"fr"_s);
    QCoro::waitFor(state.maybeSetDeviceLocale(corvane::i18n::AppLocale(u"ja"_s)));
    // The stored fr blocks the device's ja, yet it is not applied either, because this test only
    // writes the preference. The notifier therefore stays at de.
    QCOMPARE(state.localeNotifier()->code(), u"de"_s);
}

// A fresh profile's window gets its size and place at start; the language the user then picks
// changes the texts, not where the window is.
void BootstrapTest::firstPickedLanguageLeavesTheWindowWhereItIs()
{
    FakeServices services;
    FakeWindowManager window;
    BootstrapState state(m_prefs, {}, services);
    // Set before start() so that the start itself already sizes and centres the window.
    state.setWindowManager(&window);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    QVERIFY(done.wait());
    QCOMPARE(window.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s, u"size 1280x800"_s, u"center"_s}));
    QVERIFY(!m_prefs.contains(u"languageCode"_s));
    // Drops the calls made during the start, so the next comparison sees only what the language
    // change causes.
    window.calls.clear();
    QCoro::waitFor(state.localeNotifier()->setLocale(corvane::i18n::AppLocale(u"de"_s)));
    // The change goes through init, title bar and minimum size again, but not through size and
    // center, which would undo where the user had moved the window.
    QCOMPARE(window.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s}));
    QCOMPARE(m_prefs.getString(u"languageCode"_s), u"de"_s);
}

void BootstrapTest::shareDuringOnboardingOpensHome()
{
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    QVERIFY(done.wait());
    QVERIFY(state.firstLaunch());
    QSignalSpy rebuilt(&state, &BootstrapState::rebuilt);
    // Calls the function the coordinator was given, as a share arriving during the onboarding
    // would.
    services.openHome();
    QVERIFY(!state.firstLaunch());
    QCOMPARE(rebuilt.count(), 1);
    // Home opens for this run only. The key stays absent, and an absent key reads as a first
    // launch, so the next start shows the onboarding again.
    QVERIFY(!m_prefs.contains(u"corvane_first_launch_v1"_s));
}

void BootstrapTest::launchArgsOnlyAfterFrameAndWhenPresent()
{
    // No first-launch value is stored, so both passes are first launches. That is why the page
    // address is not asked for early and shows up only after the frame.
    for (const QStringList &args : {QStringList{}, QStringList{u"https://a.example/"_s}}) {
        FakeServices services;
        BootstrapState state(m_prefs, args, services);
        QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
        state.start();
        QVERIFY(done.wait());
        QVERIFY(!services.log.contains(u"share start"_s));
        services.runFrame();
        QTRY_VERIFY(services.log.contains(u"share start"_s));
        QCOMPARE(services.log.contains(u"launch args https://a.example/"_s), !args.isEmpty());
        // filter matches parts of entries, so with no arguments this also rules out a "launch
        // args" entry with an empty list.
        QCOMPARE(services.log.filter(u"launch args"_s).size(), args.isEmpty() ? 0 : 1);
    }
}

void BootstrapTest::launchPageBeforeTheFirstScreen_data()
{
    QTest::addColumn<bool>("returning");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("taken");
    // Whether the page is asked for in start(), before the mounter makes the first screen.
    QTest::addColumn<bool>("early");
    const QStringList page{u"--isolated-window"_s, u"https://a.example/"_s};
    QTest::addRow("returning user, a web page") << true << page << true << true;
    // The page is still asked for early, but since it is left, the arguments have to go through
    // the usual path after the first frame.
    QTest::addRow("returning user, a page the coordinator leaves") << true << page << false << true;
    QTest::addRow("first launch: after the onboarding") << false << QStringList{u"https://a.example/"_s} << true << false;
    // The running program's window has the onboarding; a detached tab window opens on its tab.
    QTest::addRow("first launch, a detached tab window") << false << page << true << true;
    QTest::addRow("no web page") << true << QStringList{u"about:blank"_s} << true << false;
}

void BootstrapTest::launchPageBeforeTheFirstScreen()
{
    QFETCH(bool, returning);
    QFETCH(QStringList, args);
    QFETCH(bool, taken);
    QFETCH(bool, early);
    if (returning)
        m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    FakeServices services;
    services.launchPageTaken = taken;
    BootstrapState state(m_prefs, args, services);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    const QString launchPage = u"launch page "_s + args.join(u',') + u" on share"_s;
    // An early page needs the share coordinator at once, so it is created ahead of "init quick"
    // and the other background steps. The suffix "on share" shows that this very coordinator
    // received the page.
    QCOMPARE(services.log, early ? (QStringList{u"push hook"_s, u"share coordinator with quick"_s, launchPage})
                                 : QStringList{u"push hook"_s});
    QVERIFY(done.wait());
    // One coordinator all along.
    QCOMPARE(services.log.filter(u"share coordinator"_s).size(), 1);
    // A page handed over early holds the overlays until the frame after the root's first one.
    const bool held = early && taken;
    // The spy is set up after the background start, so it counts only the release and not the
    // earlier change to held.
    QSignalSpy released(&state, &BootstrapState::overlaysHeldChanged);
    QCOMPARE(state.overlaysHeld(), held);
    services.runFrame();
    QTRY_VERIFY(services.log.contains(u"share start"_s));
    QCOMPARE(state.overlaysHeld(), held);
    // The first frame's callbacks have queued the release for a further frame. With a page taken
    // early, overlaysHeld is true before and after the first runFrame and false after the second;
    // in the other rows it is false throughout.
    services.runFrame();
    QVERIFY(!state.overlaysHeld());
    QCOMPARE(released.count(), held ? 1 : 0);
    // A page handed over early is not handed over again after the first frame.
    const bool afterFrame = !(early && taken);
    // A page that was left, and about:blank, which was not asked for early, both give one "launch
    // args" entry; a page taken early gives none.
    QCOMPARE(services.log.filter(u"launch args"_s).size(), afterFrame ? 1 : 0);
}

void BootstrapTest::failedNotificationsLeaveNone()
{
    FakeServices services;
    services.failNotifications = true;
    BootstrapState state(m_prefs, {}, services);
    QSignalSpy done(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    // The exception must not stop the background start: the finished signal still has to arrive,
    // and notifications() stays null although the service object exists.
    QVERIFY(done.wait());
    QCOMPARE(state.notifications(), nullptr);
}

void BootstrapTest::holdersOffered()
{
    FakeServices services;
    BootstrapState state(m_prefs, {}, services);
    state.start();
    auto &holders = SharedHolders::instance();
    QCOMPARE(holders.theme(), state.theme());
    // The locale notifier is offered typed by the shell; the quick downloader and the home background
    // are offered by the folders that make them, and the state owns them.
    QCOMPARE(offeredLocale(), state.localeNotifier());
    // Looking only among direct children proves that the state is the parent, and so deletes these
    // objects with itself.
    QCOMPARE(state.findChild<QObject *>(u"quick"_s, Qt::FindDirectChildrenOnly)->objectName(), u"quick"_s);
    QCOMPARE(state.findChild<QObject *>(u"home"_s, Qt::FindDirectChildrenOnly)->objectName(), u"home"_s);
    QCOMPARE(state.backend(), nullptr); // until the background start
}

// Creates only a core application: the event loop the signals and tasks need, without a GUI, which
// the fake services and window manager make unnecessary.
QTEST_GUILESS_MAIN(BootstrapTest)
#include "bootstraptest.moc"
