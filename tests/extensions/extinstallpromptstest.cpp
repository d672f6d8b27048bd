// The browser page's install prompts over fake views and virtual time: names, labels and dedupe
// keys, the add-on key kept or released by outcome, the progress card's two time-outs while the
// install still ends with the pill or the red bar, the review taking the card away, the pill and
// its action, the page-start rule for script and package addresses, the installed-extensions
// sheet's rows and the extensions page's results.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/quiethttp.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::ExtensionInstallError;
using filtering::ExtensionPermissionPreview;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::FakeWebViewController;
using Installers = PageExtensionInstalls::ExtensionInstallers;

namespace {

// Builds a 32-letter id from a small number: 1 gives 32 times b, 2 gives 32 times c.
QString extId(int n) { return QString(32, QChar(u'a' + n)); }

// The folders are made first because QFile does not create them. A failed QVERIFY in here marks
// the test as failed but returns from this helper only.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<html></html>");
}

// One install the test finishes by hand; it asks the review first when told to.
struct PendingInstall {
    // Completed by Fixture::finish; until then the install counts as running.
    platform::Completion<InstallResult> result;
    // The page's own question to the user, kept so that reviewThenInstall can ask it.
    Installers::Confirm confirm;
    QString target;
    int calls = 0;
};

// The shared pointer is taken by value and so lives in the coroutine's frame. It keeps the install
// alive after finish() has put a new one in the fixture's slot.
QCoro::Task<InstallResult> awaitPending(std::shared_ptr<PendingInstall> pending)
{
    // The wait object is a local, so it stays alive in the frame while the coroutine is suspended.
    auto wait = pending->result.wait();
    co_return co_await wait;
}

// Plays an installer that has read the package and shows its permissions before going on. Both
// arguments are taken by value because the call returns to the page while the review is still
// open.
QCoro::Task<InstallResult> reviewThenInstall(std::shared_ptr<PendingInstall> pending, ExtensionPermissionPreview preview)
{
    QCoro::Task<bool> review = pending->confirm(preview);
    const bool yes = co_await review;
    // A no ends the install here with the declined outcome, without waiting for finish().
    if (!yes)
        co_return ExtensionInstallError::declined();
    auto wait = pending->result.wait();
    co_return co_await wait;
}

// A minimal script entry, used both as something already in the store and as the result of a
// successful install. The name "Slow" gives the id us_Slow.
UserScript installed(const QString &name)
{
    UserScript e{.id = u"us_"_s + name, .name = name, .content = u"// x"_s};
    return e;
}

// One browser page over fake views, with installers that wait for the test. A prompt shows up in
// sheets, answerLastSheet(true) starts the installer, and finish() ends it, which leads to the
// pill or to a message bar. The store is filled and loaded before the page is built.
struct Fixture {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::Paths paths{testsupport::makeScratchDir(QStringLiteral("extinstallprompts"))};
    UserScriptService scripts{testsupport::quietHttp()};
    BrowsingLibrary library{prefs};
    testsupport::UnkeptPrivateTabs privateTabs;
    testsupport::PageFilters filters;
    std::unique_ptr<PlatformBrowserPageState> state;
    // The slot the next install will take; finish() replaces it.
    std::shared_ptr<PendingInstall> pending = std::make_shared<PendingInstall>();
    bool review = false; // the add-on installers ask the review before finishing
    // The spies are pointers because the page they watch does not exist until the constructor's
    // body has built it.
    QSignalSpy *sheets = nullptr;
    QSignalSpy *reviews = nullptr;
    QSignalSpy *bars = nullptr;
    // Where the page opens an extension's pages inline while a case watches; else its runtime.
    std::function<void(const UserScript &entry, bool popup)> inlineOpened;

    // make lets a test put entries in the store before the page starts. It runs when the members
    // up to the page are there, so it may use paths and extension(), but state is still null.
    explicit Fixture(const std::function<QList<UserScript>(Fixture &)> &make = {})
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        const QList<UserScript> entries = make ? make(*this) : QList<UserScript>();
        QStringList items;
        for (const UserScript &e : entries)
            items.append(QString::fromUtf8(e.toJson()));
        // The stored form is a JSON array of the entries' own texts, joined by hand; without
        // entries it is "[]".
        prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + items.join(u',') + u']');
        // Has to follow the line above, or the service would load before the entries are in the
        // store.
        scripts.load();
        browser::PageNeighbours neighbours = corvane::testsupport::quietPageNeighbours(privateTabs.unkeptTabs, filters);
        // inlineOpened is looked at when the page opens something, so a test can set it long after
        // the fixture is built.
        neighbours.openExtensionInline = [this](PlatformBrowserPageState *page, const UserScript &entry, bool popup) {
            if (inlineOpened)
                inlineOpened(entry, popup);
            else
                PlatformBrowserPageState::showInRuntime(page, entry, popup);
        };
        // The neighbours are moved into the page, so the callback above has to be set before this.
        state = std::make_unique<corvane::testsupport::TestBrowserPage>(
            &library, [](BrowserTab *tab) { return new FakeWebViewController(tab->id()); }, std::move(neighbours), scripts);
        Installers in;
        // Each install takes the pending slot of the moment it starts.
        auto addon = [this](QString target, Installers::Confirm confirm, QString) {
            // The install works on its own copy of the slot. finish() swaps the member, and a
            // later install must not share the result of an earlier one.
            std::shared_ptr<PendingInstall> p = pending;
            p->target = target;
            p->confirm = confirm;
            ++p->calls;
            // A fixed package: the review test expects its version 2.1 and one row for the storage
            // permission.
            ExtensionPermissionPreview preview;
            preview.name = u"Pkg"_s;
            preview.version = u"2.1"_s;
            preview.permissions = {u"storage"_s};
            // review is read when the install starts, so a test has to set it before it answers
            // the sheet.
            return review ? reviewThenInstall(p, preview) : awaitPending(p);
        };
        // One function serves both ways in; target then holds the slug or the package address,
        // whichever the page passed on.
        in.fromAmoSlug = addon;
        in.fromXpiUrl = addon;
        // User scripts have no review here, so this one takes the link alone.
        in.fromUrl = [this](QString link) {
            std::shared_ptr<PendingInstall> p = pending;
            p->target = link;
            ++p->calls;
            return awaitPending(p);
        };
        extensionInstallsOf(state)->setExtensionInstallers(in);
        // The spies start once the page is built, so a count of 0 means that nothing was asked
        // since then.
        sheets = new QSignalSpy(state.get(), &PlatformBrowserPageState::installSheetRequested);
        reviews = new QSignalSpy(state.get(), &PlatformBrowserPageState::permissionReviewRequested);
        bars = new QSignalSpy(state.get(), &PlatformBrowserPageState::extensionMessageRequested);
    }
    // The spies go before the page they watch, and the page goes while the paths instance is still
    // set.
    ~Fixture()
    {
        delete sheets;
        delete reviews;
        delete bars;
        state.reset();
        platform::Paths::setInstance(nullptr);
    }
    // The first argument of the signal is the number the page expects back with the answer. It
    // needs at least one sheet to have been shown.
    void answerLastSheet(bool yes) { extensionInstallsOf(state)->answerInstallSheet(sheets->last().at(0).toInt(), yes); }
    void finish(InstallResult result)
    {
        // The slot is renewed before the result is given. Completing it lets the waiting install
        // run on at once, and an install started from there must find a fresh slot, not the
        // finished one.
        auto done = std::exchange(pending, std::make_shared<PendingInstall>());
        done->result.complete(std::move(result));
    }
    // Makes a packaged extension with real files, because options pages are opened from disk and a
    // missing file is a case of its own. Calling it twice with the same n gives two entries in one
    // folder; the caller changes the second id to _cs1 to make an extension with several entries.
    UserScript extension(int n, bool popup, bool options, const QString &homepage = {})
    {
        const QString folder = paths.extensionsDir() + u'/' + extId(n);
        QDir().mkpath(folder);
        UserScript e{.id = u"crx_%1_cs0"_s.arg(extId(n)), .name = u"E%1"_s.arg(n), .content = u"1;"_s};
        e.sourceType = u"crx"_s;
        e.extensionDir = folder;
        if (popup) {
            writeFile(folder + u"/popup.html"_s);
            e.popupPath = u"popup.html"_s;
        }
        if (options) {
            writeFile(folder + u"/options.html"_s);
            e.optionsPath = u"options.html"_s;
        }
        // Left unset when empty, so an entry without a website differs from one with a blank
        // address.
        if (!homepage.isEmpty())
            e.homepageUrl = homepage;
        return e;
    }
};

} // namespace

