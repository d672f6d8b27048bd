/*
 * Checks the state behind the ad-block settings page and the QML page that shows it. init() builds
 * a fresh clock, paths, store, preferences and filter service for each test, and cleanup() takes
 * them down in reverse. Most state tests put an AdBlockSettingsPageState over that service, act
 * through the state and then read the result back from the service, the preferences or the state's
 * own lists. The last two tests create the real page in a QML engine and look its parts up by
 * object name.
 */
#include "support/awaittask.h"
#include "support/quiethttp.h"
#include "support/quickitems.h"
#include "support/testsupport.h"

#include "filtering/adblocksettingspagestate.h"
#include "filtering/adfilterservice.h"
#include "filtering/adfilterviews.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>


using namespace corvane;
using namespace corvane::filtering;
using testsupport::awaitTask;

// The ad-block settings page's state over its own filter service, and the page itself loading.
class AdBlockSettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    // Points QStandardPaths at Qt's test locations, so the run does not touch the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();
    void emptyAndCountedStats();
    void metadataLines_data();
    void metadataLines();
    void siteSwitchUnderAParentDomainEntry();
    void dialogsAndRules();
    void allowlistListsEntriesAsWritten_data();
    void allowlistListsEntriesAsWritten();
    void rowTitlesAndPresets();
    void pageLoads();
    void pageIsBuiltOfTheSettingsRows();

private:
    // Declared in the order they depend on each other: preferences and service are given raw
    // pointers to the members above them, so even implicit destruction, which runs from the bottom
    // up, ends the users first.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<settings::BrowserPrefs> m_prefs;
    std::unique_ptr<AdFilterService> m_service;
};

void AdBlockSettingsPageTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("adblockpage")));
    platform::Paths::setInstance(m_paths.get());
    m_store = std::make_unique<platform::PrefsStore>();
    // Marks the presets as already seeded, so initialize() adds none and a test can start from an
    // empty subscription list.
    m_store->setBool(AdFilterService::seededKey(), true);
    // No weekly update: nothing here may reach a list server.
    m_store->setInt(AdFilterService::lastAutoUpdateKey(), m_clock->now().toMSecsSinceEpoch());
    m_prefs = std::make_unique<settings::BrowserPrefs>(m_store.get());
    m_service = std::make_unique<AdFilterService>(testsupport::quietHttp(), m_store.get(), m_prefs.get());
}

void AdBlockSettingsPageTest::cleanup()
{
    // The service goes first because it was built on pointers to the preferences and the store.
    m_service.reset();
    m_prefs.reset();
    m_store.reset();
    // The global pointer is cleared before the object it points to is freed.
    platform::Paths::setInstance(nullptr);
    m_paths.reset();
    m_clock.reset();
}

