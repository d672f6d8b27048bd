// The early bundle's owner on its own, over a table of what the runtime gives it and fake views:
// it registers only where the page lets it, once per tab until invalidated, a private tab's text
// from the private rules, and a closed tab's registrations leave its view.
#include "browser/browsertab.h"
#include "extensions/extensionearlybundle.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/runtimeservices.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using webview::FakeWebViewController;

namespace {

// An extension (its id of 32 letters c) whose rule blocks path.
UserScript ruleEntry(QChar c, const QString &path)
{
    // The id is the prefix, the letter repeated 32 times and the suffix, so u'p' and u'o' give two
    // different extensions and the private and the ordinary entry never share an id.
    UserScript e{.id = u"crx_%1_cs0"_s.arg(QString(32, c)), .name = u"Rules"_s};
    e.sourceType = u"crx"_s;
    // The path goes into the JSON text as it is, so it must hold no quote or backslash. Text that
    // does not parse would give an empty object here, and the entry would then carry a rule
    // without a filter.
    e.dnrRules = {QJsonDocument::fromJson(u"{\"id\":1,\"priority\":1,\"action\":{\"type\":\"block\"},"
                                          "\"condition\":{\"urlFilter\":\"%1\"}}"_s.arg(path)
                                              .toUtf8())
                      .object()};
    return e;
}

// The bundle's callbacks capture this and read mounted, verification and open when they are
// called, not when the fixture is built. A test can therefore change the answers afterwards, but
// the fixture must stay at its address, so it is never copied or moved.
struct Fixture {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::Paths paths{testsupport::makeScratchDir(QStringLiteral("extensionearlybundle"))};
    bool mounted = true;
    bool verification = false;
    QList<BrowserTab *> open;
    // Stands after the members its callbacks read, so those are constructed before it and
    // destroyed after it.
    ExtensionEarlyBundle bundle{{.mounted = [this] { return mounted; },
                                 .tabs = [this] { return open; },
                                 // Ordinary tabs block /ordinary/, private tabs /private/.
                                 .emulatedEntries =
                                     [](bool forPrivate) {
                                         // The two entries differ in both id and path, so a script
                                         // text shows by its path which kind of rules it was built
                                         // from.
                                         return QList<UserScript>{forPrivate ? ruleEntry(u'p', u"/private/"_s)
                                                                             : ruleEntry(u'o', u"/ordinary/"_s)};
                                     },
                                 .verificationPage = [this](const BrowserTab *, const QUrl &) { return verification; },
                                 .allowlistedHosts = [] { return QStringList(); },
                                 .isAllowlisted = [](const QString &) { return false; }}};

    Fixture()
    {
        // Both instances are process-wide. Each data row builds its own fixture, so a row starts
        // with its own prefs and scratch folder instead of what the row before left.
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
    }
    ~Fixture()
    {
        // The destructor body runs before any member is destroyed, so the tabs go while the
        // bundle, the paths and the prefs still exist.
        qDeleteAll(open);
        platform::Paths::setInstance(nullptr);
    }
    BrowserTab *tab(bool incognito = false)
    {
        BrowserTab *t = testsupport::tabWithFakeView(u"https://site.test/"_s, incognito);
        // From here on the bundle's tabs callback reports the tab, and the fixture's destructor
        // deletes it. The caller only borrows the pointer.
        open.append(t);
        return t;
    }
    // Null when the tab's controller is no fake view. The tests use the result unchecked, which
    // holds for tabs made by tab().
    static FakeWebViewController *view(BrowserTab *t) { return qobject_cast<FakeWebViewController *>(t->controller()); }
};

} // namespace

class ExtensionEarlyBundleTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode points the standard locations at separate test folders, so a run does not touch
    // the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void registersWhereThePageLetsIt_data();
    void registersWhereThePageLetsIt();
    void onceUntilInvalidatedAndGoneWithItsTab();
};

