/*
 * Exercises BrowserPrefs against a PrefsStore: how settings are saved as one JSON record, how they
 * load again, and what happens to damaged, older or refused values. A typical test puts data in
 * the store, through an instance or straight as JSON, and then calls initialize() on an instance
 * that shares the store, so what it reads back has passed through the saved form. Download host
 * rules and tool servers live under store keys of their own and are tested separately from the
 * record. Warnings fail a test, so a case that provokes one has to announce it before the call
 * that logs it.
 */
#include "platform/jsonfileprefsstore.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane::settings;
using corvane::platform::PrefsStore;
using Setting = BrowserPrefs::Setting;

namespace {

// JSON written with single quotes, so the cases read without escapes.
QByteArray q(const char *singleQuoted)
{
    // Replaces every apostrophe, so a text value inside a case cannot contain one.
    return QByteArray(singleQuoted).replace('\'', '"');
}

// Builds the list by counting, which relies on the enumerators running from 0 to SettingCount - 1
// without gaps. A setting added inside that range is picked up by the tests that loop over this
// list.
QList<Setting> allSettings()
{
    QList<Setting> out;
    for (int i = 0; i < BrowserPrefs::SettingCount; ++i)
        out.append(Setting(i));
    return out;
}

// A value of each setting that differs from its default and survives the load rules.
QVariant nonDefault(Setting setting)
{
    // The default decides both the type and the starting point of the generated value, so a new
    // bool, int or text setting usually needs no case of its own.
    const QVariant fallback = BrowserPrefs::defaultValue(setting);
    // These settings have load rules or formats that a generated value could break. UrlPillFlex,
    // for instance, loads within 1 to 5, so its default 2 plus 17 would come back as 5 instead of
    // 19.
    switch (setting) {
    case Setting::ForceDarkMode:
        return QStringLiteral("deep");
    case Setting::MenuPlacement:
        return QStringLiteral("side_drawer");
    case Setting::UrlPillFlex:
        return 4;
    case Setting::ForceDarkExcludedSites:
        return QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")};
    // Deliberately not in alphabetical order: a load or save that sorted the links would fail the
    // round trip. The pinned extensions below work the same way.
    case Setting::SavedLinksBookmarkUrls:
        return QStringList{QStringLiteral("https://z.example/"), QStringLiteral("https://a.example/")};
    case Setting::PinnedExtensionIds:
        return QStringList{QStringLiteral("ext-two"), QStringLiteral("ext-one")};
    default:
        break;
    }
    switch (fallback.typeId()) {
    case QMetaType::Bool:
        return !fallback.toBool();
    case QMetaType::Int:
        // Text zoom, for example, goes from 100 to 117.
        return fallback.toInt() + 17;
    case QMetaType::QString:
        return fallback.toString() + QStringLiteral("-custom");
    case QMetaType::QStringList: {
        QStringList list = fallback.toStringList();
        // An empty list reversed equals itself, so a setting with an empty default, such as the
        // custom ad block filters, gets two fixed entries.
        if (list.isEmpty())
            return QStringList{QStringLiteral("||ads.example^"), QStringLiteral("##.banner")};
        // Reversing yields a different value made of the same ids. A default with a single entry
        // would come out unchanged and would need its own case above.
        std::reverse(list.begin(), list.end());
        return list;
    }
    default:
        break;
    }
    // A setting of any other type ends here with an invalid QVariant, so it needs a case in one of
    // the switches.
    return {};
}

// Fills an instance through assign(), which changes memory but leaves the stored record alone; a
// later set() or save() has to write it out. A failed check marks the test as failed but returns
// only from this helper, so the caller continues.
void assignAllNonDefault(BrowserPrefs &prefs)
{
    for (const Setting setting : allSettings())
        QVERIFY2(prefs.assign(setting, nonDefault(setting)), qPrintable(BrowserPrefs::keyOf(setting)));
}

// Reads the record straight from the store, past any BrowserPrefs instance. A missing or
// unparsable record gives an empty object, so a check on one of its members then fails on a
// missing value.
QJsonObject storedRecord(const PrefsStore &store)
{
    return QJsonDocument::fromJson(store.getString(BrowserPrefs::recordKey()).value_or(QString()).toUtf8())
        .object();
}

// Replaces the whole record behind the back of existing instances, which see it only at their next
// initialize(). QJsonObject sorts its keys, so the text differs in order from a record written by
// BrowserPrefs; loading has to go by key and not by position.
void storeRecord(PrefsStore &store, const QJsonObject &record)
{
    store.setString(BrowserPrefs::recordKey(),
                    QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// A record of the current layout version holding only the given members.
void storePartialRecord(PrefsStore &store, const QByteArray &membersJson)
{
    // The members come without outer braces: 'urlPillFlex':9 is stored as an object with
    // urlPillFlex 9 and topBarLayoutVersion 8.
    QJsonObject record = QJsonDocument::fromJson("{" + membersJson + "}").object();
    // A typing error in a case parses to an empty object, which would load as plain defaults and
    // could let a wrong case pass. Only an empty input may give an empty record.
    QVERIFY2(!record.isEmpty() || membersJson.isEmpty(), membersJson.constData());
    // Without a version the record would count as an old one, and the migrations would reset the
    // bars before the rule under test could be seen.
    if (!record.contains(QStringLiteral("topBarLayoutVersion")))
        record.insert(QStringLiteral("topBarLayoutVersion"), 8);
    storeRecord(store, record);
}

// Drops empty parts but does not trim the rest, so an empty text gives an empty list and a space
// stays part of its item.
QStringList split(const char *commaJoined)
{
    return QString::fromLatin1(commaJoined).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The tests share no members: each one builds its own store, so they do not
// depend on the order in which they run.
class BrowserPrefsTest : public QObject {
    Q_OBJECT

private slots:
    // Points the standard locations at test directories, so the user's own files stay out of reach
    // of the run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Set before each test function because Qt Test drops the pattern when a function ends.
    // Messages announced with ignoreMessage() are exempt, and an announced message that does not
    // arrive fails the test too.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void freshStartHasDefaultsAndWritesNothing();
    void roundTrip_data();
    void roundTrip();
    void everySettingRoundTripsTogether();
    void savedRecordKeepsKeyOrderAndForms();
    void damagedField_data();
    void damagedField();
    void loadRules_data();
    void loadRules();
    void unreadableRecordKeepsCurrentValues_data();
    void unreadableRecordKeepsCurrentValues();
    void migrations_data();
    void migrations();
    void migrationsRunOnce();
    void olderHttpsOnlyKeyIsReadOnce_data();
    void olderHttpsOnlyKeyIsReadOnce();
    void quickSetsKeepTheNewestValueOnDisk();
    void setNotifiesOnlyRealChanges();
    void setRefusesWrongTypes();
    void fullUrlChoiceIsRemembered();
    void resetToolbarLayoutKeepsMenuTiles();
    void normalizeForceDarkHost_data();
    void normalizeForceDarkHost();
    void forceDarkExclusionCoversSubdomains_data();
    void forceDarkExclusionCoversSubdomains();
    void addAndRemoveForceDarkSites();
    void hostPolicy();
    void hostPolicyLoad();
    void mcpServersLoad();
    void mcpServersEdit();
    void deletedDataReReadsAsDefaults();
};

void BrowserPrefsTest::freshStartHasDefaultsAndWritesNothing()
{
    // The store is empty, so initialize() has nothing to load or migrate. It must not save the
    // defaults either, which the empty key list at the end proves.
    PrefsStore store;
    BrowserPrefs prefs(&store);
    prefs.initialize();
    for (const Setting setting : allSettings())
        QCOMPARE(prefs.value(setting), BrowserPrefs::defaultValue(setting));
    QVERIFY(prefs.showFullUrl());
    // The sizes are pinned on purpose: comparing with defaultValue() alone would not notice an id
    // added to or lost from the defaults. Changing those lists means changing these numbers.
    QCOMPARE(prefs.quickActionIds().size(), 38);
    QCOMPARE(prefs.menuTileIds().size(), 23);
    QVERIFY(store.keys().isEmpty());
}

void BrowserPrefsTest::roundTrip_data()
{
    QTest::addColumn<Setting>("setting");
    // Each row is named after the setting's stored key, so a failure names the setting directly.
    for (const Setting setting : allSettings())
        QTest::addRow("%s", qPrintable(BrowserPrefs::keyOf(setting))) << setting;
}

void BrowserPrefsTest::roundTrip()
{
    QFETCH(Setting, setting);
    PrefsStore store;
    {
        BrowserPrefs prefs(&store);
        // set() also saves. For ShowFullUrl it records in addition that the user made the choice;
        // without that mark the stored false would load as true.
        QVERIFY(prefs.set(setting, nonDefault(setting)));
    }
    BrowserPrefs reloaded(&store);
    reloaded.initialize();
    // The other settings are compared as well, which catches a value saved or loaded under the
    // wrong key. Changing VideoAutoplayNext must leave YoutubeAutoplayNext at its default,
    // although the first stands in for the second when the second is missing.
    for (const Setting other : allSettings()) {
        const QVariant expected = other == setting ? nonDefault(setting) : BrowserPrefs::defaultValue(other);
        QVERIFY2(reloaded.value(other) == expected, qPrintable(BrowserPrefs::keyOf(other)));
    }
}

void BrowserPrefsTest::everySettingRoundTripsTogether()
{
    PrefsStore store;
    {
        BrowserPrefs prefs(&store);
        assignAllNonDefault(prefs);
        // The value is already false in memory, yet this call still matters: it marks the choice
        // as the user's and writes everything assigned above. Left out, the store would stay empty
        // and the reload would show defaults.
        prefs.set(Setting::ShowFullUrl, false);
    }
    BrowserPrefs reloaded(&store);
    reloaded.initialize();
    for (const Setting setting : allSettings())
        QVERIFY2(reloaded.value(setting) == nonDefault(setting), qPrintable(BrowserPrefs::keyOf(setting)));
    QVERIFY(reloaded.showFullUrlDesktopChoiceSet());
}

void BrowserPrefsTest::savedRecordKeepsKeyOrderAndForms()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    // Changing one setting writes the complete record, so the checks below can also look at
    // members that were not touched.
    prefs.set(Setting::PinnedExtensionIds, QStringList{QStringLiteral("b"), QStringLiteral("a")});
    const QString text = store.getString(BrowserPrefs::recordKey()).value();

    // The keys are collected from the raw text because a parsed QJsonObject returns them sorted
    // and would hide the written order.
    QStringList keys;
    // A name counts only after a brace, comma or quote and before a colon, so in
    // {"searchEngineId":"google" the name is captured and the value is not.
    static const QRegularExpression member(QStringLiteral("[\"{,]\"(\\w+)\":"));
    for (auto it = member.globalMatch(text); it.hasNext();)
        keys.append(it.next().captured(1));
    // The count includes members that are bookkeeping and not settings, such as the choice flag
    // and the layout version, so it must be raised with each member added to the record.
    QCOMPARE(keys.size(), 59);
    QCOMPARE(keys.first(), QStringLiteral("searchEngineId"));
    QCOMPARE(keys.last(), QStringLiteral("topBarLayoutVersion"));
    QCOMPARE(keys.indexOf(QStringLiteral("showFullUrlDesktopChoiceSet")),
             keys.indexOf(QStringLiteral("showFullUrl")) + 1);

    const QJsonObject record = storedRecord(store);
    QCOMPARE(record.value(QStringLiteral("topBarLayoutVersion")).toInt(), 8);
    // The pinned ids are saved as comma-joined text in the order given, b before a.
    QCOMPARE(record.value(QStringLiteral("pinnedExtensionIds")).toString(), QStringLiteral("b,a"));
    QCOMPARE(record.value(QStringLiteral("topBarActions")).toString(),
             QStringLiteral("back,forward,app_home,url_bar,tabs,downloads,menu"));
    // Filters and excluded sites are kept as JSON arrays, unlike the comma-joined lists above, so
    // a comma inside an item does not split it.
    QVERIFY(record.value(QStringLiteral("customAdBlockFilters")).isArray());
    QVERIFY(record.value(QStringLiteral("forceDarkExcludedSites")).isArray());
    QCOMPARE(record.value(QStringLiteral("musicLookups")), QJsonValue(true));
}

void BrowserPrefsTest::damagedField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("storedJson");
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QVariant>("expected");

    // Rows whose default is a longer list or a named choice ask for it here; the short ones spell
    // it out, so a changed default shows up in this table.
    const auto fallback = [](Setting setting) { return BrowserPrefs::defaultValue(setting); };
    const auto row = [](const char *name, const char *key, const QByteArray &json, Setting setting, const QVariant &value) {
        QTest::newRow(name) << QString::fromLatin1(key) << json << setting << value;
    };
    row("bool stored as text", "aiEnabled", q("'yes'"), Setting::AiEnabled, false);
    row("bool stored as null", "aiEnabled", "null", Setting::AiEnabled, false);
    // A null byte array stands for a missing member and makes the test remove the key, whereas the
    // text "null" above stores a JSON null.
    row("bool missing", "adBlockEnabled", nullptr, Setting::AdBlockEnabled, true);
    row("int stored as text", "textZoomPercent", q("'120'"), Setting::TextZoomPercent, 100);
    // A fraction is damage for this setting and brings back the default 100. It is not cut to 110,
    // in contrast to urlPillFlex, where 3.7 loads as 3.
    row("int stored as fraction", "textZoomPercent", "110.5", Setting::TextZoomPercent, 100);
    row("text stored as number", "searchEngineId", "5", Setting::SearchEngineId, QStringLiteral("google"));
    row("unknown forced dark mode", "forceDarkMode", q("'ultra'"), Setting::ForceDarkMode,
        fallback(Setting::ForceDarkMode));
    row("unknown menu placement", "menuPlacement", q("'top'"), Setting::MenuPlacement,
        fallback(Setting::MenuPlacement));
    row("url pill flex as text", "urlPillFlex", q("'wide'"), Setting::UrlPillFlex, 2);
    row("filter list as object", "customAdBlockFilters", q("{'a':1}"), Setting::CustomAdBlockFilters,
        QStringList());
    row("pinned extensions as number", "pinnedExtensionIds", "7", Setting::PinnedExtensionIds, QStringList());
    // An empty list of quick actions is not accepted as a choice; the text with only blanks and
    // commas below has no ids left either and is treated the same.
    row("quick actions empty", "quickActionIds", q("''"), Setting::QuickActionIds,
        fallback(Setting::QuickActionIds));
    row("quick actions only blanks", "quickActionIds", q("' , ,'"), Setting::QuickActionIds,
        fallback(Setting::QuickActionIds));
    row("top bar as number", "topBarActions", "42", Setting::TopBarActions, fallback(Setting::TopBarActions));
    row("excluded sites partly bad", "forceDarkExcludedSites", q("['bad host', '', 'WWW.Example.org/x']"),
        Setting::ForceDarkExcludedSites, QStringList{QStringLiteral("example.org")});
    // The stored video setting stands in for a damaged video-site one.
    row("video-site autoplay as text", "youtubeAutoplayNext", q("'no'"), Setting::YoutubeAutoplayNext,
        nonDefault(Setting::VideoAutoplayNext));
    // Text "true" is not a JSON true, so the choice counts as not made, and the stored showFullUrl
    // of false is then loaded as true.
    row("full URL choice as text", "showFullUrlDesktopChoiceSet", q("'true'"), Setting::ShowFullUrl, true);
}

void BrowserPrefsTest::damagedField()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, storedJson);
    QFETCH(Setting, setting);
    QFETCH(QVariant, expected);