// Most tests drive the page through its install prompts and read the outcome from its signals and
// properties. Checks made straight after a call expect the effect at once; where the page puts
// work off until after the frame, the test lets the event loop run first.
class ExtInstallPromptsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void names_data();
    void names();
    void dedupeKeys_data();
    void dedupeKeys();
    void addonKeyKeptOrReleased();
    void addonAlreadyInstalledIsSkipped();
    void cardTimeOutsLeaveTheInstallRunning();
    void reviewTakesTheCardAway();
    void userScriptLinksPromptOnce();
    void pillAndItsAction();
    void installAddressesStayOnThePageAndPromptOnce();
    void sheetRowsAndActions();
    void extensionsPageResults();
    void storeAddresses_data();
    void storeAddresses();
    void storeBannerNamesAnUnnamedExtensionInTheInterfaceLanguage_data();
    void storeBannerNamesAnUnnamedExtensionInTheInterfaceLanguage();
    void byteFormat();
    void storeMessagesFromTheTabsOwnStorePage();
    void storeInstallFlow();
    void unsupportedByIdOrName();
    void unsupportedAndUnnamedReadTheInterfaceLanguage_data();
    void unsupportedAndUnnamedReadTheInterfaceLanguage();
};

// The names are worked out while the rows are built, and the test itself compares two texts.
void ExtInstallPromptsTest::names_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    // The last part of the address is used: the .xpi ending goes, and both - and _ become spaces.
    QTest::addRow("package name") << PageExtensionInstalls::addonDisplayName(u"https://x.test/d/my-great_addon.xpi"_s, {}, {})
                                  << u"my great addon"_s;
    QTest::addRow("slug") << PageExtensionInstalls::addonDisplayName({}, u"cool-tool"_s, {}) << u"cool tool"_s;
    // A name that was given is shown as it came: the blanks at the ends and the underscore stay.
    QTest::addRow("given name unchanged") << PageExtensionInstalls::addonDisplayName({}, u"a-b"_s, u" Given_Name "_s)
                                          << u" Given_Name "_s;
    QTest::addRow("empty given name") << PageExtensionInstalls::addonDisplayName({}, u"a-b"_s, u""_s) << u"Browser add-ons"_s;
    QTest::addRow("script name") << PageExtensionInstalls::userScriptDisplayName(u"https://g.test/s/dark_mode-now.user.js"_s)
                                 << u"dark mode now"_s;
    // Once .user.js is cut off nothing is left of the file name, so the general word is used.
    QTest::addRow("script only suffix") << PageExtensionInstalls::userScriptDisplayName(u"https://g.test/s/.user.js"_s)
                                        << u"UserScript"_s;
    // The host is matched without regard to capitals, and a name in front of the main domain, such
    // as update, still counts.
    QTest::addRow("greasy fork") << PageExtensionInstalls::userScriptSourceLabel(u"https://update.GreasyFork.org/s/1.user.js"_s)
                                 << u"Greasy Fork"_s;
    QTest::addRow("openuserjs") << PageExtensionInstalls::userScriptSourceLabel(u"https://openuserjs.org/install/a.user.js"_s)
                                << u"OpenUserJS"_s;
    QTest::addRow("other site") << PageExtensionInstalls::userScriptSourceLabel(u"http://127.0.0.1:9/a.user.js"_s)
                                << u"UserScript (.user.js)"_s;
}

void ExtInstallPromptsTest::names()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

// Pairs of addresses that must count as the same script. What follows the path and the use of
// capitals make no difference.
void ExtInstallPromptsTest::dedupeKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("case") << u"https://S.test/A.user.js"_s << u"https://s.test/a.user.js"_s;
    QTest::addRow("query") << u"https://s.test/a.user.js?v=2"_s << u"https://s.test/a.user.js"_s;
    QTest::addRow("fragment") << u"https://s.test/a.user.js#top"_s << u"https://s.test/a.user.js"_s;
    // The question mark belongs to the fragment here, so cutting at the query alone would leave
    // "#x" behind.
    QTest::addRow("fragment holding a query") << u"https://s.test/a.user.js#x?y"_s << u"https://s.test/a.user.js"_s;
}

