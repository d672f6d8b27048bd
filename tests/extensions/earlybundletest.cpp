// The extension early bundle over fake views: registered once per tab until invalidated, then the
// new text at the next page start; its two worlds; the rule block only when there are rules; a
// view that refuses the registration is tried again.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using webview::FakeWebViewController;
using webview::ScriptWorld;

namespace {

// One imported extension entry with a single network rule. The "/blocked/" filter is the text
// twoWorlds looks for in the page-world script, so the two have to change together.
UserScript ruleEntry()
{
    UserScript e{.id = u"crx_aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb_cs0"_s, .name = u"Rules"_s};
    e.sourceType = u"crx"_s;
    e.dnrRules = {QJsonDocument::fromJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/blocked/"}})")
                      .object()};
    return e;
}

// The page and the inputs its callbacks read. refuseNew is read when a view is created and so
// affects later tabs, while emulated is read when the bundle is built and so takes effect after an
// invalidation.
struct Fixture {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::Paths paths{testsupport::makeScratchDir(QStringLiteral("earlybundle"))};
    BrowsingLibrary library{prefs};
    QList<UserScript> emulated;
    bool refuseNew = false;
    std::unique_ptr<PlatformBrowserPageState> state;

    Fixture()
    {
        // The process-wide instances are set before the page exists, so lookups made while it is
        // being built find this fixture's objects.
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        state = std::make_unique<corvane::testsupport::TestBrowserPage>(&library, [this](BrowserTab *tab) {
            auto *view = new FakeWebViewController(tab->id());
            view->refuseDocumentScripts = refuseNew;
            return view;
        });
        // The callback captures this and returns the list as it stands at the call, so a test can
        // change emulated after the page is made.
        extensionRuntimeOf(state)->setEmulatedNetworkRuleScripts([this] { return emulated; });
    }
    ~Fixture()
    {
        // The page goes first, while the paths instance and the members its callbacks read are
        // still there.
        state.reset();
        platform::Paths::setInstance(nullptr);
    }
    // Opens a tab without finishing a load, which lets a test look at what was registered before
    // the first document.
    FakeWebViewController *open()
    {
        BrowserTab *tab = state->pageTabs()->addNewTab(u"https://site.test/"_s);
        return qobject_cast<FakeWebViewController *>(tab->controller());
    }
    // The worlds of the bundle's registrations in the view.
    QStringList worlds(const FakeWebViewController *view) const
    {
        QStringList out;
        for (const QString &id : extensionRuntimeOf(state)->earlyBundle().scriptIds().value(view->tabId())) {
            // An id the bundle still lists but the view has dropped is left out, so the result
            // shows what is really registered. The order is that of the bundle's id list.
            if (view->documentScripts.contains(id))
                out.append(view->documentScriptWorlds.value(id) == ScriptWorld::Application ? u"application"_s : u"main"_s);
        }
        return out;
    }
};

} // namespace

class EarlyBundleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void oncePerTabUntilInvalidated();
    void twoWorlds();
    void refusedRegistrationIsRetried();
};