void AdBlockSettingsPageTest::emptyAndCountedStats()
{
    awaitTask(m_service->initialize());
    AdBlockSettingsPageState state(*m_service, m_prefs.get());
    QCOMPARE(state.listStat(), QStringLiteral("0/0"));
    QVERIFY(state.subscriptions().isEmpty());

    // Two lists, one disabled: 1/2, and only the enabled one's rules (with the custom ones) count.
    const QString a = QStringLiteral("https://a.example/a.txt");
    const QString b = QStringLiteral("https://b.example/b.txt");
    // Each list's text is put where the service looks for its cached copy, so the rules come from
    // disk and no fetch is needed. The QFile closes at the end of each round, which flushes the
    // text before a service reads it.
    for (const auto &[url, text] : {std::pair{a, QByteArray("||one.test^\n##.x\n")}, std::pair{b, QByteArray("||two.test^\n||three.test^\n")}}) {
        QFile file(AdFilterService::cacheFileFor(url));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    m_store->setString(AdFilterService::subscriptionsKey(),
                       QStringLiteral("[{\"url\":\"%1\",\"enabled\":true},{\"url\":\"%2\",\"enabled\":false}]").arg(a, b));
    m_prefs->setCustomAdBlockFilters({QStringLiteral("||custom.test^")});
    // m_service has already been initialized with no lists, so a new service is made over the same
    // store to pick up the two written there.
    AdFilterService second(testsupport::quietHttp(), m_store.get(), m_prefs.get());
    AdBlockSettingsPageState counted(second, m_prefs.get());
    // The spy is attached before initialize() so that it catches the change the load causes. How
    // many signals come is left open; one is enough.
    QSignalSpy changed(&counted, &AdBlockSettingsPageState::changed);
    awaitTask(second.initialize());
    QVERIFY(changed.size() >= 1);
    QCOMPARE(counted.listStat(), QStringLiteral("1/2"));
    // One rule from a.txt (||one.test^) plus the custom ||custom.test^ makes 2; counting the
    // disabled b.txt as well would give 4.
    QCOMPARE(counted.networkRuleCount(), 2);
    QCOMPARE(counted.cosmeticRuleCount(), 1);
}

void AdBlockSettingsPageTest::metadataLines_data()
{
    QTest::addColumn<qint64>("ruleCount");
    QTest::addColumn<qint64>("ageMs"); // -1: never fetched
    QTest::addColumn<QString>("line");
    QTest::addRow("never fetched") << qint64(0) << qint64(-1) << "Not fetched";
    QTest::addRow("3 days") << qint64(52000) << qint64(3 * 86400000LL) << "52000 rules \u00b7 Updated 3d";
    // Twenty minutes is too short to be given in hours, and a rule count of 0 leaves out the
    // "rules" part with its separator.
    QTest::addRow("20 minutes") << qint64(0) << qint64(20 * 60000LL) << "Updated just now";
    // The extra millisecond shows that the age is rounded down: 18000001 ms is still 5h.
    QTest::addRow("5 hours") << qint64(7) << qint64(5 * 3600000LL + 1) << "7 rules \u00b7 Updated 5h";
    // The fetch time lies five hours after now, as when the clock was moved back. The negative age
    // must not show up in the line.
    QTest::addRow("clock set back") << qint64(0) << qint64(-3600000LL * 5) << "Updated just now";
}

void AdBlockSettingsPageTest::metadataLines()
{
    QFETCH(qint64, ruleCount);
    QFETCH(qint64, ageMs);
    // A fixed time, passed to meta() as an argument, so the fake clock plays no part in these
    // rows.
    const qint64 now = 1'700'000'000'000LL;
    FilterSubscription s;
    s.url = QStringLiteral("https://a.example/l.txt");
    s.ruleCount = ruleCount;
    // A stored time of 0 is what marks a list as never fetched, so the -1 of the data row becomes
    // 0 here.
    s.lastUpdatedMs = ageMs == -1 ? 0 : now - ageMs;
    QTEST(AdBlockSettingsPageState::meta(s, now), "line");
}

void AdBlockSettingsPageTest::siteSwitchUnderAParentDomainEntry()
{
    AdBlockSettingsPageState state(*m_service, m_prefs.get());
    state.setHost(QStringLiteral("News.Shop.Example"));
    QCOMPARE(state.host(), QStringLiteral("news.shop.example"));
    QVERIFY(state.siteBlocked());
    // An allowlist entry covers the hosts under it, so shop.example also switches blocking off for
    // news.shop.example.
    awaitTask(m_service->setAllowlisted(QStringLiteral("shop.example"), true));
    QVERIFY(!state.siteBlocked());
    // Switching it on removes only the host's own entry: the parent's keeps it off.
    state.setSiteBlocked(true);
    QTRY_COMPARE(m_service->allowlistedHosts(), QStringList{QStringLiteral("shop.example")});
    QVERIFY(!state.siteBlocked());
    // The host gets an entry of its own even though the parent's already covers it, which makes
    // two.
    state.setSiteBlocked(false);
    QTRY_COMPARE(m_service->allowlistedHosts().size(), 2);
    // shop.example was added first but comes second: the list is sorted, not kept in the order of
    // adding.
    QCOMPARE(state.allowlist(), (QStringList{QStringLiteral("news.shop.example"), QStringLiteral("shop.example")}));
}

void AdBlockSettingsPageTest::dialogsAndRules()
{
    AdBlockSettingsPageState state(*m_service, m_prefs.get());
    QSignalSpy messages(&state, &AdBlockSettingsPageState::messageRequested);
    // Blank input is dropped without a message, unlike a wrong address.
    state.addList(QStringLiteral("   "));
    QCOMPARE(messages.size(), 0);
    // The scheme is matched by case, so capitals are refused like any other scheme and nothing is
    // subscribed.
    state.addList(QStringLiteral("HTTPS://a.example/l.txt"));
    QCOMPARE(messages.size(), 1);
    // takeFirst() also empties the spy, so the later message counts start from zero again.
    QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("Enter a valid http(s) URL"));
    QVERIFY(m_service->subscriptions().isEmpty());

    state.addCustomRule(QStringLiteral("  ||ads.example^  "));
    // Equal to the rule before it once that one is trimmed, so it is not added a second time.
    state.addCustomRule(QStringLiteral("||ads.example^"));
    state.addCustomRule(QStringLiteral("##.b"));
    QCOMPARE(state.customRules(), (QStringList{QStringLiteral("||ads.example^"), QStringLiteral("##.b")}));
    // With two rules held, index 5 is out of range and changes nothing; index 0 then removes
    // ||ads.example^ and leaves ##.b.
    state.deleteRule(5);
    state.deleteRule(0);
    QCOMPARE(m_prefs->customAdBlockFilters(), QStringList{QStringLiteral("##.b")});

    bool navigation = true;
    // The service counts blocking as on while either the preference or this switch is on, so the
    // page's master switch has to write both.
    m_service->setNavigationSwitch([&] { return navigation; });
    m_service->setNavigationSwitchWriter([&](bool v) { navigation = v; });
    state.setEnabled(false);
    QVERIFY(!navigation);
    QVERIFY(!m_prefs->adBlockEnabled());
    QVERIFY(!state.enabled());
    state.setEnabled(true);
    QVERIFY(navigation && m_prefs->adBlockEnabled());

    state.addAllowlisted(QStringLiteral(" WWW.Zeta.example "));
    // The entry is stored asynchronously and the message follows later, hence the wait.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("Site allowed \u2014 blocking off"));
    QCOMPARE(state.allowlist(), QStringList{QStringLiteral("zeta.example")});
    state.dispose();
    // This address would normally bring up the http(s) error; after dispose() the state asks for
    // no more messages.
    state.addList(QStringLiteral("ftp://x"));
    QCOMPARE(messages.size(), 0);
}