    PrefsStore store;
    {
        // Starts from a complete record in which every setting differs from its default, so a
        // neighbour that falls back by mistake is visible. The final set() marks the full URL
        // choice and saves.
        BrowserPrefs prefs(&store);
        assignAllNonDefault(prefs);
        prefs.set(Setting::ShowFullUrl, false);
    }
    QJsonObject record = storedRecord(store);
    // Null and not empty is the test for removal. A bare value such as 110.5 is parsed as [110.5]
    // and taken out again, since a JSON document in Qt has an array or an object at its top.
    if (storedJson.isNull())
        record.remove(key);
    else
        record.insert(key, QJsonDocument::fromJson("[" + storedJson + "]").array().at(0));
    storeRecord(store, record);

    BrowserPrefs reloaded(&store);
    reloaded.initialize();
    QCOMPARE(reloaded.value(setting), expected);
    // One bad member must cost only itself; the rest of the record still loads.
    for (const Setting other : allSettings()) {
        if (other != setting)
            QVERIFY2(reloaded.value(other) == nonDefault(other), qPrintable(BrowserPrefs::keyOf(other)));
    }
}

void BrowserPrefsTest::loadRules_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QVariant>("expected");

    // The pill flex is clamped into 1 to 5: 9 becomes 5, and 0 in the next row becomes 1. A number
    // out of range therefore does not bring back the default 2.
    QTest::newRow("flex above range") << QByteArray(q("'urlPillFlex':9")) << Setting::UrlPillFlex << QVariant(5);
    QTest::newRow("flex below range") << QByteArray(q("'urlPillFlex':0")) << Setting::UrlPillFlex << QVariant(1);
    QTest::newRow("flex fraction") << QByteArray(q("'urlPillFlex':3.7")) << Setting::UrlPillFlex << QVariant(3);
    QTest::newRow("side drawer taken") << QByteArray(q("'menuPlacement':'side_drawer'")) << Setting::MenuPlacement
                                       << QVariant(QStringLiteral("side_drawer"));
    // The zoom is loaded as stored, so code that uses it cannot count on the load to limit it.
    QTest::newRow("zoom without range check") << QByteArray(q("'textZoomPercent':900"))
                                              << Setting::TextZoomPercent << QVariant(900);
    // Of the four parts back, empty, forward and a single space, the two blank ones are dropped.
    QTest::newRow("top bar blank items dropped") << QByteArray(q("'topBarActions':'back,,forward, '"))
                                                 << Setting::TopBarActions << QVariant(split("back,forward"));
    // An id list may also arrive as a JSON array, although it is saved as comma-joined text.
    QTest::newRow("top bar from array") << QByteArray(q("'topBarActions':['tabs','menu']"))
                                        << Setting::TopBarActions << QVariant(split("tabs,menu"));
    // A stored list without the settings tile gets it added at the end, so the tiles alone cannot
    // lock the user out of the settings.
    QTest::newRow("menu tiles gain settings") << QByteArray(q("'menuTileIds':'history'")) << Setting::MenuTileIds
                                              << QVariant(split("history,settings"));
    // The empty part goes, and the second a is dropped while the first keeps its place, which
    // gives a,b.
    QTest::newRow("pinned extensions deduplicated") << QByteArray(q("'pinnedExtensionIds':'a,,b,a'"))
                                                    << Setting::PinnedExtensionIds << QVariant(split("a,b"));
    // Trimming comes before the comparison: " u " becomes u, so the later u is a duplicate and is
    // dropped along with the empty entry.
    QTest::newRow("saved links trimmed and deduplicated")
        << QByteArray(q("'savedLinksBookmarkUrls':[' u ','','u','v']")) << Setting::SavedLinksBookmarkUrls
        << QVariant(split("u,v"));
    // Items that are not text are converted and kept, so 2 and true become the filters "2" and
    // "true".
    QTest::newRow("filter items taken as text") << QByteArray(q("'customAdBlockFilters':['a',2,true]"))
                                                << Setting::CustomAdBlockFilters << QVariant(split("a,2,true"));
    // With no youtubeAutoplayNext in the record the general video value is used; the next row
    // shows that a stored value of its own takes precedence.
    QTest::newRow("video autoplay stands in") << QByteArray(q("'videoAutoplayNext':false"))
                                              << Setting::YoutubeAutoplayNext << QVariant(false);
    QTest::newRow("video-site autoplay wins") << QByteArray(q("'videoAutoplayNext':false,'youtubeAutoplayNext':true"))
                                              << Setting::YoutubeAutoplayNext << QVariant(true);
    // A stored false counts only together with the flag that the user chose it; on its own it
    // loads as true.
    QTest::newRow("full URL off without choice") << QByteArray(q("'showFullUrl':false")) << Setting::ShowFullUrl
                                                 << QVariant(true);
    QTest::newRow("full URL off by choice")
        << QByteArray(q("'showFullUrl':false,'showFullUrlDesktopChoiceSet':true")) << Setting::ShowFullUrl
        << QVariant(false);
    // viewFullUrl is an alternative key, read here because showFullUrl is missing. It needs the
    // choice flag just the same.
    QTest::newRow("legacy full URL key")
        << QByteArray(q("'viewFullUrl':false,'showFullUrlDesktopChoiceSet':true")) << Setting::ShowFullUrl
        << QVariant(false);
    QTest::newRow("custom engine id kept") << QByteArray(q("'searchEngineId':'custom_1'")) << Setting::SearchEngineId
                                           << QVariant(QStringLiteral("custom_1"));
}

