// Native engine extensions on a fake engine that hosts them, and on one that does not: staging
// (what is copied, when it is copied again), reuse of the remembered engine id, the store's events
// kept in step, the blank-page recovery, and the emulation carrying on after "not_supported".
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::FakeWebViewController;
using testsupport::writeFile;

namespace {

// Each test builds a Fixture, which writes one small extension to disk and loads its entry into
// the script store, and then one or more Pages, each a browser page whose tabs are fake views.
// Page::ensure hands the entry to the engine behind those views, and the test reads back the id it
// got, the calls the view recorded, the preferences and the staged folder. Preferences and files
// belong to the Fixture and outlive a Page, so a second Page on the same Fixture plays a later
// run. Page's engine settings must be set before tab().
const QString kExt = QString(32, u'a');


// Compares by entry id, so a changed copy of the entry still counts as the same script.
bool emulates(const PlatformBrowserPageState &state, const UserScript &entry)
{
    const QList<UserScript> emulated = extensionRuntimeOf(state)->emulatedNetworkRuleScripts();
    return std::any_of(emulated.cbegin(), emulated.cend(), [&entry](const UserScript &e) { return e.id == entry.id; });
}

// The view factory captures this Page by address, so a Page must stay where it was built. The
// library is declared before the state that points to it, so the state is destroyed first.
struct Page {
    BrowsingLibrary library;
    std::unique_ptr<PlatformBrowserPageState> state;
    // Copied into a view when the view is made; a change made after tab() does not reach the view
    // already open. The fields are the engine's id, the name and whether it is enabled.
    QList<webview::IWebViewController::EngineExtension> engine; // what a new view's engine lists
    bool hosts = true;
    bool silent = false; // an engine that never answers

    Page(platform::PrefsStore &prefs, filtering::UserScriptService &scripts)
        : library(prefs)
    {
        state = std::make_unique<corvane::testsupport::TestBrowserPage>(
            &library, [this](BrowserTab *tab) {
                auto *view = new FakeWebViewController(tab->id());
                view->engineHostsExtensions = hosts;
                view->engineSilent = silent;
                view->engineExtensions = engine;
                return view;
            },
            scripts);
    }
    FakeWebViewController *tab(const QString &url = u"https://site.test/"_s)
    {
        return qobject_cast<FakeWebViewController *>(state->pageTabs()->addNewTab(url)->controller());
    }
    // Blocks until the hand-over is done, so it suits only answers that do not wait for the
    // virtual clock. The view is the one the runtime picks itself, which is why the tests open a
    // tab first.
    std::optional<QString> ensure(const UserScript &entry)
    {
        return testsupport::awaitTask(extensionRuntimeOf(state)->nativeExtensions().ensureWindowsNativeExtension(entry, extensionRuntimeOf(state)->nativeExtensions().windowsNativeExtensionController()));
    }
};

struct Fixture : testsupport::RuntimeServices {
    UserScript entry;

    Fixture()
        : RuntimeServices(QStringLiteral("nativeextensions"))
    {
        // The folder bears the bare extension id, while the entry's id wraps it as crx_<id>_cs0;
        // preferences, staging and nativeExtensionIds() are looked up by the bare one.
        const QString folder = paths.extensionsDir() + u'/' + kExt;
        writeFile(folder + u"/manifest.json"_s, R"({"name": "N", "version": "1.0", "background": {"page": "bg.html"}})");
        writeFile(folder + u"/bg.html"_s, "<html></html>");
        writeFile(folder + u"/js/app.js"_s, "1;");
        writeFile(folder + u"/_locales/en/messages.json"_s, "{}");
        // This file and the wrapper page below exist only to be left out of the staged copy;
        // stagingAndReuse checks that neither arrives there.
        writeFile(folder + u"/_metadata/verified_contents.json"_s, "{}");
        writeFile(folder + u"/__corvane_wrapper_popup.html"_s, "<html></html>");
        entry = UserScript{.id = u"crx_%1_cs0"_s.arg(kExt), .name = u"N"_s, .content = u"1;"_s};
        entry.sourceType = u"crx"_s;
        entry.extensionDir = folder;
        // The store is a JSON array, here of one entry. It has to be in the preferences before
        // load() reads them, or the store events would have no entry to act on.
        prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(entry.toJson()) + u']');
        scripts.load();
    }
    QString package() const { return NativeEngineExtensions::nativeStagingRoot() + u'/' + kExt + u"/package"_s; }
};

} // namespace