void AdBlockSettingsPageTest::allowlistListsEntriesAsWritten_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("listed");
    QTest::addRow("international") << "bücher.de"
                                   << "xn--bcher-kva.de"
                                   << "bücher.de";
    // Capitals and the final dot are dropped, so this ends as the same stored entry as the row
    // above.
    QTest::addRow("ASCII form, capitals, final dot") << "XN--BCHER-KVA.DE."
                                                     << "xn--bcher-kva.de"
                                                     << "bücher.de";
    // Each label is converted on its own, so the ending gets its own xn-- form.
    QTest::addRow("Cyrillic") << "Пример.рф"
                              << "xn--e1afmkfd.xn--p1ai"
                              << "пример.рф";
    QTest::addRow("plain") << "Shop.example"
                           << "shop.example"
                           << "shop.example";
    // This label decodes to no valid name, so it is listed just as it is stored.
    QTest::addRow("ASCII form of no name") << "xn--zz.de"
                                           << "xn--zz.de"
                                           << "xn--zz.de";
}

// The allowlist holds hosts in ASCII form; the page lists them in the form users write, and an
// entry removed from the list in that form is gone.
void AdBlockSettingsPageTest::allowlistListsEntriesAsWritten()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, listed);
    AdBlockSettingsPageState state(*m_service, m_prefs.get());
    state.addAllowlisted(typed);
    QTRY_COMPARE(m_service->allowlistedHosts(), QStringList{stored});
    QCOMPARE(state.allowlist(), QStringList{listed});
    // The readable form must find the entry stored in ASCII form, both here and in the removal
    // below.
    state.setHost(listed);
    QVERIFY(!state.siteBlocked());
    state.removeAllowlisted(state.allowlist().constFirst());
    QTRY_VERIFY(m_service->allowlistedHosts().isEmpty());
    QVERIFY(state.allowlist().isEmpty());
}