void ExtInstallPromptsTest::dedupeKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    // Compares two keys with each other, not with a fixed text; the form of a key can be read from
    // the log lines expected in userScriptLinksPromptOnce.
    QCOMPARE(PageExtensionInstalls::userScriptDedupeKey(a), PageExtensionInstalls::userScriptDedupeKey(b));
}

// Follows one key through each outcome. The key is the package address, or the slug where there is
// no address. Dismissing the sheet and a successful install keep it; a failure and a no in the
// review release it, so the user can try again.
void ExtInstallPromptsTest::addonKeyKeptOrReleased()
{
    Fixture f;
    const QString url = u"https://x.test/pkg.xpi"_s;

    // Dismissed: the key stays, the same address shows nothing again.
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon(url);
    QCOMPARE(f.sheets->size(), 1);
    // The signal's arguments are the answer number, the name, the source label and whether it is
    // an add-on.
    QCOMPARE(f.sheets->last().at(2).toString(), u"Browser add-ons (.xpi)"_s);
    QVERIFY(f.sheets->last().at(3).toBool());
    // ignoreMessage does more than hide the line: the test fails if the message is not logged. It
    // covers one message per call.
    QTest::ignoreMessage(QtInfoMsg, "[XPI] install sheet already shown for https://x.test/pkg.xpi — skipping");
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon(url); // while the sheet is open
    QCOMPARE(f.sheets->size(), 1);
    f.answerLastSheet(false);
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon(url);
    QCOMPARE(f.sheets->size(), 1);
    QVERIFY(extensionInstallsOf(f.state)->offeredAddonKeys().contains(url));

    // A failed install releases the slug's key, with the error bar; the next prompt shows again.
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"cool-tool"_s);
    QCOMPARE(f.sheets->last().at(1).toString(), u"cool tool"_s);
    QCOMPARE(f.sheets->last().at(2).toString(), u"addons.mozilla.org"_s);
    f.answerLastSheet(true);
    QCOMPARE(f.pending->target, u"cool-tool"_s);
    // The status fills the place in the message text, which gives "(HTTP 500)" below.
    f.finish(ExtensionInstallError::failed(u"ext_err_addon_failed"_s, {{u"status"_s, u"500"_s}}));
    QCOMPARE(f.bars->size(), 1);
    QCOMPARE(f.bars->last().at(0).toString(), u"Add-on download failed (HTTP 500)."_s);
    QCOMPARE(f.bars->last().at(1).toInt(), 3000);
    QCOMPARE(f.bars->last().at(2).value<QColor>(), QColor(0xFF, 0x3B, 0x30));
    QVERIFY(!extensionInstallsOf(f.state)->offeredAddonKeys().contains(u"cool-tool"_s));

    // Cancelled in the review: released, silent.
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"cool-tool"_s);
    // The third sheet: one for the address, two for the slug. It appears because the failure
    // released the slug.
    QCOMPARE(f.sheets->size(), 3);
    f.answerLastSheet(true);
    f.finish(ExtensionInstallError::declined());
    // Still the one bar from the failure, so a cancelled review shows no message.
    QCOMPARE(f.bars->size(), 1);
    QVERIFY(!extensionInstallsOf(f.state)->offeredAddonKeys().contains(u"cool-tool"_s));

    // Success: the bars cleared, the pill, the key kept.
    QSignalSpy cleared(f.state.get(), &PlatformBrowserPageState::messageBarsCleared);
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"cool-tool"_s);
    f.answerLastSheet(true);
    f.finish(installed(u"Cool Tool"_s));
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), u"Cool Tool installed"_s);
    QVERIFY(extensionInstallsOf(f.state)->offeredAddonKeys().contains(u"cool-tool"_s));
    // The progress card goes when the install ends, without waiting for its time-out.
    QVERIFY(extensionInstallsOf(f.state)->installCards().isEmpty());
}

void ExtInstallPromptsTest::addonAlreadyInstalledIsSkipped()
{
    UserScript fromPackage = installed(u"P"_s);
    // The stored source of a package is its address with a marker behind it. The prompt below
    // comes with another fragment, so the two match only when fragments are left out.
    fromPackage.sourceUrl = u"https://x.test/pkg.xpi#firefox-xpi"_s;
    UserScript fromSlug = installed(u"S"_s);
    // For a slug the stored source is the store page, and the slug has to be found inside that
    // address.
    fromSlug.sourceUrl = u"https://addons.mozilla.org/firefox/addon/dark-reader/#firefox-xpi"_s;
    Fixture f([&](Fixture &) { return QList<UserScript>{fromPackage, fromSlug}; });
    QTest::ignoreMessage(QtInfoMsg, "[XPI] add-on already installed — skipping prompt");
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon(u"https://x.test/pkg.xpi#from-page"_s);
    // Asked for again because the first call was used up by the first message.
    QTest::ignoreMessage(QtInfoMsg, "[XPI] add-on already installed — skipping prompt");
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"dark-reader"_s);
    QCOMPARE(f.sheets->size(), 0);
    // "dark" is the start of the installed "dark-reader". Only the whole slug may match, so this
    // one is offered.
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"dark"_s);
    QCOMPARE(f.sheets->size(), 1);
}

// The card has a time limit, the install has none. An add-on's card goes after 60 seconds and a
// script's after 30, while the result still arrives and is shown.
void ExtInstallPromptsTest::cardTimeOutsLeaveTheInstallRunning()
{
    Fixture f;
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon(u"https://x.test/slow.xpi"_s);
    f.answerLastSheet(true);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 1);
    QVERIFY(extensionInstallsOf(f.state)->installCards().first().toMap().value(u"addon"_s).toBool());
    // One millisecond short of the limit the card is still there, and the next step of 1 reaches
    // 60000. Testing both sides pins the limit exactly.
    f.clock.advance(59999);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 1);
    f.clock.advance(1);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 0);
    // The install ends after its card has gone, and the pill appears all the same.
    f.finish(installed(u"Slow"_s));
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), u"Slow installed"_s);

    extensionInstallsOf(f.state)->promptInstallUserScript(u"https://s.test/slow.user.js"_s);
    f.answerLastSheet(true);
    QCOMPARE(f.pending->target, u"https://s.test/slow.user.js"_s);
    QVERIFY(!extensionInstallsOf(f.state)->installCards().first().toMap().value(u"addon"_s).toBool());
    // The same test for a script: 29999 keeps the card, 30000 removes it.
    f.clock.advance(29999);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 1);
    f.clock.advance(1);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 0);
    f.finish(ExtensionInstallError::failed(u"ext_err_script_http"_s, {{u"status"_s, u"404"_s}}));
    // One bar in total, from the failure; neither time-out put up a bar of its own.
    QCOMPARE(f.bars->size(), 1);
    QVERIFY(f.bars->last().at(0).toString().startsWith(u"Could not download the script (HTTP 404)."_s));
}