void ExtensionEarlyBundleTest::registersWhereThePageLetsIt_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("verification");
    QTest::addColumn<bool>("incognito");
    // The rule the page's world gets; empty: nothing registered.
    QTest::addColumn<QString>("rule");
    QTest::newRow("ordinary tab") << true << false << false << u"/ordinary/"_s;
    QTest::newRow("private tab") << true << false << true << u"/private/"_s;
    QTest::newRow("no page on screen") << false << false << false << QString();
    QTest::newRow("verification page") << true << true << false << QString();
}

void ExtensionEarlyBundleTest::registersWhereThePageLetsIt()
{
    QFETCH(bool, mounted);
    QFETCH(bool, verification);
    QFETCH(bool, incognito);
    QFETCH(QString, rule);
    Fixture f;
    f.mounted = mounted;
    f.verification = verification;
    BrowserTab *tab = f.tab(incognito);
    f.bundle.install(tab);
    FakeWebViewController *view = Fixture::view(tab);
    // An empty rule is the expectation that nothing was registered: the tab is not listed and its
    // view has no script. Otherwise there are two scripts, the bridge and the rules.
    QCOMPARE(f.bundle.tabs().contains(tab->id()), !rule.isEmpty());
    QCOMPARE(view->documentScripts.size(), rule.isEmpty() ? 0 : 2);
    // Without registrations the id list has no entries, and the at() calls below would run past
    // its end.
    if (rule.isEmpty())
        return;
    // The order of the ids matters: the first names the bridge script and the second the script
    // with the rules.
    const QStringList ids = f.bundle.scriptIds().value(tab->id());
    QCOMPARE(ids.size(), 2);
    QVERIFY(view->documentScripts.value(ids.at(0)).contains(u"CorvaneExtBridge"_s));
    QVERIFY(view->documentScripts.value(ids.at(1)).contains(rule));
    // The rule of the other kind must be absent too. In the private row this looks for /ordinary/,
    // so a script holding both sets would fail.
    QVERIFY(!view->documentScripts.value(ids.at(1)).contains(incognito ? u"/ordinary/"_s : u"/private/"_s));
}

void ExtensionEarlyBundleTest::onceUntilInvalidatedAndGoneWithItsTab()
{
    Fixture f;
    BrowserTab *tab = f.tab();
    FakeWebViewController *view = Fixture::view(tab);
    f.bundle.install(tab);
    // A copy, so it still holds the first ids after the bundle has replaced its own list.
    const QStringList first = f.bundle.scriptIds().value(tab->id());
    QVERIFY(!f.bundle.stale());
    f.bundle.install(tab);
    // The same ids and still two scripts mean the second install did nothing, rather than removing
    // and registering again.
    QCOMPARE(f.bundle.scriptIds().value(tab->id()), first);
    QCOMPARE(view->documentScripts.size(), 2);
    // Invalidated: the next install replaces the registrations, and leaves none of the old ones.
    f.bundle.invalidate();
    QVERIFY(f.bundle.stale());
    QVERIFY(!f.bundle.tabs().contains(tab->id()));
    f.bundle.install(tab);
    const QStringList second = f.bundle.scriptIds().value(tab->id());
    QCOMPARE(second.size(), 2);
    // The new ids must differ from the old ones, or the loop below could not tell a leftover from
    // a fresh registration.
    QVERIFY(second != first);
    // Two and not four: the old pair left the view when the new pair came.
    QCOMPARE(view->documentScripts.size(), 2);
    for (const QString &id : first)
        QVERIFY(!view->documentScripts.contains(id));
    // The tab closes: its view holds nothing of the bundle, and the owner nothing of the tab.
    f.bundle.forgetTab(tab);
    QVERIFY(view->documentScripts.isEmpty());
    QVERIFY(!f.bundle.tabs().contains(tab->id()));
    QVERIFY(!f.bundle.scriptIds().contains(tab->id()));
}

QTEST_GUILESS_MAIN(ExtensionEarlyBundleTest)
#include "extensionearlybundletest.moc"
