/*
 * Runs the chain that keeps private tabs across runs: a browser page reports them to a
 * LockedPrivateTabs list, the list writes them as one entry in a fake secure store, and a
 * LockedFolderController shows and reopens them behind a PIN. Rig wires these parts together over
 * a scratch folder, so a test can replace the page or build a second list over the same store to
 * act out a restart. Writes land later through the event loop, so the tests poll with QTRY macros
 * for an expected entry and pump events before checking that nothing was written. The last test
 * swaps in OneKeptTab to check the per-engine wiring from QML.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "storage/lockedfoldercontroller.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "uikit/qmltables.h"
#include "webview/fakewebviewcontroller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using browser::LockedPrivateTabs;
using browser::PlatformBrowserPageState;
using storage::LockedFolderController;
using testsupport::awaitTask;

namespace {

const QString kKey = QString(LockedPrivateTabs::kKey);

// A browser page over fake views, the locked folder over a fake secure store, and the private
// tabs kept between them, following the safety centre's switch.
struct Rig {
    // Members are built from the top down and later ones hold references to earlier ones, so their
    // order matters. The page comes last because newPage() needs library, tabs and filters ready;
    // it is therefore also destroyed first.
    QString root = testsupport::makeScratchDir(QStringLiteral("lockedtabs"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    platform::PinGate gate{prefs, secrets};
    storage::StorageService storage{paths, prefs};
    storage::PrivateVaultStore vault{paths, prefs, secrets, gate, storage};
    browser::BrowsingLibrary library{prefs};
    bool lockOn = false;
    // The callback captures this and reads lockOn afresh on each call, so a Rig must stay where it
    // was built: a moved or copied one would leave the callback looking at the old object.
    LockedPrivateTabs tabs{secrets, [this] { return lockOn; }};
    corvane::testsupport::PageFilters filters;
    std::unique_ptr<PlatformBrowserPageState> page = newPage();

    // The browser's kept tabs, handed to the pages and the locked folder as the composition root
    // does; a reopened tab goes to the page of the moment.
    storage::LockedFolderNeighbours neighbours()
    {
        // The callback looks up page when it is called, not when it is made, so a controller built
        // before rig.page is replaced still opens its tab in the new page. The rig must outlive
        // whoever holds the result.
        return {.privateTabs = tabs, .openPrivateTab = [this](const QString &url) { page->pageTabs()->addNewTab(url, true); }};
    }

    std::unique_ptr<PlatformBrowserPageState> newPage()
    {
        return newPageKeepingIn(tabs);
    }
    // Takes the list as a parameter so that a test can run a second page against another list. The
    // page shares this rig's library and filters, so it must not outlive the rig, nor the list it
    // was handed.
    std::unique_ptr<PlatformBrowserPageState> newPageKeepingIn(LockedPrivateTabs &kept)
    {
        browser::PageNeighbours pageNeighbours = corvane::testsupport::quietPageNeighbours(kept, filters);
        return std::make_unique<corvane::testsupport::TestBrowserPage>(
            &library, [](browser::BrowserTab *tab) { return new webview::FakeWebViewController(tab->id()); },
            std::move(pageNeighbours));
    }
    // The switch as the safety centre flips it: the record, then the kept tabs hear of it.
    void setLock(bool on)
    {
        // Set before enabledChanged(), so that the callback already gives the new answer if the
        // list asks during that call. The BrowserPrefs instance is shared by the whole process and
        // keeps its value after the rig is gone, which is why tests that open tabs call setLock
        // first, even for off.
        lockOn = on;
        settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::LockIncognitoTabs, on);
        tabs.enabledChanged();
    }
    // Decodes the raw entry in the secure store instead of asking tabs, so a comparison shows what
    // was really written and not just what the list holds in memory.
    QStringList storedUrls() const
    {
        QStringList urls;
        for (const auto &tab : LockedPrivateTabs::decode(secrets.entries().value(kKey)))
            urls.append(tab.url);
        return urls;
    }
    static QStringList urlsOf(const QVariantList &rows)
    {
        QStringList urls;
        // A row without a "url" still adds an empty string, so a malformed row makes a comparison
        // fail instead of vanishing from it.
        for (const QVariant &row : rows)
            urls.append(row.toMap().value(QStringLiteral("url")).toString());
        return urls;
    }
};

// One kept private tab, taken off when it is reopened.
class OneKeptTab final : public storage::KeptPrivateTabs {
public:
    explicit OneKeptTab(QString url)
        : m_url(std::move(url))
    {
    }
    QCoro::Task<platform::Status> load() override { co_return platform::Status(); }
    QList<Tab> tabs() const override { return m_taken ? QList<Tab>{} : QList<Tab>{{m_url, QStringLiteral("kept")}}; }
    std::optional<Tab> takeForReopen(const QString &url) override
    {
        // The tab can be taken once. A second request, or one for another address, gets nullopt
        // and changes nothing; after a successful take tabs() is empty.
        if (m_taken || url != m_url)
            return std::nullopt;
        m_taken = true;
        return Tab{m_url, QStringLiteral("kept")};
    }

private:
    QString m_url;
    bool m_taken = false;
};

} // namespace

// Qt Test runs each private slot as a test, feeds entryShape with the rows of entryShape_data, and
// calls initTestCase once before them. Test mode points QStandardPaths at separate test locations,
// away from the user's own files.
class LockedPrivateTabsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void entryShape_data();
    void entryShape();
    void openPrivateTabsListAfterThePinAndReopen();
    void nothingIsStoredWhileOff();
    void anUnreadEntryIsNeverOverwritten();
    void viewReachesTheTabsOfItsEngine();
    void eachPageKeepsItsTabsInTheListItIsHanded();
};

void LockedPrivateTabsTest::entryShape_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("urls");
    QTest::addRow("two tabs") << R"([{"url":"https://a.test/","title":"A"},{"url":"https://b.test/","title":""}])"
                              << QStringList{QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/")};
    // Of the three elements, the object has no url and 7 is no object, so only b.test is left; a
    // bad element costs itself, not the whole list.
    QTest::addRow("entry without an address dropped") << R"([{"title":"A"},{"url":"https://b.test/"},7])"
                                                      << QStringList{QStringLiteral("https://b.test/")};
    QTest::addRow("not a list") << R"({"url":"https://a.test/"})" << QStringList{};
    QTest::addRow("not JSON") << "[{" << QStringList{};
}

void LockedPrivateTabsTest::entryShape()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, urls);
    QStringList decoded;
    const QList<LockedPrivateTabs::Tab> tabs = LockedPrivateTabs::decode(stored);
    for (const auto &tab : tabs)
        decoded.append(tab.url);
    QCOMPARE(decoded, urls);
    // Compares whole tabs, titles included, where the check above sees only addresses. It starts
    // from the decoded tabs because dropped elements could not come back from the stored text.
    QCOMPARE(LockedPrivateTabs::decode(LockedPrivateTabs::encode(tabs)), tabs);
}

void LockedPrivateTabsTest::openPrivateTabsListAfterThePinAndReopen()
{
    Rig rig;
    rig.setLock(true);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://a.test/"), true);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://b.test/"), true);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://ordinary.test/"), false);
    // The ordinary tab was opened last and must not appear; the private ones are stored in the
    // order they were opened.
    QTRY_COMPARE(rig.storedUrls(), (QStringList{QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/")}));

    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("2468"))).ok());
    LockedFolderController folder(rig.vault, rig.gate, rig.neighbours());
    awaitTask(folder.loadNow());
    QVERIFY(folder.privateTabs().isEmpty()); // nothing shows before the PIN
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("2468"))));
    QCOMPARE(Rig::urlsOf(folder.privateTabs()),
             (QStringList{QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/")}));

    // The page goes: its private tabs stay kept, and a later run finds them.
    rig.page->dispose();
    QTRY_COMPARE(rig.storedUrls().size(), 2);
    // A second list over the same store shares no memory with rig.tabs, so whatever it finds after
    // load() must have come from the stored entry.
    LockedPrivateTabs nextRun(rig.secrets, [] { return true; });
    QVERIFY(awaitTask(nextRun.load()).ok());
    QCOMPARE(nextRun.tabs().size(), 2);

    // Reopening asks for the PIN once more and opens a private tab in a new page.
    rig.page = rig.newPage();
    QSignalSpy refused(&folder, &LockedFolderController::privateTabRefused);
    // The folder is still unlocked here, yet a wrong PIN is refused: one signal, and no tab in the
    // new page.
    QVERIFY(!awaitTask(folder.reopen(QStringLiteral("https://b.test/"), QStringLiteral("1111"))));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(rig.page->tabs()->count(), 0);
    QVERIFY(awaitTask(folder.reopen(QStringLiteral("https://b.test/"), QStringLiteral("2468"))));
    QCOMPARE(rig.page->tabs()->count(), 1);
    QVERIFY(rig.page->tabs()->at(0)->isIncognito());
    QCOMPARE(rig.page->tabs()->at(0)->url(), QStringLiteral("https://b.test/"));
    // Open again, it is listed once; closing it leaves only the other kept tab.
    QCOMPARE(Rig::urlsOf(folder.privateTabs()),
             (QStringList{QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/")}));
    // Index 0 is b.test, the one tab open in the new page; a.test is kept but not open. Closing a
    // tab drops it from the entry, whereas dispose() above left both in place.
    rig.page->pageTabs()->closeTab(0);
    QTRY_COMPARE(rig.storedUrls(), QStringList{QStringLiteral("https://a.test/")});
    QCOMPARE(Rig::urlsOf(folder.privateTabs()), QStringList{QStringLiteral("https://a.test/")});
    folder.lock();
    QVERIFY(folder.privateTabs().isEmpty());
}

// Two browsers side by side (two lists, as two composition roots would make): a page reports its
// private tabs to the list it was handed and leaves them kept there when it goes, never in the other.
void LockedPrivateTabsTest::eachPageKeepsItsTabsInTheListItIsHanded()
{
    Rig rig;
    rig.setLock(true);
    platform::FakeSecureStore otherSecrets;
    // This list has its own store and a switch that is constantly on, so rig.setLock() has no say
    // over it.
    LockedPrivateTabs other{otherSecrets, [] { return true; }};
    std::unique_ptr<PlatformBrowserPageState> otherPage = rig.newPageKeepingIn(other);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://mine.test/"), true);
    otherPage->pageTabs()->addNewTab(QStringLiteral("https://theirs.test/"), true);
    QTRY_COMPARE(rig.storedUrls(), QStringList{QStringLiteral("https://mine.test/")});
    QTRY_VERIFY(otherSecrets.entries().value(kKey).contains(QStringLiteral("theirs.test")));
    // Checked only after both entries have arrived; earlier, an entry not yet written would pass
    // without proving anything.
    QVERIFY(!otherSecrets.entries().value(kKey).contains(QStringLiteral("mine.test")));
    otherPage->dispose();
    otherPage.reset();
    QCOMPARE(other.tabs().size(), 1);
    QCOMPARE(other.tabs().at(0).url, QStringLiteral("https://theirs.test/"));
    QCOMPARE(rig.tabs.tabs().size(), 1);
    QCOMPARE(rig.tabs.tabs().at(0).url, QStringLiteral("https://mine.test/"));
}

void LockedPrivateTabsTest::nothingIsStoredWhileOff()
{
    Rig rig;
    rig.setLock(false);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://a.test/"), true);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://b.test/"), true);
    rig.page->dispose();
    // Absence cannot be polled for, so pending events are run first to give a wrongly queued write
    // the chance to show up.
    QCoreApplication::processEvents();
    QVERIFY(!rig.secrets.entries().contains(kKey));
    QVERIFY(rig.tabs.tabs().isEmpty());

    // Switched on while tabs are open, they are kept from then on; off again removes the entry.
    rig.page = rig.newPage();
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://c.test/"), true);
    // c.test was opened while the switch was off, so it reaches the store only if switching on
    // also picks up tabs that are already open.
    rig.setLock(true);
    QTRY_COMPARE(rig.storedUrls(), QStringList{QStringLiteral("https://c.test/")});
    rig.setLock(false);
    // Looks for the key itself, since an entry holding an empty list would also give no addresses.
    QTRY_VERIFY(!rig.secrets.entries().contains(kKey));
    QVERIFY(rig.tabs.tabs().isEmpty());
}

void LockedPrivateTabsTest::anUnreadEntryIsNeverOverwritten()
{
    Rig rig;
    // Seeded while the store still works, as an earlier run would have left it.
    QVERIFY(awaitTask(rig.secrets.write(kKey, LockedPrivateTabs::encode({{QStringLiteral("https://kept.test/"), QStringLiteral("K")}})))
                .ok());
    rig.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, QStringLiteral("locked keychain")});
    rig.setLock(true);
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://new.test/"), true);
    // Waits until a read has been tried, so the failure has really been met; the events run next
    // let a mistaken overwrite land before the entry is examined.
    QTRY_VERIFY(rig.secrets.reads() > 0);
    QCoreApplication::processEvents();
    rig.secrets.setFailure(std::nullopt);
    QCOMPARE(rig.storedUrls(), QStringList{QStringLiteral("https://kept.test/")});
    // Once the keychain answers, the next change writes both.
    rig.page->pageTabs()->addNewTab(QStringLiteral("https://more.test/"), true);
    // The kept tab comes first, then the two of this run in opening order. new.test, opened during
    // the failure, was held back and not lost.
    QTRY_COMPARE(rig.storedUrls(), (QStringList{QStringLiteral("https://kept.test/"), QStringLiteral("https://new.test/"),
                                                QStringLiteral("https://more.test/")}));
}

// The locked folder that QML makes lists and reopens the kept tabs of the table its own engine was
// given: two engines, two tables, and each folder reaches only its own.
void LockedPrivateTabsTest::viewReachesTheTabsOfItsEngine()
{
    Rig rig;
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("2468"))).ok());
    // The tables, like the list of reopened tabs, are declared before the engines and so outlive
    // them; the engines are handed references to them.
    OneKeptTab firstTabs(QStringLiteral("https://first.test/"));
    OneKeptTab otherTabs(QStringLiteral("https://other.test/"));
    QStringList reopened;
    QQmlEngine first;
    QQmlEngine other;
    const auto attach = [&reopened, &rig](QQmlEngine &engine, storage::KeptPrivateTabs &tabs, const QString &name) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        storage::attachStores(engine, {.storage = rig.storage, .vault = rig.vault});
        // name is captured by value because the argument is gone once attach returns, long before
        // a tab is reopened; reopened is captured by reference so both engines append to one list.
        uikit::attachTable(engine, storage::LockedFolderNeighbours{.privateTabs = tabs, .openPrivateTab = [&reopened, name](const QString &url) {
                                                                       reopened << name + u' ' + url;
                                                                   }});
    };
    attach(first, firstTabs, QStringLiteral("first"));
    attach(other, otherTabs, QStringLiteral("other"));
    for (QQmlEngine *engine : {&first, &other}) {
        QQmlComponent component(engine);
        component.setData("import Corvane.Storage\nLockedFolderController {}\n", QUrl(QStringLiteral("qrc:/lockedtabs/Folder.qml")));
        // create() hands ownership to the caller and gives null when the QML does not load, in
        // which case the next check prints the component's errors. The object is declared after
        // its component and so destroyed before it.
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *folder = qobject_cast<LockedFolderController *>(made.get());
        QVERIFY(folder);
        awaitTask(folder->loadNow());
        QVERIFY(awaitTask(folder->unlockWith(QStringLiteral("2468"))));
        const QString url = engine == &first ? QStringLiteral("https://first.test/") : QStringLiteral("https://other.test/");
        QCOMPARE(Rig::urlsOf(folder->privateTabs()), QStringList{url});
        QVERIFY(awaitTask(folder->reopen(url, QStringLiteral("2468"))));
    }
    QCOMPARE(reopened, (QStringList{QStringLiteral("first https://first.test/"), QStringLiteral("other https://other.test/")}));
}

QTEST_GUILESS_MAIN(LockedPrivateTabsTest)
#include "lockedprivatetabstest.moc"