void AdBlockSettingsPageTest::rowTitlesAndPresets()
{
    FilterSubscription s;
    s.url = QStringLiteral("https://lists.example/a.txt");
    // Without a title the row shows the address's host.
    QCOMPARE(AdBlockSettingsPageState::rowTitle(s), QStringLiteral("lists.example"));
    s.url = QStringLiteral("file:///only/path");
    // A valid address that has no host gives an empty title, not the whole address.
    QCOMPARE(AdBlockSettingsPageState::rowTitle(s), QString());
    s.url = QStringLiteral("http://[bad");
    // The unclosed bracket makes the address unparsable, so its raw text is shown instead.
    QCOMPARE(AdBlockSettingsPageState::rowTitle(s), QStringLiteral("http://[bad"));
    s.title = QStringLiteral("Mine");
    // A title of its own wins, whatever the address looks like.
    QCOMPARE(AdBlockSettingsPageState::rowTitle(s), QStringLiteral("Mine"));

    // A preset subscribed under another spelling is not shown as added.
    const QString easyList = AdFilterService::presets().first().url;
    // The added slash is the other spelling: presets are compared by exact address, so EasyList
    // with a trailing slash does not count as EasyList.
    m_store->setString(AdFilterService::subscriptionsKey(),
                       QStringLiteral("[{\"url\":\"%1/\",\"enabled\":false}]").arg(easyList));
    AdFilterService service(testsupport::quietHttp(), m_store.get(), m_prefs.get());
    awaitTask(service.initialize());
    AdBlockSettingsPageState state(service, m_prefs.get());
    const QVariantList groups = state.presetGroups();
    QCOMPARE(groups.size(), 4);
    QCOMPARE(groups[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Ads"));
    QCOMPARE(groups[0].toMap().value(QStringLiteral("color")).value<QColor>(), QColor::fromRgba(0xFF1976D2));
    const QVariantMap first = groups[0].toMap().value(QStringLiteral("rows")).toList().first().toMap();
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("EasyList"));
    QCOMPARE(first.value(QStringLiteral("added")).toBool(), false);
    QCOMPARE(groups[3].toMap().value(QStringLiteral("rows")).toList().size(), 1);
}

namespace {

// The page at 760 by 720 for the host over the filter, or null with the component's errors printed.
std::unique_ptr<QObject> createPage(QQmlEngine &engine, AdFilterService &filters, const QByteArray &host)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The service is attached to the engine before the page is created, so the page finds it while
    // loading.
    attachAdFilters(engine, {.filters = filters});
    QQmlComponent component(&engine);
    // The host is pasted into a QML string literal as it is, so callers must pass one without
    // quotes or backslashes.
    component.setData("import QtQuick\nimport Corvane.Filtering\nAdBlockSettingsPage { width: 760; height: 720; host: \""
                          + host + "\" }\n",
                      QUrl(QStringLiteral("qrc:/test/AdBlock.qml")));
    std::unique_ptr<QObject> page(component.create());
    // create() returns null on failure, and the errors belong to the local component, so they are
    // printed before it goes out of scope.
    if (!page)
        qWarning().noquote() << component.errorString();
    return page;
}

} // namespace

void AdBlockSettingsPageTest::pageLoads()
{
    // Declared before the page so that it is destroyed after it; QML objects must not outlive
    // their engine.
    QQmlEngine engine;
    const std::unique_ptr<QObject> page = createPage(engine, *m_service, "a.example");
    QVERIFY(page);
    QVERIFY(page->findChild<QObject *>(QStringLiteral("siteSwitch")));
}

// The page is a settings sub-page: its list, its switch rows (the site row under the host), the
// three counts and the rows that open the dialogs are the settings screens' own.
void AdBlockSettingsPageTest::pageIsBuiltOfTheSettingsRows()
{
    QQmlEngine engine;
    // Mixed case on purpose: the site row's subtitle below has to show the host in lower case.
    const std::unique_ptr<QObject> page = createPage(engine, *m_service, "News.A.example");
    QVERIFY(page);
    QVERIFY(page->findChild<QObject *>(QStringLiteral("settingsList")));
    QVERIFY(page->findChild<QObject *>(QStringLiteral("pageTitle")));
    for (const char *name : {"masterSwitch", "siteSwitch"}) {
        QObject *row = page->findChild<QObject *>(QLatin1StringView(name));
        QVERIFY2(row, name);
        // Asks only whether the row has such a property, not whether it is on.
        QVERIFY2(row->property("isOn").isValid(), name);
        QVERIFY2(row->findChild<QObject *>(QStringLiteral("rowSwitch")), name);
    }
    QCOMPARE(page->findChild<QObject *>(QStringLiteral("siteSwitch"))->property("subtitle").toString(),
             QStringLiteral("news.a.example"));
    // The counts are delegates: reached through the visual tree.
    QStringList counts;
    // Returning false keeps the search going, so the callback sees every matching item and not
    // just the first.
    testsupport::findItem(qobject_cast<QQuickItem *>(page.get()), QStringLiteral("statValue"), [&counts](QQuickItem *item) {
        counts.append(item->property("text").toString());
        return false;
    });
    QCOMPARE(counts.size(), 3);
    // The list count is the one written as enabled/total, such as 1/2, and it stands last.
    QVERIFY2(counts.last().contains(QLatin1Char('/')), qPrintable(counts.join(u' ')));
    for (const char *name : {"addListRow", "addRuleRow", "allowSiteRow"}) {
        QObject *row = page->findChild<QObject *>(QLatin1StringView(name));
        QVERIFY2(row && row->findChild<QObject *>(QStringLiteral("tileTitle")), name);
    }
}

// The page tests create Qt Quick items, which need a GUI application, so the guiless main would
// not do here.
QTEST_MAIN(AdBlockSettingsPageTest)
#include "adblocksettingspagetest.moc"