void BrowserPrefsTest::loadRules()
{
    QFETCH(QByteArray, members);
    QFETCH(Setting, setting);
    QFETCH(QVariant, expected);
    PrefsStore store;
    // The helper adds layout version 8, so a row sees only the load rule it names and no
    // migration.
    storePartialRecord(store, members);
    BrowserPrefs prefs(&store);
    prefs.initialize();
    QCOMPARE(prefs.value(setting), expected);
}

void BrowserPrefsTest::unreadableRecordKeepsCurrentValues_data()
{
    QTest::addColumn<QString>("record");
    // The first text is cut off and does not parse; the other two are valid JSON but not objects,
    // which counts as unreadable as well.
    QTest::newRow("not JSON") << QStringLiteral("{\"aiEnabled\":");
    QTest::newRow("an array") << QStringLiteral("[1,2]");
    QTest::newRow("a number") << QStringLiteral("7");
}

void BrowserPrefsTest::unreadableRecordKeepsCurrentValues()
{
    QFETCH(QString, record);
    PrefsStore store;
    store.setString(BrowserPrefs::recordKey(), record);
    // The host rules have their own key, so a broken record must not stop them from loading.
    store.setString(BrowserPrefs::hostPolicyKey(), QString::fromUtf8(q("{'a.example':'block'}")));
    BrowserPrefs prefs(&store);
    // Puts a value other than the default 100 in memory, so the test can tell keeping the current
    // values apart from resetting them.
    prefs.assign(Setting::TextZoomPercent, 130);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable")));
    prefs.initialize();
    QCOMPARE(prefs.textZoomPercent(), 130);
    QCOMPARE(prefs.adBlockEnabled(), true);
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("a.example")), QStringLiteral("block"));
    // The broken text is left in the store as it was; initialize() does not overwrite it with the
    // values in memory.
    QCOMPARE(store.getString(BrowserPrefs::recordKey()).value(), record);
}