void ExtInstallPromptsTest::reviewTakesTheCardAway()
{
    Fixture f;
    // Set before the sheet is answered, since the installer reads it when it starts.
    f.review = true;
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"reviewed"_s);
    f.answerLastSheet(true);
    QCOMPARE(f.reviews->size(), 1);
    QCOMPARE(extensionInstallsOf(f.state)->installCards().size(), 0); // gone once the review opened
    // The name is the one from the prompt, not the preview's "Pkg"; the version below comes from
    // the preview.
    QCOMPARE(f.reviews->last().at(1).toString(), u"reviewed"_s);
    QCOMPARE(f.reviews->last().at(2).toString(), u"2.1"_s);
    const QVariantList rows = f.reviews->last().at(3).toList();
    QCOMPARE(rows.size(), 1);
    // The storage permission is shown as a sentence for the user, not as its name in the manifest.
    QCOMPARE(rows.first().toMap().value(u"text"_s).toString(), u"Store extension data on this device"_s);
    // A review is answered through the same call as an install sheet, with the number from its own
    // signal.
    extensionInstallsOf(f.state)->answerInstallSheet(f.reviews->last().at(0).toInt(), true);
    f.finish(installed(u"Reviewed"_s));
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), u"Reviewed installed"_s);
    // The page going away answers an open review no.
    extensionInstallsOf(f.state)->promptInstallFirefoxAddon({}, u"second"_s);
    f.answerLastSheet(true);
    QCOMPARE(f.reviews->size(), 2);
    // Counts questions still waiting for an answer. The earlier sheets and the first review were
    // answered, so the second review is the one left.
    QCOMPARE(extensionInstallsOf(f.state)->openInstallSheets(), 1);
    // Closing the page must settle the open review, or the installer would stay suspended at its
    // question. The answer is no, so the install ends as declined and, as checked below, no bar
    // appears.
    f.state->dispose();
    QCOMPARE(extensionInstallsOf(f.state)->openInstallSheets(), 0);
    QCOMPARE(f.bars->size(), 0);
}

void ExtInstallPromptsTest::userScriptLinksPromptOnce()
{
    UserScript old = installed(u"Old"_s);
    old.sourceUrl = u"https://s.test/OLD.user.js?v=1"_s;
    Fixture f([&](Fixture &) { return QList<UserScript>{old}; });
    QTest::ignoreMessage(QtInfoMsg, "[UserScript] https://s.test/old.user.js is already installed — skipping prompt");
    extensionInstallsOf(f.state)->promptInstallUserScript(u"https://s.test/old.user.js#x"_s);
    QCOMPARE(f.sheets->size(), 0);

    extensionInstallsOf(f.state)->promptInstallUserScript(u"https://greasyfork.org/s/New-One.user.js"_s);
    QCOMPARE(f.sheets->size(), 1);
    QCOMPARE(f.sheets->last().at(1).toString(), u"New One"_s);
    QCOMPARE(f.sheets->last().at(2).toString(), u"Greasy Fork"_s);
    // False marks the sheet as one for a script, not for an add-on.
    QVERIFY(!f.sheets->last().at(3).toBool());
    // The log line names the key in small letters, not the address as it was given.
    QTest::ignoreMessage(QtInfoMsg, "[UserScript] install sheet already shown for https://greasyfork.org/s/new-one.user.js — skipping");
    extensionInstallsOf(f.state)->promptInstallUserScript(u"https://greasyfork.org/s/new-one.user.js?again"_s);
    QCOMPARE(f.sheets->size(), 1);
    f.answerLastSheet(true);
    // The key outlives a failed install here, unlike an add-on's key, which a failure releases.
    f.finish(ExtensionInstallError::failed(u"ext_err_script_not_at_url"_s));
    // A failure keeps the key: the link is not offered again while the page lives.
    extensionInstallsOf(f.state)->promptInstallUserScript(u"https://greasyfork.org/s/New-One.user.js"_s);
    QCOMPARE(f.sheets->size(), 1);
}

void ExtInstallPromptsTest::pillAndItsAction()
{
    Fixture f;
    extensionInstallsOf(f.state)->showExtensionInstalledPill(u"A"_s);
    f.clock.advance(2000);
    // A has been up for 2000 of its 2600 ms. If its timer went on running, B would vanish 600 ms
    // from now, and the check 2599 ms later would find nothing.
    extensionInstallsOf(f.state)->showExtensionInstalledPill(u"B"_s); // replaces A and restarts the time
    f.clock.advance(2599);
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), u"B installed"_s);
    f.clock.advance(1);
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), QString());

    QSignalSpy pages(f.state.get(), &PlatformBrowserPageState::extensionsPageRequested);
    extensionInstallsOf(f.state)->showExtensionInstalledPill(u"C"_s);
    // The pill goes at once, while the request for the page is put off; the count is still 0 right
    // after the call.
    extensionInstallsOf(f.state)->manageFromInstalledPill();
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), QString());
    QCOMPARE(pages.size(), 0); // after the frame
    // Runs the event loop until the request has come or the wait gives up.
    QTRY_COMPARE(pages.size(), 1);
}