class NativeExtensionsTest : public QObject {
    Q_OBJECT
private slots:
    // Points the standard paths at test locations, before the first Fixture is built, so that a
    // run leaves the user's own data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void stagingAndReuse();
    void disabledEntryIsDisabledInTheEngine();
    void storeEventsKeepTheEngineInStep();
    void blankRootPageReloadsTwice();
    void unsupportedEngineOnceThenEmulation();
    void silentEngineOnceThenEmulation();
};

// Four runs over one Fixture: a first hand-over, an unchanged manifest, a newer manifest, and an
// engine that has lost the extension. Each block's Page is gone before the next starts, so only
// preferences and files carry over.
void NativeExtensionsTest::stagingAndReuse()
{
    Fixture f;
    QString marker;
    {
        Page page(f.prefs, f.scripts);
        FakeWebViewController *view = page.tab();
        QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
        QCOMPARE(view->addedEngineFolders, QStringList{f.package()});
        QVERIFY(QFileInfo(f.package() + u"/js/app.js"_s).isFile());
        QVERIFY(QFileInfo(f.package() + u"/_locales/en/messages.json"_s).isFile());
        QVERIFY(!QFileInfo::exists(f.package() + u"/_metadata"_s));
        QVERIFY(!QFileInfo::exists(f.package() + u"/__corvane_wrapper_popup.html"_s));
        QCOMPARE(f.prefs.getString(u"corvane_windows_native_extension_"_s + kExt), u"native1"_s);
        QVERIFY(f.scripts.nativeExtensionIds().contains(kExt));
        // Both parts must match: the extension scheme and an id the engine gave out. The next two
        // lines change one part each.
        QVERIFY(extensionRuntimeOf(page.state)->nativeExtensions().isWindowsNativeExtensionUrl(QUrl(u"chrome-extension://native1/popup.html"_s)));
        QVERIFY(!extensionRuntimeOf(page.state)->nativeExtensions().isWindowsNativeExtensionUrl(QUrl(u"chrome-extension://native2/popup.html"_s)));
        QVERIFY(!extensionRuntimeOf(page.state)->nativeExtensions().isWindowsNativeExtensionUrl(QUrl(u"https://native1/popup.html"_s)));
        // Known now: no second hand-over.
        QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
        QCOMPARE(view->addedEngineFolders.size(), 1);
        // The emulation leaves its request rules out.
        QVERIFY(!emulates(*page.state, f.entry));
    }
    // A later run with the manifest unchanged reuses the engine's copy without copying anything.
    marker = f.package() + u"/marker"_s;
    // Not part of the extension, so it survives only as long as the staged folder is not made
    // afresh.
    writeFile(marker, "x");
    {
        Page page(f.prefs, f.scripts);
        page.engine = {{u"native1"_s, u"N"_s, true}};
        FakeWebViewController *view = page.tab();
        QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
        QVERIFY(view->addedEngineFolders.isEmpty());
        QVERIFY(QFileInfo::exists(marker));
    }
    // A touched manifest: copied again and added again.
    QFile manifest(f.entry.extensionDir.value() + u"/manifest.json"_s);
    QVERIFY(manifest.open(QIODevice::ReadWrite));
    // Only the time changes, not the content. A full minute ahead keeps it apart from the old time
    // even where the file system stores times coarsely.
    QVERIFY(manifest.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    manifest.close();
    {
        Page page(f.prefs, f.scripts);
        page.engine = {{u"native1"_s, u"N"_s, true}};
        FakeWebViewController *view = page.tab();
        // The engine already lists native1, so a new id shows that the package was really added
        // and the old id not just returned.
        QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native2"_s));
        QCOMPARE(view->addedEngineFolders.size(), 1);
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(QFileInfo(f.package() + u"/js/app.js"_s).isFile());
    }
    // A remembered id the engine no longer has: added anew.
    {
        Page page(f.prefs, f.scripts);
        FakeWebViewController *view = page.tab();
        // This engine lists nothing, so the native2 answered in the block before cannot be reused.
        QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
        QCOMPARE(view->addedEngineFolders.size(), 1);
    }
}

void NativeExtensionsTest::disabledEntryIsDisabledInTheEngine()
{
    Fixture f;
    UserScript off = f.entry;
    // Only this copy is off; the stored entry stays enabled. The state the engine gets therefore
    // comes from the entry handed over, not from the store.
    off.enabled = false;
    Page page(f.prefs, f.scripts);
    FakeWebViewController *view = page.tab();
    QCOMPARE(page.ensure(off), std::optional<QString>(u"native1"_s));
    QVERIFY(view->engineCalls.contains(u"disable:native1"_s));
    // Reused while the engine has it disabled: enabled for an enabled entry.
    Page later(f.prefs, f.scripts);
    // The id matches the one remembered through the first Page, but the engine has it switched
    // off, so reuse must also bring the enabled state in line.
    later.engine = {{u"native1"_s, u"N"_s, false}};
    FakeWebViewController *second = later.tab();
    QCOMPARE(later.ensure(f.entry), std::optional<QString>(u"native1"_s));
    QVERIFY(second->engineCalls.contains(u"enable:native1"_s));
    // A user script, and an extension without a manifest, are never handed over.
    UserScript script{.id = u"us"_s, .name = u"us"_s, .content = u"1;"_s};
    QCOMPARE(later.ensure(script), std::nullopt);
    UserScript bare = f.entry;
    // A crx entry in every other respect; only the folder, which was never written, keeps it from
    // being handed over.
    bare.extensionDir = f.paths.extensionsDir() + u"/nothing"_s;
    QCOMPARE(later.ensure(bare), std::nullopt);
}

void NativeExtensionsTest::storeEventsKeepTheEngineInStep()
{
    Fixture f;
    Page page(f.prefs, f.scripts);
    FakeWebViewController *view = page.tab();
    QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
    f.scripts.setEnabled(f.entry.id, false);
    // The engine is told some time after the store's event, so the test polls instead of checking
    // once.
    QTRY_VERIFY(view->engineCalls.contains(u"disable:native1"_s));
    f.scripts.setEnabled(f.entry.id, true);
    QTRY_VERIFY(view->engineCalls.contains(u"enable:native1"_s));
    // Switching off and on goes by the known id and adds no package a second time.
    QCOMPARE(view->addedEngineFolders.size(), 1);
    f.scripts.remove(f.entry.id);
    QTRY_VERIFY(view->engineCalls.contains(u"remove:native1"_s));
    QVERIFY(!extensionRuntimeOf(page.state)->nativeExtensions().windowsNativeExtensionIds().contains(kExt));
    QVERIFY(!f.scripts.nativeExtensionIds().contains(kExt));
    QVERIFY(!f.prefs.contains(u"corvane_windows_native_extension_"_s + kExt));
    // The folder for the id goes as a whole, not just its package folder. The source record lies
    // beside that folder, so deleting the folder alone would leave it behind.
    QVERIFY(!QFileInfo::exists(NativeEngineExtensions::nativeStagingRoot() + u'/' + kExt));
    QVERIFY(!QFileInfo::exists(NativeEngineExtensions::nativeStagingRoot() + u'/' + kExt + u".source.json"_s));
}

void NativeExtensionsTest::blankRootPageReloadsTwice()
{
    Fixture f;
    Page page(f.prefs, f.scripts);
    page.tab();
    // The hand-over comes first because the address below counts as a native extension page only
    // once native1 is known.
    QCOMPARE(page.ensure(f.entry), std::optional<QString>(u"native1"_s));
    const QUrl native(u"chrome-extension://native1/options.html"_s);
    FakeWebViewController *view = page.tab(native.toString());
    // The probe finds an empty "root" mount every time.
    view->scriptAnswer = [](const QString &) -> std::optional<QString> { return u"true"_s; };
    view->finishLoad(native);
    f.clock.advance(1799);
    QCOMPARE(view->reloads, 0);
    // The first reload falls exactly 1800 ms after the load finished: none at 1799, one a
    // millisecond later.
    f.clock.advance(1);
    QCOMPARE(view->reloads, 1);
    f.clock.advance(2599);
    QCOMPARE(view->reloads, 1);
    // The second follows 2600 ms after the first, at 4400 ms in all.
    f.clock.advance(1);
    QCOMPARE(view->reloads, 2);
    // The probe would still report a blank page, so it is the limit of two that ends the reloads;
    // without it a page that stays blank would reload for ever.
    f.clock.advance(10000);
    QCOMPARE(view->reloads, 2);
    // A page the user has left is not reloaded.
    FakeWebViewController *left = page.tab(native.toString());
    left->finishLoad(native);
    left->finishLoad(QUrl(u"https://elsewhere.test/"_s));
    f.clock.advance(5000);
    QCOMPARE(left->reloads, 0);
}

void NativeExtensionsTest::unsupportedEngineOnceThenEmulation()
{
    Fixture f;
    Page page(f.prefs, f.scripts);
    // Set before tab(), since the view takes the value over when it is made.
    page.hosts = false;
    FakeWebViewController *view = page.tab();
    QCOMPARE(page.ensure(f.entry), std::nullopt);
    QCOMPARE(page.ensure(f.entry), std::nullopt);
    // Two hand-overs, one question: the first refusal is remembered and the second call returns
    // without asking.
    QCOMPARE(view->engineCalls, QStringList{u"list"_s});
    QVERIFY(extensionRuntimeOf(page.state)->nativeExtensions().windowsNativeExtensionsUnsupported());
    QVERIFY(!f.scripts.nativeExtensionIds().contains(kExt));
    // Nothing was staged for an engine that hosts nothing, and the background runs emulated.
    QVERIFY(!QFileInfo::exists(f.package()));
    QVERIFY(emulates(*page.state, f.entry));
    // The start-up pass after the first page's load check runs out (32 × 250 ms).
    f.clock.advance(ExtensionBackgrounds::visualReadyChecks * ExtensionBackgrounds::visualReadyCheckMs + 1000);
    QVERIFY(extensionRuntimeOf(page.state)->backgrounds().backgroundControllerFor(kExt));
    QCOMPARE(view->engineCalls, QStringList{u"list"_s});
}

// An engine that never answers whether it hosts extensions: the hand-over gives up after its wait,
// and the engine is asked nothing more, so no later popup or background waits on it again.
void NativeExtensionsTest::silentEngineOnceThenEmulation()
{
    Fixture f;
    Page page(f.prefs, f.scripts);
    page.silent = true;
    FakeWebViewController *view = page.tab();
    NativeEngineExtensions &native = extensionRuntimeOf(page.state)->nativeExtensions();
    // The outer optional tells whether the hand-over has finished, the inner one is its result. A
    // finished hand-over without an id is thus distinct from one still waiting.
    std::optional<std::optional<QString>> answer;
    // Not awaited through Page::ensure, because the wait ends only when the test moves the clock,
    // and a blocked test could not do that.
    auto asked = native.ensureWindowsNativeExtension(f.entry, view).then([&answer](std::optional<QString> id) { answer = id; });
    f.clock.advance(NativeEngineExtensions::nativeListWaitMs - 1);
    // One millisecond short of the limit nothing may be answered yet, which pins the wait to
    // nativeListWaitMs exactly.
    QVERIFY(!answer);
    f.clock.advance(1);
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::nullopt);
    QCOMPARE(view->engineCalls, QStringList{u"list"_s});
    QVERIFY(native.windowsNativeExtensionsUnsupported());
    // The next hand-over answers at once, without a question to the engine or a staged copy.
    QCOMPARE(page.ensure(f.entry), std::nullopt);
    // The clock was not moved for this second call, so its return also shows that it did not start
    // another wait.
    QCOMPARE(view->engineCalls, QStringList{u"list"_s});
    QVERIFY(!QFileInfo::exists(f.package()));
    QVERIFY(emulates(*page.state, f.entry));
}

// The views are fakes, so an event loop without a GUI is enough.
QTEST_GUILESS_MAIN(NativeExtensionsTest)
#include "nativeextensionstest.moc"