void BrowserPrefsTest::migrations_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QStringList>("topBar");
    QTest::addColumn<QStringList>("bottomNav");
    QTest::addColumn<QStringList>("quickActions");

    const QStringList defaultTop = BrowserPrefs::defaultTopBarActions();
    const QStringList defaultBottom = BrowserPrefs::defaultBottomNavActions();
    // The expected result of completing menu,reload: the stored ids stay in front in their own
    // order, and the missing defaults follow in default order without repeating those two.
    QStringList quickWithOldFirst = split("menu,reload");
    for (const QString &id : BrowserPrefs::defaultQuickActionIds()) {
        if (!quickWithOldFirst.contains(id))
            quickWithOldFirst.append(id);
    }

    // A record without a version is treated as older than all numbered ones. Its bars are replaced
    // by the defaults, while its quick actions are kept and completed.
    QTest::newRow("no version: both bars reset, quick actions completed")
        << QByteArray(q("'topBarActions':'tabs,menu','bottomNavActions':'menu','quickActionIds':'menu,reload'"))
        << defaultTop << defaultBottom << quickWithOldFirst;
    QTest::newRow("version 1 ends with the defaults")
        << QByteArray(q("'topBarLayoutVersion':1,'topBarActions':'url_bar'")) << defaultTop << defaultBottom
        << BrowserPrefs::defaultQuickActionIds();
    // The bars are not in this record, so they load as defaults; the row is about the quick
    // actions, which are still completed from version 4.
    QTest::newRow("version 4 completes quick actions")
        << QByteArray(q("'topBarLayoutVersion':4,'quickActionIds':'menu,reload'")) << defaultTop << defaultBottom
        << quickWithOldFirst;
    // In the top bar, downloads goes in directly before menu. The bottom list tabs,x has no menu,
    // so downloads is appended. Back and forward are already there, so the following step adds
    // nothing.
    QTest::newRow("version 6 puts downloads before menu")
        << QByteArray(q("'topBarLayoutVersion':6,'topBarActions':'back,forward,menu,tabs','bottomNavActions':'tabs,x'"))
        << split("back,forward,downloads,menu,tabs") << split("tabs,x,downloads")
        << BrowserPrefs::defaultQuickActionIds();
    // Only the last step applies: back and forward are put in front, and downloads is not added,
    // because that belongs to an earlier step.
    QTest::newRow("version 7 gains back and forward in front")
        << QByteArray(q("'topBarLayoutVersion':7,'topBarActions':'tabs,menu'")) << split("back,forward,tabs,menu")
        << defaultBottom << BrowserPrefs::defaultQuickActionIds();
    // An existing forward keeps its place; only the missing back is added at the front.
    QTest::newRow("version 7 with forward gains back only")
        << QByteArray(q("'topBarLayoutVersion':7,'topBarActions':'tabs,forward,menu'"))
        << split("back,tabs,forward,menu") << defaultBottom << BrowserPrefs::defaultQuickActionIds();
    // 7.9 is read as 7, so the step from version 7 still runs and adds back and forward.
    QTest::newRow("fractional version truncated")
        << QByteArray(q("'topBarLayoutVersion':7.9,'topBarActions':'tabs'")) << split("back,forward,tabs")
        << defaultBottom << BrowserPrefs::defaultQuickActionIds();
    // A current record is taken as it is, even with a single button in the bar.
    QTest::newRow("version 8 untouched")
        << QByteArray(q("'topBarLayoutVersion':8,'topBarActions':'tabs'")) << split("tabs") << defaultBottom
        << BrowserPrefs::defaultQuickActionIds();
}