// A link to a script or a package is stopped before it loads, and a prompt is put up instead. The
// first part tries links in an open page, the later part an address given to a new tab.
void ExtInstallPromptsTest::installAddressesStayOnThePageAndPromptOnce()
{
    Fixture f;
    BrowserTab *tab = f.state->pageTabs()->addNewTab(u"http://127.0.0.1:9/list.html"_s);
    auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
    // The view needs an address of its own, so that the check after the refused link can tell that
    // the page has stayed.
    view->finishLoad(QUrl(u"http://127.0.0.1:9/list.html"_s));
    // navigate() tells whether the page lets the view go on; false means the address was held
    // back.
    QVERIFY(!view->navigate(QUrl(u"http://127.0.0.1:9/tools/My_Tool.user.js"_s)));
    QCOMPARE(view->url(), QUrl(u"http://127.0.0.1:9/list.html"_s));
    QCOMPARE(f.sheets->size(), 0); // after the frame
    QTRY_COMPARE(f.sheets->size(), 1);
    QCOMPARE(f.sheets->last().at(1).toString(), u"My Tool"_s);
    // The page running into the same link again prompts nothing.
    QVERIFY(!view->navigate(QUrl(u"http://127.0.0.1:9/tools/my_tool.user.js?ref=2"_s)));
    // Prompts come after the frame, so the loop must run once before the count can show that none
    // was added.
    QCoreApplication::processEvents();
    QCOMPARE(f.sheets->size(), 1);
    // A sub-frame is left alone.
    QVERIFY(view->navigate(QUrl(u"http://127.0.0.1:9/frame/other.user.js"_s), false));

    // A package address with a query, typed into a new tab.
    BrowserTab *fresh = f.state->pageTabs()->addNewTab(u"http://127.0.0.1:9/Get.XPI?src=page"_s);
    QVERIFY(fresh->controller()->url() != QUrl(u"http://127.0.0.1:9/Get.XPI?src=page"_s));
    QTRY_COMPARE(f.sheets->size(), 2);
    QVERIFY(f.sheets->last().at(3).toBool());
    QCOMPARE(f.sheets->last().at(1).toString(), u"Get.XPI?src=page"_s);
    // An ordinary page prompts nothing.
    QVERIFY(view->navigate(QUrl(u"http://127.0.0.1:9/xpi.html?file=a.xpi"_s)));
    QCoreApplication::processEvents();
    QCOMPARE(f.sheets->size(), 2);
}

// The entries are made inside the fixture because they need its folders, and are copied out for
// the checks. They cover popup with options, options alone, a website alone and a disabled script
// with nothing to open.
void ExtInstallPromptsTest::sheetRowsAndActions()
{
    UserScript both, optionsOnly, site;
    Fixture f([&](Fixture &s) {
        both = s.extension(1, true, true);
        optionsOnly = s.extension(2, false, true);
        site = s.extension(3, false, false, u"https://home.test/"_s);
        // A second entry of the first extension: same folder, own id. The sheet must not list that
        // extension twice.
        UserScript later = s.extension(1, false, false);
        later.id = u"crx_%1_cs1"_s.arg(extId(1));
        UserScript script = installed(u"Script"_s);
        script.enabled = false;
        return QList<UserScript>{both, later, optionsOnly, site, script};
    });
    // The store adds its built-in scripts on load; they are rows like any other.
    QSignalSpy sheet(f.state.get(), &PlatformBrowserPageState::installedExtensionsSheetRequested);
    extensionInstallsOf(f.state)->showInstalledExtensionsSheet();
    QCOMPARE(sheet.size(), 1);
    const QVariantList rows = sheet.last().at(0).toList();
    // Measured against the loaded list, because the built-in scripts add a number of rows this
    // test does not fix. One less for the second entry.
    QCOMPARE(rows.size(), f.scripts.scripts().size() - 1); // the multi-entry extension once
    QHash<QString, QVariantMap> byId;
    for (const QVariant &row : rows)
        byId.insert(row.toMap().value(u"id"_s).toString(), row.toMap());
    QVERIFY(!byId.contains(u"crx_%1_cs1"_s.arg(extId(1))));
    // An id that is not there gives an empty text, the same as an empty field, so a row expected
    // to be blank should have another of its fields checked as well.
    const auto row = [&byId](const QString &id, const char *key) { return byId.value(id).value(QString::fromLatin1(key)).toString(); };
    QCOMPARE(row(both.id, "status"), u"Active  ·  Popup"_s);
    // The popup takes the main place in the row, so options get a button of their own at the end.
    QCOMPARE(row(both.id, "trailing"), u"options"_s);
    // Without a popup, opening the options becomes the row's main action, and the end of the row
    // shows a chevron.
    QCOMPARE(row(optionsOnly.id, "caption"), u"Options"_s);
    QCOMPARE(row(optionsOnly.id, "trailing"), u"chevron"_s);
    QCOMPARE(row(site.id, "caption"), u"Website"_s);
    QCOMPARE(row(u"us_Script"_s, "status"), u"Active"_s); // disabled, still "Active"
    QCOMPARE(row(u"us_Script"_s, "trailing"), u"check"_s);
    // Nothing to open, so the row has no main action.
    QCOMPARE(row(u"us_Script"_s, "primary"), QString());

    // The underscore is there because inline is a C++ keyword.
    std::vector<std::pair<QString, bool>> inline_;
    f.inlineOpened = [&inline_](const UserScript &e, bool popup) { inline_.push_back({e.id, popup}); };
    extensionInstallsOf(f.state)->runInstalledExtensionAction(both.id, u"popup"_s);
    QCOMPARE(inline_.size(), 1u);
    // True means the popup was asked for, not the options page.
    QCOMPARE(inline_.front(), std::make_pair(both.id, true));
    const int before = f.state->tabs()->count();
    extensionInstallsOf(f.state)->runInstalledExtensionAction(both.id, u"options"_s);
    // Options open in a new tab of the page, and not through the inline way used for the popup.
    QCOMPARE(f.state->tabs()->count(), before + 1);
    // Reads the address the active tab's view was first told to load. value(0) gives an empty
    // address when nothing was loaded, so a failure shows up as a mismatch and not as a crash.
    const auto firstLoad = [&f] { return qobject_cast<FakeWebViewController *>(f.state->activeTab()->controller())->loads.value(0); };
    QCOMPARE(firstLoad(), QUrl::fromLocalFile(*both.optionsFilePath()));
    extensionInstallsOf(f.state)->runInstalledExtensionAction(site.id, u"website"_s);
    QCOMPARE(firstLoad(), QUrl(u"https://home.test/"_s));
    // A missing options file does nothing.
    QFile::remove(*optionsOnly.optionsFilePath());
    const int now = f.state->tabs()->count();
    extensionInstallsOf(f.state)->runInstalledExtensionAction(optionsOnly.id, u"options"_s);
    QCOMPARE(f.state->tabs()->count(), now);
}