void EarlyBundleTest::oncePerTabUntilInvalidated()
{
    Fixture f;
    FakeWebViewController *view = f.open();
    // Registered at set-up, before the first document.
    QCOMPARE(f.worlds(view), QStringList{u"application"_s});
    const QStringList first = extensionRuntimeOf(f.state)->earlyBundle().scriptIds().value(view->tabId());
    const QString text = view->documentScripts.value(first.value(0));
    QVERIFY(text.contains(u"CorvaneExtBridge"_s));
    // Two page starts with a finished load between them. The same ids and the same text afterwards
    // show that nothing was registered anew.
    view->reload();
    view->finishLoad(QUrl(u"https://site.test/"_s));
    view->reload();
    QCOMPARE(extensionRuntimeOf(f.state)->earlyBundle().scriptIds().value(view->tabId()), first);
    QCOMPARE(view->documentScripts.value(first.value(0)), text);
    // New rules: the next page start replaces the registration with the new text.
    f.emulated = {ruleEntry()};
    extensionRuntimeOf(f.state)->invalidateExtensionEarlyBundle();
    // Invalidating just marks the bundle. The old script stays in the view until the reload below,
    // so the tab is not left without one in between.
    QVERIFY(extensionRuntimeOf(f.state)->earlyBundle().stale());
    QVERIFY(view->documentScripts.contains(first.value(0)));
    view->reload();
    QCOMPARE(f.worlds(view), (QStringList{u"application"_s, u"main"_s}));
    QVERIFY(!view->documentScripts.contains(first.value(0)));
    // Closing the tab drops what it held.
    const QString id = f.state->activeTab()->id();
    // The id was copied beforehand because the tab cannot be asked for it once it is closed.
    f.state->pageTabs()->closeTab(0);
    QVERIFY(!extensionRuntimeOf(f.state)->earlyBundle().tabs().contains(id));
    QVERIFY(!extensionRuntimeOf(f.state)->earlyBundle().scriptIds().contains(id));
}

void EarlyBundleTest::twoWorlds()
{
    Fixture f;
    f.emulated = {ruleEntry()};
    // No tab is needed to build. The rules are set before this first build, because its result is
    // kept.
    const ExtensionEarlyBundle::Scripts bundle = extensionRuntimeOf(f.state)->earlyBundle().build();
    // The application world gets the channels' users, the page's world only the rules.
    QVERIFY(bundle.isolated.contains(u"CorvaneExtBridge"_s));
    QVERIFY(!bundle.isolated.contains(u"__cvDnrV1"_s));
    QVERIFY(bundle.main.contains(u"__cvDnrV1"_s));
    QVERIFY(!bundle.main.contains(u"CorvaneExtBridge"_s));
    QVERIFY(bundle.main.contains(u"/blocked/"_s));
    QVERIFY(bundle.main.contains(u"var allow=[]"_s));
    // Built once and shared until invalidated.
    f.emulated.clear();
    // The rules are already gone here, yet the text is the same, which shows the kept result.
    // After the invalidation the main script is empty, as there is no rule left to put in it.
    QCOMPARE(extensionRuntimeOf(f.state)->earlyBundle().build().main, bundle.main);
    extensionRuntimeOf(f.state)->invalidateExtensionEarlyBundle();
    QCOMPARE(extensionRuntimeOf(f.state)->earlyBundle().build().main, QString());
}

void EarlyBundleTest::refusedRegistrationIsRetried()
{
    Fixture f;
    // This has to come before the tab is opened, since the factory copies the flag into the view
    // as it creates it.
    f.refuseNew = true;
    // Refused at set-up.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\\[ExtEarly\\] native install failed: .*"_s));
    BrowserTab *tab = f.state->pageTabs()->addNewTab(u"https://site.test/"_s, false);
    auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
    QVERIFY(!extensionRuntimeOf(f.state)->earlyBundle().tabs().contains(tab->id()));
    // An expected message that does not arrive fails the test, so this second one proves that the
    // reload tried again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\\[ExtEarly\\] native install failed: .*"_s));
    view->reload();
    QVERIFY(!extensionRuntimeOf(f.state)->earlyBundle().tabs().contains(tab->id()));
    QVERIFY(extensionRuntimeOf(f.state)->earlyBundle().stale());
    // Changed on the view itself, because the fixture's flag affects views created later and not
    // this one.
    view->refuseDocumentScripts = false;
    view->reload();
    QVERIFY(extensionRuntimeOf(f.state)->earlyBundle().tabs().contains(tab->id()));
    QCOMPARE(f.worlds(view), QStringList{u"application"_s});
}

// A core application is enough, as the views are fakes and nothing is drawn.
QTEST_GUILESS_MAIN(EarlyBundleTest)
#include "earlybundletest.moc"