void BrowserPrefsTest::migrations()
{
    QFETCH(QByteArray, members);
    QFETCH(QStringList, topBar);
    QFETCH(QStringList, bottomNav);
    QFETCH(QStringList, quickActions);
    PrefsStore store;
    // Stored without storePartialRecord(), which would add version 8 to the row that has none and
    // so switch off its migration.
    storeRecord(store, QJsonDocument::fromJson("{" + members + "}").object());
    BrowserPrefs prefs(&store);
    prefs.initialize();
    QCOMPARE(prefs.topBarActions(), topBar);
    QCOMPARE(prefs.bottomNavActions(), bottomNav);
    QCOMPARE(prefs.quickActionIds(), quickActions);
    // initialize() must also save the result with the new version. If it only changed memory, the
    // next start would migrate the same record again.
    QCOMPARE(storedRecord(store).value(QStringLiteral("topBarLayoutVersion")).toInt(), 8);
    QCOMPARE(storedRecord(store).value(QStringLiteral("topBarActions")).toString(), topBar.join(QLatin1Char(',')));
}

void BrowserPrefsTest::migrationsRunOnce()
{
    PrefsStore store;
    // With no version in the record, the first initialize() runs all steps and replaces tabs,menu
    // by the default bar.
    storeRecord(store, QJsonDocument::fromJson(q("{'topBarActions':'tabs,menu'}")).object());
    {
        BrowserPrefs prefs(&store);
        prefs.initialize();
        QCOMPARE(prefs.topBarActions(), BrowserPrefs::defaultTopBarActions());
        // The user then takes "downloads" and "back" off the bar on purpose.
        prefs.set(Setting::TopBarActions, split("forward,url_bar,menu"));
        // Loads the record again into the same instance. It now carries version 8, so the ids the
        // user removed are not put back; the new instance below checks the same for the next
        // start.
        prefs.initialize();
        QCOMPARE(prefs.topBarActions(), split("forward,url_bar,menu"));
    }
    BrowserPrefs nextStart(&store);
    nextStart.initialize();
    QCOMPARE(nextStart.topBarActions(), split("forward,url_bar,menu"));
}

void BrowserPrefsTest::olderHttpsOnlyKeyIsReadOnce_data()
{
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<bool>("older");
    QTest::addColumn<bool>("expected");
    QTest::addRow("no record, older key on") << false << QByteArray() << true << true;
    QTest::addRow("no record, older key off") << false << QByteArray() << false << false;
    // A record exists but does not mention the switch, so the older key still decides. In the two
    // rows below the record has its own value, and the older key is ignored.
    QTest::addRow("record without the switch, older key on") << true << QByteArray(q("'doNotTrack':false")) << true << true;
    QTest::addRow("the record's off wins") << true << QByteArray(q("'httpsOnly':false")) << true << false;
    QTest::addRow("the record's on wins") << true << QByteArray(q("'httpsOnly':true")) << false << true;
}

void BrowserPrefsTest::olderHttpsOnlyKeyIsReadOnce()
{
    QFETCH(bool, hasRecord);
    QFETCH(QByteArray, members);
    QFETCH(bool, older);
    QFETCH(bool, expected);
    PrefsStore store;
    if (hasRecord)
        storePartialRecord(store, members);
    // The older key stands beside the record as a separate bool in the store.
    store.setBool(BrowserPrefs::legacyHttpsOnlyKey(), older);
    {
        BrowserPrefs prefs(&store);
        prefs.initialize();
        QCOMPARE(prefs.httpsOnly(), expected);
        // Only the record holds the switch now.
        QVERIFY(!store.contains(BrowserPrefs::legacyHttpsOnlyKey()));
        // The value has to be in the record by the time the older key is gone, or the choice would
        // be lost at the next start. It is checked in the store and not only in memory.
        QCOMPARE(storedRecord(store).value(QStringLiteral("httpsOnly")).toBool(), expected);
        // The user's later choice is what the next start sees.
        prefs.set(Setting::HttpsOnly, !expected);
    }
    // If the older key were still read, it could bring back the old value here instead of the
    // later choice.
    BrowserPrefs nextStart(&store);
    nextStart.initialize();
    QCOMPARE(nextStart.httpsOnly(), !expected);
}