// The extensions page hands back a text: an address to open, or a corvane-popup address with an
// entry id. The test first runs through texts that must do nothing, then through the ones that
// open something.
void ExtInstallPromptsTest::extensionsPageResults()
{
    UserScript both, later;
    Fixture f([&](Fixture &s) {
        both = s.extension(1, true, true);
        later = s.extension(1, false, false);
        later.id = u"crx_%1_cs1"_s.arg(extId(1));
        return QList<UserScript>{both, later};
    });
    const QList<UserScript> installed = f.scripts.scripts();
    // Makes sure the second entry is really installed. Its popup address is then refused because
    // it has no popup, not because its id is unknown.
    QVERIFY(std::any_of(installed.cbegin(), installed.cend(), [&later](const UserScript &e) { return e.id == later.id; }));
    std::vector<QString> opened;
    f.inlineOpened = [&opened](const UserScript &e, bool) { opened.push_back(e.id); };
    const int tabs = f.state->tabs()->count();
    // In order: an entry without a popup, an unknown id, the scheme in capitals though the id is
    // good, two schemes that are not opened, and no text.
    for (const QString &nothing : {u"corvane-popup://"_s + later.id, u"corvane-popup://nobody"_s, u"CORVANE-POPUP://"_s + both.id,
                                   u"javascript:alert(1)"_s, u"ftp://files.test/"_s, QString()})
        extensionInstallsOf(f.state)->handleExtensionsPageResult(nothing);
    QVERIFY(opened.empty());
    QCOMPARE(f.state->tabs()->count(), tabs);
    // The same id as in the capitals case above, now with the scheme in small letters: the popup
    // opens inline and no tab is added.
    extensionInstallsOf(f.state)->handleExtensionsPageResult(u"corvane-popup://"_s + both.id);
    QCOMPARE(opened, std::vector<QString>{both.id});
    extensionInstallsOf(f.state)->handleExtensionsPageResult(u"https://web.test/x"_s);
    extensionInstallsOf(f.state)->handleExtensionsPageResult(QUrl::fromLocalFile(*both.optionsFilePath()).toString());
    // One tab for the web address and one for the extension's options file.
    QCOMPARE(f.state->tabs()->count(), tabs + 2);
}

void ExtInstallPromptsTest::storeAddresses_data()
{
    // 32 letters, the length a store id must have; the row with 31 shows that one less is refused.
    const QString id = u"abcdefghijklmnopabcdefghijklmnop"_s;
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("detail"); // "id|name|kind|slug", empty for none
    // The name comes from the slug in the path: dark-reader becomes Dark Reader. The query behind
    // the id is dropped.
    QTest::addRow("slug and id") << u"https://chromewebstore.google.com/detail/dark-reader/%1?hl=en"_s.arg(id)
                                 << u"%1|Dark Reader|chrome|"_s.arg(id);
    QTest::addRow("id alone") << u"https://chromewebstore.google.com/detail/%1"_s.arg(id) << u"%1|Extension|chrome|"_s.arg(id);
    QTest::addRow("31 letters") << u"https://chromewebstore.google.com/detail/x/%1"_s.arg(id.left(31)) << QString();
    // Another store with the same form of id. It is given the same kind as the first, and the
    // fragment is cut off.
    QTest::addRow("edge page") << u"https://microsoftedge.microsoft.com/addons/detail/tool-box/%1#top"_s.arg(id)
                               << u"%1|Tool Box|chrome|"_s.arg(id);
    // Path and id are right but the host is not a store.
    QTest::addRow("not a store") << u"https://example.test/detail/dark-reader/%1"_s.arg(id) << QString();
    // These addresses carry no 32-letter id, so the id is made from the slug with a prefix, and
    // the slug is kept in its own field.
    QTest::addRow("firefox") << u"https://addons.mozilla.org/en-US/firefox/addon/ublock-origin/"_s
                             << u"firefox:ublock-origin|Ublock Origin|firefox|ublock-origin"_s;
    // static, and preview below, stand where a slug would but are no add-ons.
    QTest::addRow("firefox static") << u"https://addons.mozilla.org/en-US/firefox/addon/static/"_s << QString();
    QTest::addRow("firefox preview") << u"https://addons.mozilla.org/firefox/addon/preview?x=1"_s << QString();
    QTest::addRow("firefox no slug") << u"https://addons.mozilla.org/en-US/firefox/"_s << QString();
}

void ExtInstallPromptsTest::storeAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, detail);
    Fixture f;
    const auto got = PageExtensionInstalls::extensionDetailFromUrl(url);
    // Puts the four parts into one text to match the data column; no detail gives an empty text.
    const QString text = got ? QStringList({got->id, got->name, got->kind, got->slug}).join(u'|') : QString();
    QCOMPARE(text, detail);
    // The banner follows the current tab's address.
    f.state->pageTabs()->addNewTab(url);
    // The part before the first | is the id. For the rows without a detail it is empty, so the
    // banner must have no id either.
    QCOMPARE(extensionInstallsOf(f.state)->storeBanner().value(u"id"_s).toString(), detail.section(u'|', 0, 0));
}

void ExtInstallPromptsTest::storeBannerNamesAnUnnamedExtensionInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addRow("German") << u"de"_s << u"Erweiterung"_s;
    QTest::addRow("Russian") << u"ru"_s << u"Расширение"_s;
    QTest::addRow("Japanese") << u"ja"_s << u"拡張機能"_s;
    QTest::addRow("English") << u"en"_s << u"Extension"_s;
}

// A store page whose address carries only the id has no name to show: the banner names it with the
// catalog's word in the interface language, never an English literal.
void ExtInstallPromptsTest::storeBannerNamesAnUnnamedExtensionInTheInterfaceLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    // The locale belongs to the whole process, so it has to be put back for the tests that follow.
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // Runs on leaving the test, also when a failed check returns early. It is declared before the
    // fixture, so the page is gone by the time the language changes back.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    const QString id = u"abcdefghijklmnopabcdefghijklmnop"_s;
    Fixture f;
    f.state->pageTabs()->addNewTab(u"https://chromewebstore.google.com/detail/%1"_s.arg(id));
    const QVariantMap banner = extensionInstallsOf(f.state)->storeBanner();
    QCOMPARE(banner.value(u"id"_s).toString(), id);
    QCOMPARE(banner.value(u"name"_s).toString(), name);
    // The first check pins the word itself, this one ties it to the catalog entry, so a changed
    // translation shows up in the first and a different key in the second.
    QCOMPARE(banner.value(u"name"_s).toString(), i18n::BrowserExtraStrings::get(u"ext_unnamed"_s));
}

