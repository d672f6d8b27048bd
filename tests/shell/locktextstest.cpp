/*
 * Shows the shell's main page in a real window with the lock on, then changes the language while
 * the lock screen is up. A new locale goes in through the bootstrap state's notifier and is read
 * back as the text of the subtitle item, found by its object name. Preferences, PIN and lock
 * setting have to be in place before the state starts and the page loads, because the page must
 * open locked.
 */
#include "i18n/applocale.h"
#include "i18n/mediastrings.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "shell/applockgate.h"
#include "shell/bootstrapstate.h"
#include "shell/install.h"
#include "shell/localenotifier.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptservice.h"

#include "finditem.h"
#include "support/quiethttp.h"
#include "support/homescreens.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "support/queueservices.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <utility>


using namespace corvane;
using namespace corvane::shell;
using namespace Qt::StringLiterals;
using corvane::shell::testing::findNamed;

// The lock screen's texts come from the catalogs and follow a language change. The locked-folder
// catalog is this test's own (data/locked_folder.json, in place of the built-in one), so that
// "Enter PIN" has a German text to change to.
class LockTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enterPinFollowsTheLanguage();
};

void LockTextsTest::initTestCase()
{
    // Removed before the style is chosen, so that a value from the surrounding environment has no
    // part in the choice.
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    useControlsStyle();
    // A failure in initTestCase skips the tests that follow. A wrong catalog is therefore reported
    // here with its cause, not later as a subtitle that never turns German.
    QVERIFY2(i18n::LockedFolderStrings::getForLocale(i18n::AppLocale(u"de"_s), u"enter_pin"_s) == u"PIN eingeben"_s,
             "the test's locked-folder catalog did not take the place of the built-in one");
}

void LockTextsTest::enterPinFollowsTheLanguage()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // False means that the first launch is over, so onboarding does not stand in front of the
    // page.
    prefs.setBool(u"corvane_first_launch_v1"_s, false);
    prefs.setString(u"languageCode"_s, u"en"_s);
    platform::PrefsStore pinPrefs;
    platform::FakeSecureStore secrets;
    platform::PinGate pins(pinPrefs, secrets);
    QVERIFY(QCoro::waitFor(pins.setUp(u"2468"_s)).ok());
    // The setting belongs to process-wide services and outlives this function, which is why it is
    // switched off again at the end.
    AppLockServices::current().setting->setEnabled(true);
    {
        // The view, its engine and the services end with this block, while the preferences
        // instance is still installed.
        corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};
        downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
        const app::StartupParts startParts{};
        const auto services = app::makeDefaultBootstrapServices(scripts, downloadQueue, testsupport::quietHttp(), startParts, testsupport::quietDesktop().lifecycle, nullptr);
        BootstrapState state(prefs, {}, *services);
        state.start();
        AppLockStatus status{nullptr};
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        view.engine()->addImportPath(u"qrc:/"_s);
        corvane::testsupport::attachQuietViews(*view.engine());
        corvane::testsupport::attachQuietShell(*view.engine());
        // All that is attached to the engine has to be there before setSource, which loads the
        // page and evaluates its bindings.
        attachAppLock(*view.engine(), {.pins = pins, .status = status});
        view.setSource(QUrl(u"qrc:/Corvane/Shell/Main.qml"_s));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Started locked with the PIN entry: a PIN and the lock on, no other way to unlock here.
        QQuickItem *pinField = nullptr;
        // Both conditions are retried: at first the field may be missing, where findNamed gives
        // null, or be there but hidden.
        QTRY_VERIFY((pinField = findNamed(view.contentItem(), u"pinField"_s)) && pinField->isVisible());
        QQuickItem *subtitle = findNamed(view.contentItem(), u"lockSubtitle"_s);
        QVERIFY(subtitle);
        QTRY_COMPARE(subtitle->property("text").toString(), u"Enter PIN"_s);

        QCoro::waitFor(state.localeNotifier()->setLocale(i18n::AppLocale(u"de"_s)));
        QTRY_COMPARE(subtitle->property("text").toString(), u"PIN eingeben"_s);
        // The same subtitle pointer is read again, so the existing item has to follow each change
        // and not just the first.
        QCoro::waitFor(state.localeNotifier()->setLocale(i18n::AppLocale(u"en"_s)));
        QTRY_COMPARE(subtitle->property("text").toString(), u"Enter PIN"_s);
    }
    AppLockServices::current().setting->setEnabled(false);
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_MAIN(LockTextsTest)
#include "locktextstest.moc"