void BrowserPrefsTest::quickSetsKeepTheNewestValueOnDisk()
{
    const QString file = corvane::testsupport::makeScratchDir(QStringLiteral("prefs-order")) + QStringLiteral("/prefs.json");
    {
        // Uses the store that writes to a file, because the order of writes on disk is what
        // matters here; the in-memory store could not show it.
        corvane::platform::JsonFilePrefsStore store(file);
        QVERIFY(store.load());
        BrowserPrefs prefs(&store);
        // Back-to-back writes with nothing awaited between them, as a slider or a quick double
        // toggle produces; the last one must be what the next start sees.
        for (int zoom = 50; zoom <= 200; ++zoom)
            prefs.set(Setting::TextZoomPercent, zoom);
        prefs.set(Setting::AiEnabled, true);
        prefs.set(Setting::AiEnabled, false);
        prefs.set(Setting::SearchEngineId, QStringLiteral("bing"));
        prefs.set(Setting::SearchEngineId, QStringLiteral("kagi"));
        // flush() has to succeed before the file is opened again, and the block ends the first
        // store, so the second one depends on the file alone.
        QVERIFY(store.flush());
    }
    corvane::platform::JsonFilePrefsStore reopened(file);
    QVERIFY(reopened.load());
    BrowserPrefs prefs(&reopened);
    prefs.initialize();
    // 200 is the last zoom of the loop; an earlier write that landed late would show up as a
    // smaller number.
    QCOMPARE(prefs.textZoomPercent(), 200);
    QCOMPARE(prefs.aiEnabled(), false);
    QCOMPARE(prefs.searchEngineId(), QStringLiteral("kagi"));
}

void BrowserPrefsTest::setNotifiesOnlyRealChanges()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    QSignalSpy zoomSpy(&prefs, &BrowserPrefs::textZoomPercentChanged);
    QSignalSpy anySpy(&prefs, &BrowserPrefs::settingChanged);
    QSignalSpy popupSpy(&prefs, &BrowserPrefs::blockPopupsChanged);
    // The default is 100, so this first call is a real change. The repeated 125 must not signal.
    prefs.setTextZoomPercent(125);
    prefs.setTextZoomPercent(125);
    // A whole number given as a double is accepted and equals the stored 125, so it is neither
    // refused nor reported as a change.
    prefs.set(Setting::TextZoomPercent, 125.0);
    QCOMPARE(zoomSpy.size(), 1);
    QCOMPARE(anySpy.size(), 1);
    // settingChanged carries the setting as its first argument, so one listener can tell the
    // settings apart.
    QCOMPARE(anySpy.at(0).at(0).value<Setting>(), Setting::TextZoomPercent);
    QCOMPARE(popupSpy.size(), 0);
    QCOMPARE(storedRecord(store).value(QStringLiteral("textZoomPercent")).toInt(), 125);
    // A list from QML arrives as a variant list.
    prefs.set(Setting::TopBarActions, QVariantList{QStringLiteral("tabs"), QStringLiteral("menu")});
    QCOMPARE(prefs.topBarActions(), split("tabs,menu"));
}

void BrowserPrefsTest::setRefusesWrongTypes()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    QSignalSpy anySpy(&prefs, &BrowserPrefs::settingChanged);
    // Each expected warning must be announced before the call that logs it, and its pattern
    // includes the key, so the message has to name the refused setting.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused.*aiEnabled")));
    QVERIFY(!prefs.set(Setting::AiEnabled, QStringLiteral("true")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused.*forceDarkMode")));
    // The right type is not enough: a mode outside the known ones is refused by set(), while the
    // same text in a stored record is replaced by the default on load.
    QVERIFY(!prefs.set(Setting::ForceDarkMode, QStringLiteral("ultra")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused.*textZoomPercent")));
    // 110.5 has no whole value and is refused, unlike 125.0 in the test above. It is not rounded.
    QVERIFY(!prefs.set(Setting::TextZoomPercent, 110.5));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused.*topBarActions")));
    // The bar is saved as comma-joined text, so an id containing a comma would come back as two
    // ids.
    QVERIFY(!prefs.set(Setting::TopBarActions, QStringList{QStringLiteral("a,b")}));
    QCOMPARE(anySpy.size(), 0);
    // None of the refused calls may have caused a save, not even one of unchanged values.
    QVERIFY(!store.contains(BrowserPrefs::recordKey()));
}

void BrowserPrefsTest::fullUrlChoiceIsRemembered()
{
    PrefsStore store;
    {
        BrowserPrefs prefs(&store);
        QVERIFY(!prefs.showFullUrlDesktopChoiceSet());
        // assign() stores the value but does not mark it as a choice, and save() writes both the
        // false and the unset flag.
        prefs.assign(Setting::ShowFullUrl, false);
        prefs.save();
    }
    {
        BrowserPrefs prefs(&store);
        prefs.initialize();
        QVERIFY(prefs.showFullUrl()); // assigned directly, not chosen through set()
        // Going through set() marks the choice along with the value, and the last instance below
        // shows that both reached the store.
        prefs.set(Setting::ShowFullUrl, false);
        QVERIFY(prefs.showFullUrlDesktopChoiceSet());
    }
    BrowserPrefs prefs(&store);
    prefs.initialize();
    QVERIFY(!prefs.showFullUrl());
}

void BrowserPrefsTest::resetToolbarLayoutKeepsMenuTiles()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    prefs.set(Setting::TopBarActions, split("tabs"));
    prefs.set(Setting::BottomNavActions, split("menu"));
    prefs.set(Setting::QuickActionIds, split("menu"));
    // The list includes settings because loading would otherwise append it, and the comparison at
    // the end would fail.
    prefs.set(Setting::MenuTileIds, split("history,settings"));
    prefs.set(Setting::MenuPlacement, QStringLiteral("side_drawer"));
    prefs.set(Setting::BottomNavSearchField, true);
    // Called once with no save() after it; the new instance below sees the defaults only if the
    // reset writes them itself.
    prefs.resetToolbarLayout();
    BrowserPrefs reloaded(&store);
    reloaded.initialize();
    for (const Setting setting : {Setting::TopBarActions, Setting::BottomNavActions, Setting::QuickActionIds,
                                  Setting::MenuPlacement, Setting::BottomNavSearchField})
        QCOMPARE(reloaded.value(setting), BrowserPrefs::defaultValue(setting));
    // The menu tiles are not part of the toolbar layout, so the user's list survives the reset.
    QCOMPARE(reloaded.menuTileIds(), split("history,settings"));
}

void BrowserPrefsTest::normalizeForceDarkHost_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("host");
    QTest::newRow("bare host") << QStringLiteral("example.com") << QStringLiteral("example.com");
    QTest::newRow("URL with www, case, port, path")
        << QStringLiteral("  HTTPS://WWW.Example.com:8080/a?b ") << QStringLiteral("example.com");
    QTest::newRow("only one www removed") << QStringLiteral("www.www.example.com") << QStringLiteral("www.example.com");
    QTest::newRow("subdomain kept") << QStringLiteral("news.example.com/x") << QStringLiteral("news.example.com");
    QTest::newRow("empty") << QStringLiteral("   ") << QString();
    QTest::newRow("space inside") << QStringLiteral("exam ple.com") << QString();
    // The URL is valid but names no host, so there is nothing to exclude.
    QTest::newRow("no host") << QStringLiteral("file:///etc/passwd") << QString();
}

void BrowserPrefsTest::normalizeForceDarkHost()
{
    QFETCH(QString, input);
    QFETCH(QString, host);
    // A refused input gives no value, which is turned into an empty text here; an empty host in a
    // row therefore means refused.
    QCOMPARE(BrowserPrefs::normalizeForceDarkHost(input).value_or(QString()), host);
}

void BrowserPrefsTest::forceDarkExclusionCoversSubdomains_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("the host") << QStringLiteral("https://example.com/page") << true;
    QTest::newRow("www form") << QStringLiteral("https://www.example.com/") << true;
    QTest::newRow("deep subdomain") << QStringLiteral("http://a.b.example.com") << true;
    // badexample.com ends with example.com, but the character before the match is not a dot, so a
    // plain comparison of endings would wrongly accept it.
    QTest::newRow("ends with it without a dot") << QStringLiteral("https://badexample.com/") << false;
    QTest::newRow("other site") << QStringLiteral("https://example.org/") << false;
    QTest::newRow("no host") << QStringLiteral("about:blank") << false;
}