void ExtInstallPromptsTest::byteFormat()
{
    QCOMPARE(PageExtensionInstalls::fmtBytes(0), QString());
    QCOMPARE(PageExtensionInstalls::fmtBytes(512), u"512 B"_s);
    QCOMPARE(PageExtensionInstalls::fmtBytes(2048), u"2 KB"_s);
    // One byte short of a megabyte stays in KB: 1048575 / 1024 is 1023.999, which rounds to 1024.
    // The next byte changes the unit and adds a decimal.
    QCOMPARE(PageExtensionInstalls::fmtBytes(1048575), u"1024 KB"_s);
    QCOMPARE(PageExtensionInstalls::fmtBytes(1048576), u"1.0 MB"_s);
}

namespace {
const QString kStoreId = u"abcdefghijklmnopabcdefghijklmnop"_s;

// Shared between a test and the installer that useStoreInstaller puts in. The installer leaves the
// page's callbacks here, and the test calls them and completes the result by hand.
struct StoreInstall {
    platform::Completion<InstallResult> result;
    Installers::Confirm confirm;
    // The page's progress callback, which the test calls with a fraction, the bytes received and
    // the total.
    filtering::UserScriptService::InstallProgress progress;
    int calls = 0;
};

// Waits on the result that is in place when the install starts. A test that installs again has to
// put in a new one first.
QCoro::Task<InstallResult> awaitStore(std::shared_ptr<StoreInstall> s)
{
    auto wait = s->result.wait();
    co_return co_await wait;
}

// Starts from an empty set of installers, so it also takes away the fixture's add-on and script
// ones. A test using it can install from the store ids alone.
void useStoreInstaller(Fixture &f, const std::shared_ptr<StoreInstall> &store)
{
    Installers in;
    in.fromExtensionId = [store](QString, Installers::Confirm confirm, std::optional<QString>,
                                 filtering::UserScriptService::InstallProgress progress) {
        ++store->calls;
        store->confirm = confirm;
        store->progress = progress;
        return awaitStore(store);
    };
    extensionInstallsOf(f.state)->setExtensionInstallers(in);
}
} // namespace

void ExtInstallPromptsTest::storeMessagesFromTheTabsOwnStorePage()
{
    Fixture f;
    auto store = std::make_shared<StoreInstall>();
    useStoreInstaller(f, store);
    // Blanks around the name, as a page might send them.
    const QString message = u"{\"action\":\"installExtension\",\"extensionId\":\"%1\",\"name\":\" Dark Reader \"}"_s.arg(kStoreId);
    // An ordinary page posting the store's message: nothing.
    BrowserTab *web = f.state->pageTabs()->addNewTab(u"https://example.test/detail/x/%1"_s.arg(kStoreId));
    auto *webView = qobject_cast<FakeWebViewController *>(web->controller());
    // The address has the path and id of a store page, but the host is another site, so its
    // message is ignored.
    webView->post(webview::PageChannels::ExtInstall, message);
    // A store page naming another extension than its own address shows, or sending junk: nothing.
    BrowserTab *tab = f.state->pageTabs()->addNewTab(u"https://chromewebstore.google.com/detail/dark-reader/%1"_s.arg(kStoreId));
    auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
    // A well-formed message from a real store address, naming 32 times p where the address has
    // another id.
    view->post(webview::PageChannels::ExtInstall, u"{\"action\":\"installExtension\",\"extensionId\":\"%1\"}"_s.arg(QString(32, u'p')));
    // A pattern, because the text after the dash depends on the parser. The message cuts off
    // inside an array.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[ExtInstallChannel\\] handler threw — "_s));
    view->post(webview::PageChannels::ExtInstall, u"[1,2"_s);
    QTest::ignoreMessage(QtWarningMsg, "[ExtInstallChannel] handler threw — a field is not text");
    view->post(webview::PageChannels::ExtInstall, u"{\"action\":\"installExtension\",\"extensionId\":7}"_s);
    // An unknown action is dropped without a log line.
    view->post(webview::PageChannels::ExtInstall, u"{\"action\":\"other\",\"extensionId\":\"%1\"}"_s.arg(kStoreId));
    QCOMPARE(store->calls, 0);
    // The real thing, twice: one install, the second dropped while it runs.
    view->post(webview::PageChannels::ExtInstall, message);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(u"[CRX] dedup — install already in-flight for "_s + kStoreId));
    // The result is never completed in this test, so the first install is still running when the
    // second message arrives.
    view->post(webview::PageChannels::ExtInstall, message);
    QCOMPARE(store->calls, 1);
    QVERIFY(extensionInstallsOf(f.state)->storeInstallsInFlight().contains(kStoreId));
}

// Follows a store install from the banner through progress, review and success, then a failure and
// a cancel. The steps build on one another: the banner is used first because success hides it.
void ExtInstallPromptsTest::storeInstallFlow()
{
    Fixture f;
    auto store = std::make_shared<StoreInstall>();
    useStoreInstaller(f, store);
    f.state->pageTabs()->addNewTab(u"https://chromewebstore.google.com/detail/dark-reader/%1"_s.arg(kStoreId));
    QCOMPARE(extensionInstallsOf(f.state)->storeBanner().value(u"name"_s).toString(), u"Dark Reader"_s);
    extensionInstallsOf(f.state)->installFromStoreBanner();
    QVERIFY(extensionInstallsOf(f.state)->storeProgressShown());
    // -1 stands for a fraction that is not known yet.
    QCOMPARE(extensionInstallsOf(f.state)->storeProgressFraction(), -1.0);
    store->progress(std::nullopt, 0, 2048);
    // No bytes have come in, and fmtBytes(0) is empty, which leaves nothing before the slash.
    QCOMPARE(extensionInstallsOf(f.state)->storeProgressSizeLine(), u" / 2 KB"_s);
    // 512 of 2048 bytes is a quarter, matching the fraction given.
    store->progress(0.25, 512, 2048);
    QCOMPARE(extensionInstallsOf(f.state)->storeProgressFraction(), 0.25);
    QCOMPARE(extensionInstallsOf(f.state)->storeProgressSizeLine(), u"512 B / 2 KB"_s);
    // The review takes the dialog's place; Install goes on without it.
    platform::Completion<bool> reviewed;
    // Asks the review in the installer's place. The lambda is gone after the call, so the
    // coroutine takes what it needs as arguments, which are kept in its frame, and captures
    // nothing. The copy of reviewed shares its state with the original, which is how the check
    // below sees it complete.
    [](Installers::Confirm confirm, platform::Completion<bool> done) -> QCoro::Task<> {
        ExtensionPermissionPreview preview;
        preview.name = u"Dark Reader"_s;
        QCoro::Task<bool> review = confirm(preview);
        done.complete(co_await review);
    }(store->confirm, reviewed);
    QVERIFY(!extensionInstallsOf(f.state)->storeProgressShown());
    QCOMPARE(f.reviews->size(), 1);
    extensionInstallsOf(f.state)->answerInstallSheet(f.reviews->last().at(0).toInt(), true);
    QVERIFY(reviewed.isComplete());
    UserScript entry{.id = u"crx_%1_cs0"_s.arg(kStoreId), .name = u"Dark Reader"_s, .content = u"1;"_s};
    store->result.complete(entry);
    QCOMPARE(extensionInstallsOf(f.state)->installedPillText(), u"Dark Reader installed"_s);
    QVERIFY(extensionInstallsOf(f.state)->storeBanner().isEmpty()); // hidden for this id while the page lives
    // Leaving the id in this set would make later installs of the extension be dropped as
    // duplicates.
    QVERIFY(!extensionInstallsOf(f.state)->storeInstallsInFlight().contains(kStoreId));
    // Nothing to open: the green note follows 700 ms later.
    f.clock.advance(699);
    QCOMPARE(f.bars->size(), 0);
    f.clock.advance(1);
    QCOMPARE(f.bars->size(), 1);
    QCOMPARE(f.bars->last().at(0).toString(), u"Dark Reader installed — running in the background"_s);

    // A failure shows the failure dialog with the message; a cancel shows nothing.
    QSignalSpy failed(f.state.get(), &PlatformBrowserPageState::storeInstallFailed);
    // The old result is already complete, and a new install waiting on it would end at once.
    // Replacing it comes before the install starts.
    store->result = {};
    // Called directly, because the banner is hidden for this id since the success above.
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(kStoreId, u"Dark Reader"_s);
    store->result.complete(ExtensionInstallError::failed(u"ext_err_store_failed"_s, {{u"status"_s, u"204"_s}}));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.last().at(2).toString(), u"Extension download failed (HTTP 204). Try again later."_s);
    store->result = {};
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(kStoreId, u"Dark Reader"_s);
    extensionInstallsOf(f.state)->cancelStoreInstall();
    QVERIFY(!extensionInstallsOf(f.state)->storeProgressShown());
    // The installer is not stopped by the cancel and still reports its failure. The page must drop
    // that late answer, so the count of failures stays at 1.
    store->result.complete(ExtensionInstallError::failed(u"ext_err_network"_s));
    QCOMPARE(failed.size(), 1);
    // The success, the failure and the cancelled one. A third call also shows that the failure
    // released the id.
    QCOMPARE(store->calls, 3);
}

// Extensions that work by blocking requests are refused before an installer runs, so nothing is
// downloaded or marked as running.
void ExtInstallPromptsTest::unsupportedByIdOrName()
{
    Fixture f;
    auto store = std::make_shared<StoreInstall>();
    useStoreInstaller(f, store);
    QSignalSpy unsupported(f.state.get(), &PlatformBrowserPageState::storeExtensionUnsupported);
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(u"cjpalhdlnbpafiamejdnhcphjbkeiagm"_s, {});
    // The id is an ordinary one here, so the name alone must be recognised, whatever its capitals.
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(kStoreId, u"aDBLOCK pLUS"_s);
    // Asking again gets the refusal again; it is not held back as already shown.
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(u"cjpalhdlnbpafiamejdnhcphjbkeiagm"_s, {});
    QCOMPARE(unsupported.size(), 3);
    QVERIFY(unsupported.at(0).at(1).toString().startsWith(u"uBlock Origin works by blocking network requests"_s));
    // The message uses the known spelling of the name, not the one that was sent.
    QVERIFY(unsupported.at(1).at(1).toString().startsWith(u"Adblock Plus works"_s));
    QCOMPARE(store->calls, 0);
    QVERIFY(extensionInstallsOf(f.state)->storeInstallsInFlight().isEmpty());
}

void ExtInstallPromptsTest::unsupportedAndUnnamedReadTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    // The start of the message is enough; the rest may change without touching these rows.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("script");
    QTest::addRow("German") << u"de"_s << u"Erweiterung nicht unterstützt"_s
                            << u"uBlock Origin blockiert Netzwerkanfragen auf Browserebene"_s << u"Benutzerskript"_s;
    QTest::addRow("French") << u"fr"_s << u"Extension non prise en charge"_s
                            << u"uBlock Origin fonctionne en bloquant les requêtes réseau"_s << u"Script utilisateur"_s;
}

// The refusal of an extension that blocks requests, and the name of a script whose address gives none, are
// in the interface language, with the extension's name filled in.
void ExtInstallPromptsTest::unsupportedAndUnnamedReadTheInterfaceLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, script);
    // Set before the page is built and put back by the guard below, since the language is shared
    // by the whole process.
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    Fixture f;
    auto store = std::make_shared<StoreInstall>();
    useStoreInstaller(f, store);
    QSignalSpy unsupported(f.state.get(), &PlatformBrowserPageState::storeExtensionUnsupported);
    extensionInstallsOf(f.state)->handleChromeExtensionInstall(u"cjpalhdlnbpafiamejdnhcphjbkeiagm"_s, {});
    QCOMPARE(unsupported.size(), 1);
    QCOMPARE(unsupported.at(0).at(0).toString(), title);
    const QString message = unsupported.at(0).at(1).toString();
    QVERIFY2(message.startsWith(body), qPrintable(message));
    // A leftover {name} would mean that the extension's name was not filled in, and WebView is a
    // word the user should not meet.
    QVERIFY2(!message.contains(u"{name}"_s) && !message.contains(u"WebView"_s), qPrintable(message));
    QCOMPARE(store->calls, 0);
    // The address has nothing in front of .user.js, so the general word is used, here in the
    // language of the row.
    QCOMPARE(PageExtensionInstalls::userScriptDisplayName(u"https://g.test/s/.user.js"_s), script);
}

QTEST_GUILESS_MAIN(ExtInstallPromptsTest)
#include "extinstallpromptstest.moc"