void BrowserPrefsTest::forceDarkExclusionCoversSubdomains()
{
    QFETCH(QString, url);
    QFETCH(bool, excluded);
    PrefsStore store;
    BrowserPrefs prefs(&store);
    // Only the bare host is stored; the subdomain rows must match through the lookup and not
    // through entries of their own.
    QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("example.com")));
    QCOMPARE(prefs.isForceDarkExcluded(url), excluded);
}

void BrowserPrefsTest::addAndRemoveForceDarkSites()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    // An input that does not normalize to a host returns false and does not write a record.
    QVERIFY(!prefs.addForceDarkExcludedSite(QStringLiteral("exa mple.com")));
    QVERIFY(!store.contains(BrowserPrefs::recordKey()));
    QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("https://www.zeta.example/path")));
    QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("alpha.example")));
    // The same site in capitals still returns true, although it adds no second entry.
    QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("ALPHA.example")));
    // The list is kept sorted, so alpha comes first although zeta was added before it.
    QCOMPARE(prefs.forceDarkExcludedSites(), split("alpha.example,zeta.example"));
    prefs.removeForceDarkExcludedSite(QStringLiteral("www.zeta.example")); // exact entries only
    QCOMPARE(prefs.forceDarkExcludedSites().size(), 2);
    prefs.removeForceDarkExcludedSite(QStringLiteral("zeta.example"));
    BrowserPrefs reloaded(&store);
    reloaded.initialize();
    QCOMPARE(reloaded.forceDarkExcludedSites(), split("alpha.example"));
}

void BrowserPrefsTest::hostPolicy()
{
    PrefsStore store;
    {
        BrowserPrefs prefs(&store);
        // Host and policy are both trimmed or lowercased as needed on the way in, so the lookup
        // below with another spelling finds "block".
        prefs.setDownloadHostPolicy(QStringLiteral("  Files.Example.COM "), QStringLiteral("BLOCK"));
        // "ask" leaves no entry: the lookup gives an empty text, the same answer as for a host
        // without a rule.
        prefs.setDownloadHostPolicy(QStringLiteral("cdn.example"), QStringLiteral("ask"));
        // A blank host is ignored; the key list below has no empty entry.
        prefs.setDownloadHostPolicy(QStringLiteral("  "), QStringLiteral("allow"));
        prefs.setDownloadHostPolicy(QStringLiteral("www.example.net"), QStringLiteral("allow"));
        QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("FILES.example.com")), QStringLiteral("block"));
        QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("cdn.example")), QString());
        QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("example.net")), QString());
    }
    const QJsonObject stored =
        QJsonDocument::fromJson(store.getString(BrowserPrefs::hostPolicyKey()).value().toUtf8()).object();
    // Two entries are left from four calls. QJsonObject returns its keys sorted, so the order says
    // nothing about the order of the calls.
    QCOMPARE(stored.keys(), split("files.example.com,www.example.net"));
    BrowserPrefs nextStart(&store);
    nextStart.initialize();
    QCOMPARE(nextStart.getDownloadHostPolicy(QStringLiteral(" files.example.com")), QStringLiteral("block"));
    QCOMPARE(nextStart.getDownloadHostPolicy(QStringLiteral("www.example.net")), QStringLiteral("allow"));
}

void BrowserPrefsTest::hostPolicyLoad()
{
    PrefsStore store;
    // Only the first entry survives, trimmed and lowercased. The others have an unknown policy, a
    // number for a policy and an empty host, and they are dropped without a warning.
    store.setString(BrowserPrefs::hostPolicyKey(),
                    QString::fromUtf8(q("{' A.example ':'Allow','b.example':'maybe','c.example':1,'':'block'}")));
    BrowserPrefs prefs(&store);
    prefs.initialize();
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("a.example")), QStringLiteral("allow"));
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("b.example")), QString());
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("c.example")), QString());
    // An unreadable map later leaves the one in memory alone.
    store.setString(BrowserPrefs::hostPolicyKey(), QStringLiteral("[]"));
    // An array is not a usable map. No message is announced here, so keeping the old rules must
    // happen silently, in contrast to an unreadable settings record.
    prefs.initialize();
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("a.example")), QStringLiteral("allow"));
}

void BrowserPrefsTest::mcpServersLoad()
{
    PrefsStore store;
    // Six entries test different rules: trimmed texts and missing fields, the text 'false' for
    // enabled, a blank url, a missing id, an entry that is no object, and a plain disabled server.
    store.setString(BrowserPrefs::mcpServersKey(), QString::fromUtf8(q("["
                                                                       "{'id':' one ','url':' https://tools.example/mcp '},"
                                                                       "{'id':'two','name':'Two','url':'https://two.example','enabled':'false','authRef':'mcp_token_two'},"
                                                                       "{'id':'three','name':'Three','url':'  ','enabled':true},"
                                                                       "{'name':'no id','url':'https://x.example'},"
                                                                       "'not an object',"
                                                                       "{'id':'four','name':'Four','url':'https://four.example','enabled':false}"
                                                                       "]")));
    BrowserPrefs prefs(&store);
    prefs.initialize();
    const QList<McpServer> servers = prefs.mcpServers();
    // The entries with a blank url, without an id and without an object are skipped; one, two and
    // four stay in their stored order.
    QCOMPARE(servers.size(), 3);
    QCOMPARE(servers.at(0).id, QStringLiteral("one"));
    // With no name given, the trimmed url serves as the name; a missing enabled means on.
    QCOMPARE(servers.at(0).name, QStringLiteral("https://tools.example/mcp"));
    QVERIFY(servers.at(0).enabled);
    QVERIFY(!servers.at(0).hasAuth());
    QCOMPARE(servers.at(1).id, QStringLiteral("two"));
    // The text 'false' switches the server off, so enabled is read more loosely than the bool
    // settings of the record.
    QVERIFY(!servers.at(1).enabled);
    QVERIFY(servers.at(1).hasAuth());
    QCOMPARE(servers.at(2).id, QStringLiteral("four"));
    QCOMPARE(prefs.enabledMcpServers().size(), 1);
}

void BrowserPrefsTest::mcpServersEdit()
{
    PrefsStore store;
    {
        BrowserPrefs prefs(&store);
        QSignalSpy changed(&prefs, &BrowserPrefs::mcpServersChanged);
        QVERIFY(prefs.upsertMcpServer({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("https://a.example"),
                                       true, QString()}));
        QVERIFY(prefs.upsertMcpServer({QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("https://b.example"),
                                       false, QStringLiteral("mcp_token_b")}));
        // The id a exists already, so this replaces its entry. It stays in first place, as the
        // stored text below shows.
        QVERIFY(prefs.upsertMcpServer({QStringLiteral("a"), QStringLiteral("A2"), QStringLiteral("https://a2.example"),
                                       true, QString()}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused a tool server")));
        QVERIFY(!prefs.upsertMcpServer({QStringLiteral("c"), QStringLiteral("C"), QStringLiteral(" "), true, QString()}));
        // The three accepted calls signal once each, and the refused one with a blank url does
        // not.
        QCOMPARE(changed.size(), 3);

        // Watches the store itself, to show that removing an id that is not in the list causes no
        // write.
        QSignalSpy written(&store, &PrefsStore::valueChanged);
        prefs.removeMcpServer(QStringLiteral("unknown"));
        QCOMPARE(written.size(), 0);
    }
    // Editing the servers touches only their own key and does not create a settings record.
    QVERIFY(!store.contains(BrowserPrefs::recordKey()));
    // Compares the exact text, so the order of the members and the empty authRef are part of the
    // expected format.
    QCOMPARE(store.getString(BrowserPrefs::mcpServersKey()).value(),
             QString::fromUtf8(q("[{'id':'a','name':'A2','url':'https://a2.example','enabled':true,'authRef':''},"
                                 "{'id':'b','name':'B','url':'https://b.example','enabled':false,'authRef':'mcp_token_b'}]")));

    BrowserPrefs nextStart(&store);
    nextStart.initialize();
    QCOMPARE(nextStart.mcpServers().size(), 2);
    QCOMPARE(nextStart.mcpServers().at(0).url, QStringLiteral("https://a2.example"));
    // The removal must be saved by the call itself, since the third instance reads only the store.
    nextStart.removeMcpServer(QStringLiteral("a"));
    BrowserPrefs third(&store);
    third.initialize();
    QCOMPARE(third.mcpServers().size(), 1);
    QCOMPARE(third.mcpServers().at(0).id, QStringLiteral("b"));
}


// After the whole store is cleared, a re-read leaves nothing of the old values in memory, so the
// next save writes only what is set from then on.
void BrowserPrefsTest::deletedDataReReadsAsDefaults()
{
    PrefsStore store;
    BrowserPrefs prefs(&store);
    assignAllNonDefault(prefs);
    // Unlike the assigned settings, the rule and the server below are written to their own keys at
    // once, so all three kinds of data are in memory when the store is cleared.
    prefs.setDownloadHostPolicy(QStringLiteral("files.example.com"), QStringLiteral("block"));
    QVERIFY(prefs.upsertMcpServer({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("https://a.example"), true,
                                   QStringLiteral("mcp_token_a")}));
    store.clear();
    // The same instance is loaded again. A missing record resets to defaults, whereas an
    // unreadable one would keep the current values.
    prefs.initialize();
    for (const Setting setting : allSettings())
        QVERIFY2(prefs.value(setting) == BrowserPrefs::defaultValue(setting), qPrintable(BrowserPrefs::keyOf(setting)));
    QCOMPARE(prefs.getDownloadHostPolicy(QStringLiteral("files.example.com")), QString());
    QVERIFY(prefs.mcpServers().isEmpty());

    const Setting first = allSettings().first();
    // This one change saves the whole record, so any old value still held in memory would be
    // written too and would show up in the next instance.
    QVERIFY(prefs.set(first, nonDefault(first)));
    BrowserPrefs nextStart(&store);
    nextStart.initialize();
    for (const Setting setting : allSettings()) {
        const QVariant expected = setting == first ? nonDefault(first) : BrowserPrefs::defaultValue(setting);
        QVERIFY2(nextStart.value(setting) == expected, qPrintable(BrowserPrefs::keyOf(setting)));
    }
}

// The tests need an event loop application but no GUI. The moc file is included because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BrowserPrefsTest)
#include "browserprefstest.moc"
