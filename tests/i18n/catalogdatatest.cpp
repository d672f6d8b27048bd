/*
 * Checks that a text catalog read for one language answers as its whole table does, that tables
 * read in a row share one parse, and that counts and values are filled into texts as expected.
 * Most checks come in pairs: a function ending in _data adds the rows, and its partner runs once
 * per row and fetches the columns by name. The parse checks compare data::catalogReads() before
 * and after, and first turn the event loop so that a parse kept by an earlier check is not counted
 * on. The checks that go through catalogText() change the app locale, which the whole process
 * shares, and set it back to English before they compare.
 */
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/downloadstrings.h"
#include "i18n/mediastrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/settingsstrings.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace corvane::i18n;

namespace {

// Works on its own copy, so the caller's list keeps its order. Used wherever two key lists are
// compared or a run has to go through them in the same order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every text key of a locale-major table, over all its locales.
QStringList keysOf(const std::initializer_list<const LocaleTable *> tables)
{
    // The set folds repeats: a key that thirty locales translate is listed once, so the lookup
    // check does not ask for it thirty times per probe locale.
    QSet<QString> keys;
    for (const LocaleTable *table : tables) {
        for (const auto &texts : *table) {
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                keys.insert(it.key());
        }
    }
    // A QSet has no fixed order. Sorting makes a failing run stop at the same key each time.
    return sorted(keys.values());
}

// The catalogs' own locales, then locales they do not name the same way.
QList<AppLocale> probeLocales()
{
    // The added tags reach cases the table names alone do not: a region without a table of its own
    // (de_AT), a script in place of a region (zh_Hant), script and region together (zh_Hant_TW),
    // another language in that script (yue_Hant), and a language with no table (xx).
    QStringList tags = SettingsStrings::tables().main.keys();
    tags << QStringLiteral("de_AT") << QStringLiteral("pt_PT") << QStringLiteral("zh_Hant") << QStringLiteral("zh_HK")
         << QStringLiteral("zh_Hant_TW") << QStringLiteral("yue_Hant") << QStringLiteral("sr_Latn_RS")
         << QStringLiteral("xx");
    QList<AppLocale> locales;
    for (const QString &tag : sorted(tags))
        locales << AppLocale::fromTag(tag);
    return locales;
}

// Reads one table of a catalog in the form its kind takes, for the checks that count parses.
void readTable(const QString &catalog, const QString &table)
{
    // The table name is tested before the catalog, so browser_extra/override is read as a flat
    // table while browser_extra/main goes to keyTable. The results are dropped because the callers
    // look only at how far the parse count moved.
    if (table == QLatin1String("aliases") || table == QLatin1String("override"))
        data::flatTable(catalog, table);
    else if (catalog == QLatin1String("browser_extra"))
        data::keyTable(catalog, table);
    else
        data::localeTable(catalog, table);
}

} // namespace

// A catalog's text for a locale and key.
using Text = std::function<QString(const AppLocale &, const QString &)>;
// QTest handles a column through its meta type, so Text needs one before addColumn<Text>() and
// QFETCH(Text, ...) can use it. The macro has to stand outside any function, after the alias.
Q_DECLARE_METATYPE(Text)

// The catalogs as the running program reads them: for the locale's language only. Each answer must
// be the one the whole table gives.
class CatalogDataTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs the private slots as tests in the order declared here. A slot ending in _data is
    // not a test itself: it is called to fill the rows for the slot it is named after, so the two
    // names must match exactly.
    void aLanguageScopeKeepsEnglishAndTheLanguage_data();
    void aLanguageScopeKeepsEnglishAndTheLanguage();
    void everyLookupAnswersAsTheWholeTable_data();
    void everyLookupAnswersAsTheWholeTable();
    void tablesReadInARowShareOneParse_data();
    void tablesReadInARowShareOneParse();
    void aTableFromAKeptParseIsTheTableReadAlone();
    void aHoldKeepsTheParseWhileTheEventLoopRuns();
    void pluralFormsByTheLanguagesRules_data();
    void pluralFormsByTheLanguagesRules();
    void valuesShowAsTheyWereGiven_data();
    void valuesShowAsTheyWereGiven();
    void hostileMarksStayInsideAnArabicText();
    void catalogCountsTakeTheirLanguagesForm_data();
    void catalogCountsTakeTheirLanguagesForm();
};

// Each row names a locale and the exact set of tables that may remain after the cut. English is in
// every set, even for a language without a table.
void CatalogDataTest::aLanguageScopeKeepsEnglishAndTheLanguage_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QStringList>("tags"); // of the settings catalog's main table
    // Sorts the expected tags, as the check sorts the actual ones, so a row may list them in any
    // order. The name goes through "%s" because addRow() takes a printf format, and a percent sign
    // in a name would otherwise be read as one.
    const auto row = [](const char *name, const AppLocale &locale, std::initializer_list<const char *> tags) {
        QStringList list;
        for (const char *tag : tags)
            list << QString::fromLatin1(tag);
        QTest::addRow("%s", name) << locale << sorted(list);
    };
    row("German", AppLocale(QStringLiteral("de")), {"de", "en"});
    row("German of Austria", AppLocale(QStringLiteral("de"), QStringLiteral("AT")), {"de", "en"});
    // The scope goes by language and not by the exact tag: pt_BR keeps pt as well, so a text
    // missing from the Brazilian table can still come from the other one.
    row("Portuguese of Brazil: both Portuguese tables", AppLocale(QStringLiteral("pt"), QStringLiteral("BR")),
        {"en", "pt", "pt_BR"});
    row("Chinese of Taiwan", AppLocale(QStringLiteral("zh"), QStringLiteral("TW")), {"en", "zh", "zh_TW"});
    // Here the script decides: the language is yue, yet Hant brings in zh and zh_TW. The empty
    // second argument is the region, which puts Hant in the script's place.
    row("a traditional-script locale of another language keeps Chinese",
        AppLocale(QStringLiteral("yue"), QString(), QStringLiteral("Hant")), {"en", "zh", "zh_TW"});
    row("English", AppLocale(QStringLiteral("en")), {"en"});
    row("a language no table has", AppLocale(QStringLiteral("xx")), {"en"});
}

void CatalogDataTest::aLanguageScopeKeepsEnglishAndTheLanguage()
{
    QFETCH(AppLocale, locale);
    QFETCH(QStringList, tags);
    const LocaleTable table =
        data::localeTable(QStringLiteral("settings"), QStringLiteral("main"), data::LocaleScope::languageOf(locale));
    // Compares the full set of tags, so the check fails for a table kept without need as well as
    // for one that was lost.
    QCOMPARE(sorted(table.keys()), tags);
    // The texts kept are the whole table's.
    const LocaleTable &whole = SettingsStrings::tables().main;
    // Without this, the loop below could pass on nothing: a tag missing from both tables gives the
    // same empty value on each side. More than 30 locales also shows that this table was not
    // itself cut to one language.
    QVERIFY(whole.size() > 30);
    for (const QString &tag : tags)
        QCOMPARE(table.value(tag), whole.value(tag));
}

// Each row pairs two ways to the same text: "whole" runs the lookup on the complete table, "read"
// calls the function the program uses. A new catalog class needs a row here to be covered.
void CatalogDataTest::everyLookupAnswersAsTheWholeTable_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Text>("whole");
    QTest::addColumn<Text>("read");

    // Alias names are added because an alias may be asked for without being a text key in either
    // table. A name found in both lists is merely looked up twice.
    QTest::addRow("settings") << keysOf({&SettingsStrings::tables().main, &SettingsStrings::tables().overlay})
                                     + SettingsStrings::tables().aliases.keys()
                              << Text([](const AppLocale &l, const QString &k) { return SettingsStrings::lookup(SettingsStrings::tables(), l, k); })
                              << Text(&SettingsStrings::getForLocale);
    // This table has the text key on the outside and not the locale, so its own keys() are the
    // text keys and keysOf() is not used.
    QTest::addRow("browser extras") << sorted(BrowserExtraStrings::tables().main.keys())
                                    << Text([](const AppLocale &l, const QString &k) { return BrowserExtraStrings::lookup(BrowserExtraStrings::tables(), l, k); })
                                    << Text(&BrowserExtraStrings::getForLocale);
    QTest::addRow("extensions") << ExtensionStrings::table().keys
                                << Text([](const AppLocale &l, const QString &k) {
                                       // These lookups may return no value at all. Turning that
                                       // into "-" on both sides keeps "no such text" apart from an
                                       // empty text, which a plain empty string would hide.
                                       return ExtensionStrings::lookup(ExtensionStrings::table(), l, k).value_or(QStringLiteral("-"));
                                   })
                                << Text([](const AppLocale &l, const QString &k) { return ExtensionStrings::get(l, k).value_or(QStringLiteral("-")); });
    QTest::addRow("extension permissions")
        << ExtensionPermissionStrings::table().keys
        << Text([](const AppLocale &l, const QString &k) {
               return ExtensionPermissionStrings::lookup(ExtensionPermissionStrings::table(), l, k).value_or(QStringLiteral("-"));
           })
        << Text([](const AppLocale &l, const QString &k) { return ExtensionPermissionStrings::get(l, k).value_or(QStringLiteral("-")); });
    // This catalog's lookup takes a locale and no key. The single entry "name" is ignored by both
    // functions and is there so that the inner loop runs once for each locale.
    QTest::addRow("extension store") << QStringList{QStringLiteral("name")}
                                     << Text([](const AppLocale &l, const QString &) { return ExtensionStoreStrings::lookup(ExtensionStoreStrings::table(), l); })
                                     << Text([](const AppLocale &l, const QString &) { return ExtensionStoreStrings::getForLocale(l); });
    QTest::addRow("browser UI") << keysOf({&BrowserUIStrings::table()})
                                << Text([](const AppLocale &l, const QString &k) { return BrowserUIStrings::lookup(BrowserUIStrings::table(), l, k); })
                                << Text(&BrowserUIStrings::getForLocale);
    QTest::addRow("chrome settings") << keysOf({&chrome::SettingsStrings::tables().main}) + chrome::SettingsStrings::tables().aliases.keys()
                                     << Text([](const AppLocale &l, const QString &k) {
                                            return chrome::SettingsStrings::lookup(chrome::SettingsStrings::tables(), l, k);
                                        })
                                     << Text(&chrome::SettingsStrings::getForLocale);
    QTest::addRow("desktop menu") << DesktopMenuStrings::table().keys
                                  << Text([](const AppLocale &l, const QString &k) { return DesktopMenuStrings::lookup(DesktopMenuStrings::table(), l, k); })
                                  << Text(&DesktopMenuStrings::getForLocale);
    QTest::addRow("main navigation") << keysOf({&MainNavStrings::table()})
                                     << Text([](const AppLocale &l, const QString &k) { return MainNavStrings::lookup(MainNavStrings::table(), l, k); })
                                     << Text(&MainNavStrings::getForLocale);
    QTest::addRow("home") << keysOf({&HomeStrings::table()})
                          << Text([](const AppLocale &l, const QString &k) { return commonLookup(HomeStrings::table(), l, k); })
                          << Text(&HomeStrings::getForLocale);
    // The reference serves the key list below. The lambdas capture nothing and fetch the tables
    // themselves, since they run after this function has returned. zhTw is not split by locale, so
    // its keys() are text keys and are added directly.
    const ThemesStrings::Tables &themes = ThemesStrings::tables();
    QTest::addRow("themes") << keysOf({&themes.collection, &themes.photo, &themes.localized, &themes.curated, &themes.wallpaper})
                                   + themes.zhTw.keys()
                            << Text([](const AppLocale &l, const QString &k) { return ThemesStrings::lookup(ThemesStrings::tables(), l, k); })
                            << Text(&ThemesStrings::getForLocale);
    // Both sides turn the locale into the same localeKey first, so a difference between them comes
    // from the tables and not from the naming of the locale.
    QTest::addRow("tabs") << keysOf({&TabsNavStrings::tables().localized, &TabsNavStrings::tables().selection})
                          << Text([](const AppLocale &l, const QString &k) {
                                 return TabsNavStrings::lookup(TabsNavStrings::tables(), TabsNavStrings::localeKey(l), k);
                             })
                          << Text([](const AppLocale &l, const QString &k) { return TabsNavStrings::forLocale(TabsNavStrings::localeKey(l), k); });
    QTest::addRow("media player") << keysOf({&MediaPlayerStrings::table()})
                                  << Text([](const AppLocale &l, const QString &k) { return MediaPlayerStrings::lookup(MediaPlayerStrings::table(), l, k); })
                                  << Text(&MediaPlayerStrings::getForLocale);
    QTest::addRow("downloads") << keysOf({&DownloadStrings::table()})
                               << Text([](const AppLocale &l, const QString &k) { return DownloadStrings::lookup(DownloadStrings::table(), l, k); })
                               << Text([](const AppLocale &l, const QString &k) { return DownloadStrings::getForLocale(l, k); });
    QTest::addRow("quick server") << sorted(QServerStrings::table().keys())
                                  << Text([](const AppLocale &l, const QString &k) { return QServerStrings::lookup(QServerStrings::table(), l, k); })
                                  << Text(&QServerStrings::getForLocale);
    // These functions take a locale code in place of an AppLocale. The same twoRegionTag()
    // conversion is made on both sides, as with the tabs above.
    QTest::addRow("notices by locale code")
        << keysOf({&NotificationStrings::table()})
        << Text([](const AppLocale &l, const QString &k) { return NotificationStrings::lookup(NotificationStrings::table(), twoRegionTag(l), k); })
        << Text([](const AppLocale &l, const QString &k) { return NotificationStrings::get(twoRegionTag(l), k); });
}

// Asks both functions for each key in each probe locale and stops at the first difference. The
// expected text comes from the whole table, so no translations are written down here and editing a
// catalog does not break the check.
void CatalogDataTest::everyLookupAnswersAsTheWholeTable()
{
    QFETCH(QStringList, keys);
    QFETCH(Text, whole);
    QFETCH(Text, read);
    // An empty key list would leave the loops below with nothing to compare.
    QVERIFY(!keys.isEmpty());
    int translated = 0;
    for (const AppLocale &locale : probeLocales()) {
        for (const QString &key : std::as_const(keys)) {
            const QString expected = whole(locale, key);
            const QString actual = read(locale, key);
            // Compared by hand so that the message can name the locale and the key: the row name
            // gives only the catalog. QFAIL returns from the function, so one difference is
            // reported per row.
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("%1 / %2: \"%3\", the whole table gives \"%4\"")
                                     .arg(locale.textForm(), key, actual, expected)));
            // Counts texts that differ from the English one. A word spelled alike in both
            // languages is not counted, which is why the check at the end asks for more than zero
            // and not for a share of the keys.
            if (locale.language() != QLatin1String("en") && expected != whole(AppLocale(QStringLiteral("en")), key))
                ++translated;
        }
    }
    // The probe reached texts of other languages, not only English and missing keys.
    QVERIFY(translated > 0);
}

// Each row is a sequence of reads and the number of parses it must cost. Together the rows fix the
// rule that one parse is kept, that of the catalog read last, until another catalog is read or the
// event loop turns.
void CatalogDataTest::tablesReadInARowShareOneParse_data()
{
    QTest::addColumn<QStringList>("reads"); // "catalog/table", or "-" for a turn of the event loop
    QTest::addColumn<int>("parses");
    const auto row = [](const char *name, std::initializer_list<const char *> reads, int parses) {
        QStringList list;
        for (const char *read : reads)
            list << QString::fromLatin1(read);
        QTest::addRow("%s", name) << list << parses;
    };
    row("two tables of one catalog", {"settings/main", "settings/overlay"}, 1);
    row("the three tables of one catalog", {"settings/main", "settings/overlay", "settings/aliases"}, 1);
    row("one table twice", {"home/main", "home/main"}, 1);
    row("two catalogs one after the other",
        {"browser_extra/main", "browser_extra/override", "chrome_settings/main", "chrome_settings/aliases"}, 2);
    // One parse is kept at a time: settings is parse 1, home is parse 2 and takes its place, so
    // the overlay needs settings parsed again as parse 3.
    row("another catalog in between", {"settings/main", "home/main", "settings/overlay"}, 3);
    row("the event loop ran in between", {"settings/main", "-", "settings/overlay"}, 2);
    // The first two reads share parse 1. The turn of the event loop drops it, so the aliases cost
    // parse 2 although no other catalog came between.
    row("the event loop ran after the last read", {"settings/main", "settings/overlay", "-", "settings/aliases"}, 2);
}

void CatalogDataTest::tablesReadInARowShareOneParse()
{
    QFETCH(QStringList, reads);
    QFETCH(int, parses);
    QCoreApplication::processEvents(); // nothing kept from earlier reads
    // The counter runs on through the whole process, so only the difference from here belongs to
    // this row.
    const int before = data::catalogReads();
    for (const QString &read : std::as_const(reads)) {
        if (read == QLatin1String("-")) {
            QCoreApplication::processEvents();
            continue;
        }
        // For "settings/main" the slash is at 8: left(8) gives "settings" and mid(9) gives "main".
        const qsizetype slash = read.indexOf(QLatin1Char('/'));
        readTable(read.left(slash), read.mid(slash + 1));
    }
    QCOMPARE(data::catalogReads() - before, parses);
}

// Reads overlay and aliases twice, once from a parse of their own and once from a parse that
// reading the main table began, and expects equal tables. Taking one table out of a kept parse
// must not change what the next one finds there.
void CatalogDataTest::aTableFromAKeptParseIsTheTableReadAlone()
{
    const QString settings = QStringLiteral("settings");
    QCoreApplication::processEvents();
    const int before = data::catalogReads();
    // These two reads share parse 1, which the event loop then drops. They are the measure for the
    // later reads.
    const LocaleTable alone = data::localeTable(settings, QStringLiteral("overlay"));
    const FlatTable aliasesAlone = data::flatTable(settings, QStringLiteral("aliases"));
    QCoreApplication::processEvents();
    // Read for its effect alone: it starts parse 2 through a different table, so the overlay and
    // aliases below come from a parse they did not begin.
    data::localeTable(settings, QStringLiteral("main"));
    QCOMPARE(data::catalogReads() - before, 2);

    const LocaleTable kept = data::localeTable(settings, QStringLiteral("overlay"));
    const FlatTable aliasesKept = data::flatTable(settings, QStringLiteral("aliases"));
    QCOMPARE(data::catalogReads() - before, 2); // both from the kept parse
    QCOMPARE(kept, alone);
    QCOMPARE(aliasesKept, aliasesAlone);
    // Two empty tables would also be equal. A known text from each shows that there was something
    // to compare.
    QCOMPARE(kept.value(QStringLiteral("de")).value(QStringLiteral("a11y_bold_text_title")), QStringLiteral("Fettschrift"));
    QCOMPARE(aliasesKept.value(QStringLiteral("about_private_title")), QStringLiteral("why_private"));
}

// Follows one running count: 1 for everything read under the hold, 2 for the first read after it,
// 3 for a class that needs two tables.
void CatalogDataTest::aHoldKeepsTheParseWhileTheEventLoopRuns()
{
    const QString settings = QStringLiteral("settings");
    QCoreApplication::processEvents();
    const int before = data::catalogReads();
    {
        // While this object lives, a turn of the event loop leaves the parse in place. The braces
        // matter: the hold ends with the block, before the next read is counted.
        const data::ParsedCatalogHold hold;
        data::localeTable(settings, QStringLiteral("main"));
        QCoreApplication::processEvents();
        {
            // Holds may be nested. When this one ends the outer one is still open, so the parse
            // has to stay.
            const data::ParsedCatalogHold inner;
            data::localeTable(settings, QStringLiteral("overlay"));
        }
        // This turn comes after the inner hold has ended. Had that end released the parse, the
        // aliases would need a second one and the count below would be 2.
        QCoreApplication::processEvents();
        data::flatTable(settings, QStringLiteral("aliases"));
        QCOMPARE(data::catalogReads() - before, 1);
    }
    // The event loop ran while the hold was open: its end released the parse.
    data::localeTable(settings, QStringLiteral("main"));
    QCOMPARE(data::catalogReads() - before, 2);

    // A class's two tables for a locale share one parse (a language no other check reads).
    QCoreApplication::processEvents();
    // A key that no table has comes back as itself, hence "none" on both sides. The count goes
    // from 2 to 3 and not to 4, since main and aliases are taken from the same parse.
    QCOMPARE(chrome::SettingsStrings::getForLocale(AppLocale(QStringLiteral("eo")), QStringLiteral("none")), QStringLiteral("none"));
    QCOMPARE(data::catalogReads() - before, 3);
}

// Rows for the plural blocks: a locale, a text, the value for n and the filled result. The value
// is passed as a string, so rows can also hold something that is not a number.
void CatalogDataTest::pluralFormsByTheLanguagesRules_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Each category has its own letter, so the result shows which form was chosen: M11 means
    // "many" for 11. The # stands for the number as it was given.
    const QString all = QStringLiteral("{n|zero:Z#|one:O#|two:T#|few:F#|many:M#|other:X#}");
    const QString oneOther = QStringLiteral("{n|one:# file|other:# files}");
    QTest::addRow("English one") << QStringLiteral("en") << oneOther << QStringLiteral("1") << QStringLiteral("1 file");
    QTest::addRow("English zero") << QStringLiteral("en") << oneOther << QStringLiteral("0") << QStringLiteral("0 files");
    QTest::addRow("English eleven") << QStringLiteral("en") << oneOther << QStringLiteral("11") << QStringLiteral("11 files");
    QTest::addRow("French zero is one") << QStringLiteral("fr") << oneOther << QStringLiteral("0") << QStringLiteral("0 file");
    QTest::addRow("Brazilian zero is one") << QStringLiteral("pt_BR") << oneOther << QStringLiteral("0") << QStringLiteral("0 file");
    QTest::addRow("European Portuguese zero") << QStringLiteral("pt") << oneOther << QStringLiteral("0") << QStringLiteral("0 files");
    // Japanese does not tell one from other, so the "one" form in the text is passed over even for
    // 1.
    QTest::addRow("Japanese has one form") << QStringLiteral("ja") << oneOther << QStringLiteral("1") << QStringLiteral("1 files");
    // Above 2 Arabic goes by the last two digits: 103 ends in 03 and is "few", 111 ends in 11 and
    // is "many". "One" and "two" are for exactly 1 and 2, so 102 takes "other", as 100 does.
    for (const auto &[value, form] : std::initializer_list<std::pair<const char *, const char *>>{
             {"0", "Z0"}, {"1", "O1"}, {"2", "T2"}, {"3", "F3"}, {"10", "F10"}, {"11", "M11"}, {"99", "M99"}, {"100", "X100"}, {"102", "X102"}, {"103", "F103"}, {"111", "M111"}})
        QTest::addRow("Arabic %s", value) << QStringLiteral("ar") << all << QString::fromLatin1(value) << QString::fromLatin1(form);
    // Russian goes by the last digit, except for numbers ending in 11 to 14: 21 is "one" but 11 is
    // "many", 24 is "few" but 12 is "many".
    for (const auto &[value, form] : std::initializer_list<std::pair<const char *, const char *>>{
             {"1", "O1"}, {"21", "O21"}, {"11", "M11"}, {"2", "F2"}, {"24", "F24"}, {"12", "M12"}, {"5", "M5"}, {"0", "M0"}})
        QTest::addRow("Russian %s", value) << QStringLiteral("ru") << all << QString::fromLatin1(value) << QString::fromLatin1(form);
    // Unlike Russian, Polish keeps "one" for exactly 1, so 21 is "many". 22 is "few" in both.
    QTest::addRow("Polish 21") << QStringLiteral("pl") << all << QStringLiteral("21") << QStringLiteral("M21");
    QTest::addRow("Polish 22") << QStringLiteral("pl") << all << QStringLiteral("22") << QStringLiteral("F22");
    // Czech uses "few" for 2 to 4 and "other" for whole numbers from 5 up. Its "many" is for
    // fractions, so 5 gives X5 and not M5.
    QTest::addRow("Czech 3") << QStringLiteral("cs") << all << QStringLiteral("3") << QStringLiteral("F3");
    QTest::addRow("Czech 5") << QStringLiteral("cs") << all << QStringLiteral("5") << QStringLiteral("X5");
    QTest::addRow("Hebrew 2") << QStringLiteral("he") << all << QStringLiteral("2") << QStringLiteral("T2");
    // The form is chosen by 2, the size of the number, while # still shows the sign.
    QTest::addRow("negative counts by their size") << QStringLiteral("ru") << all << QStringLiteral("-2") << QStringLiteral("F-2");
    // A category the text has no form for takes "other".
    QTest::addRow("missing form") << QStringLiteral("ar") << oneOther << QStringLiteral("2") << QStringLiteral("2 files");
    // What a translation or a value can do wrong leaves the text readable and never loops.
    QTest::addRow("not a number") << QStringLiteral("en") << oneOther << QStringLiteral("many") << oneOther;
    // 5 is "few" in Arabic. The text has neither "few" nor the "other" it would fall back to, so
    // the block stays as written.
    QTest::addRow("no other form") << QStringLiteral("ar") << QStringLiteral("{n|one:# file}") << QStringLiteral("5") << QStringLiteral("{n|one:# file}");
    QTest::addRow("unclosed block") << QStringLiteral("en") << QStringLiteral("{n|one:# file") << QStringLiteral("1") << QStringLiteral("{n|one:# file");
    QTest::addRow("block and plain placeholder") << QStringLiteral("en") << QStringLiteral("{n|one:# file|other:# files} {n}") << QStringLiteral("2") << QStringLiteral("2 files 2");
    // Each block chooses for itself from the same n, and a form without # simply leaves the number
    // out.
    QTest::addRow("two blocks") << QStringLiteral("en") << QStringLiteral("{n|one:# file|other:# files}, {n|one:it|other:all}") << QStringLiteral("1") << QStringLiteral("1 file, it");
    QTest::addRow("plain placeholder") << QStringLiteral("en") << QStringLiteral("{n} files") << QStringLiteral("3") << QStringLiteral("3 files");
    // The smallest 64-bit integer. Its size does not fit a signed 64-bit integer, so finding the
    // form by negating the value would overflow.
    QTest::addRow("huge") << QStringLiteral("en") << oneOther << QStringLiteral("-9223372036854775808") << QStringLiteral("-9223372036854775808 files");
}

void CatalogDataTest::pluralFormsByTheLanguagesRules()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(fillPlaceholders(text, {{QStringLiteral("n"), value}}, locale), expected);
}

// Filled once: a value's markup, a brace, or a placeholder (its own, another entry's) shows as it
// was given, and nothing a value put in is filled again.
void CatalogDataTest::valuesShowAsTheyWereGiven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("expected");
    // The site stands before the count, so a brace or direction mark that escaped from the value
    // would reach the words and the number after it.
    const QString both = QStringLiteral("{site} · {n|one:# file|other:# files}");
    QTest::addRow("its own placeholder") << both << QStringLiteral("{site}") << QStringLiteral("{site} · 2 files");
    QTest::addRow("markup") << both << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b> · 2 files");
    QTest::addRow("an open brace") << both << QStringLiteral("{") << QStringLiteral("{ · 2 files");
    // The text's own {} is filled with 2 from the entry that has an empty name. The {} that came
    // in as the site's value stays, because the filled text is not gone through again.
    QTest::addRow("a nameless placeholder") << QStringLiteral("{site}: {}%") << QStringLiteral("{}") << QStringLiteral("{}: 2%");
    QTest::addRow("a Qt argument") << both << QStringLiteral("%1") << QStringLiteral("%1 · 2 files");
    // A value's own direction marks stay inside an isolate, whose end closes what the value left
    // open: the words after it keep their order.
    const QString isolated = QString(QChar(0x2068)) + QChar(0x202E) + QStringLiteral("evil") + QChar(0x2069);
    QTest::addRow("a right-to-left override") << both << QString(QChar(0x202E)) + QStringLiteral("evil")
                                              << isolated + QStringLiteral(" · 2 files");
    // Unicode's direction marks. FSI (2068) and RLI (2067) open an isolate that PDI (2069) closes;
    // RLO (202E) and RLE (202B) open an override and an embedding that PDF (202C) closes. The rows
    // below count on this pairing.
    const QString fsi(QChar(0x2068)), rli(QChar(0x2067)), pdi(QChar(0x2069)), pdf(QChar(0x202C)), rlo(QChar(0x202E)), rle(QChar(0x202B));
    // Two ends follow the x: the first closes the RLI the value left open, the second closes the
    // FSI put around the value.
    QTest::addRow("an isolate left open") << both << rli + QStringLiteral("x") << fsi + rli + QStringLiteral("x") + pdi + pdi + QStringLiteral(" · 2 files");
    // A hostile value ends the isolate around it first, then turns what follows around: the end it
    // did not open is dropped, so its override stays inside.
    QTest::addRow("an isolate's end, then an override") << both << pdi + rlo + QStringLiteral("evil")
                                                        << fsi + rlo + QStringLiteral("evil") + pdi + QStringLiteral(" · 2 files");
    // Nothing is open in the value, so its PDF is dropped. The value is still wrapped in an
    // isolate, although no mark is left inside.
    QTest::addRow("an embedding's end it did not open") << both << pdf + QStringLiteral("x") << fsi + QStringLiteral("x") + pdi + QStringLiteral(" · 2 files");
    // The first PDI matches the value's RLI and stays. The second would close the outer isolate
    // before the y, so it is dropped.
    QTest::addRow("an isolate it opened and closed") << both << rli + QStringLiteral("x") + pdi + pdi + QStringLiteral("y")
                                                     << fsi + rli + QStringLiteral("x") + pdi + QStringLiteral("y") + pdi + QStringLiteral(" · 2 files");
    // The same count for embeddings: the first PDF closes the RLE and stays, the second has
    // nothing to close.
    QTest::addRow("an embedding closed, one more end") << both << rle + QStringLiteral("x") + pdf + pdf
                                                       << fsi + rle + QStringLiteral("x") + pdf + pdi + QStringLiteral(" · 2 files");
    // A paragraph separator would end the isolate and leave the override after it open over the
    // rest of the sentence: inside the sealed value it is a space.
    QTest::addRow("a paragraph separator, then an override") << both << QStringLiteral("x") + QChar(0x2029) + rlo + QStringLiteral("evil")
                                                             << fsi + QStringLiteral("x ") + rlo + QStringLiteral("evil") + pdi + QStringLiteral(" · 2 files");
    // U+0085 also ends a paragraph for the direction rules, so it becomes a space just as U+2029
    // does.
    QTest::addRow("a next line, then an override") << both << QStringLiteral("x") + QChar(0x85) + rlo + QStringLiteral("evil")
                                                   << fsi + QStringLiteral("x ") + rlo + QStringLiteral("evil") + pdi + QStringLiteral(" · 2 files");
    QTest::addRow("a line feed in an isolate left open") << both << rli + QStringLiteral("x\ny")
                                                         << fsi + rli + QStringLiteral("x y") + pdi + pdi + QStringLiteral(" · 2 files");
    // Letters written right to left are not marks. A value without any direction marks goes in
    // unchanged, with no isolate around it.
    QTest::addRow("Arabic letters alone: no marks") << both << QStringLiteral("موقع") << QStringLiteral("موقع · 2 files");
}

void CatalogDataTest::valuesShowAsTheyWereGiven()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, expected);
    // The count is 2 in every row and only the site's value varies. The entry with the empty name
    // serves the row whose text contains {}; the other texts do not use it.
    QCOMPARE(fillPlaceholders(text, {{QStringLiteral("site"), first}, {QStringLiteral("n"), QStringLiteral("2")}, {QString(), QStringLiteral("2")}},
                              QStringLiteral("en")),
             expected);
}

// An Arabic catalog text with a site name that closes the isolate around it and then overrides
// the direction: the override ends with the name, and the Arabic words keep their order.
void CatalogDataTest::hostileMarksStayInsideAnArabicText()
{
    // catalogText() is given no locale here and answers in the app's language, so that has to be
    // set first.
    AppLocaleSource::instance().setLocaleTag(QStringLiteral("ar"));
    const QString site = QString(QChar(0x2069)) + QChar(0x202E) + QStringLiteral("evil");
    const QString shown = catalogText(QStringLiteral("quick_download"), QStringLiteral("preview_title_video"), {{QStringLiteral("site"), site}});
    // Set back before the comparison: a failing QCOMPARE returns at once and would leave the app
    // in Arabic for the checks that follow.
    AppLocaleSource::instance().setLocaleTag(QStringLiteral("en"));
    // The site's own leading PDI is missing from the expected text, because it closed nothing
    // within the value. The final PDI belongs to the isolate around the name and ends the override
    // with it.
    QCOMPARE(shown, QStringLiteral("فيديو ") + QChar(0x2068) + QChar(0x202E) + QStringLiteral("evil") + QChar(0x2069));
}

// Rows with real sentences from the catalog, so they check the translators' plural blocks as well
// as the choice of form. Rewording items_chosen in one of these languages means changing its rows
// here.
void CatalogDataTest::catalogCountsTakeTheirLanguagesForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::addRow("English one") << QStringLiteral("en") << 1 << QStringLiteral("1 item will be downloaded");
    QTest::addRow("English two") << QStringLiteral("en") << 2 << QStringLiteral("2 items will be downloaded");
    QTest::addRow("German one") << QStringLiteral("de") << 1 << QStringLiteral("1 Element wird heruntergeladen");
    QTest::addRow("German five") << QStringLiteral("de") << 5 << QStringLiteral("5 Elemente werden heruntergeladen");
    QTest::addRow("Russian three") << QStringLiteral("ru") << 3 << QStringLiteral("Будут скачаны 3 элемента");
    QTest::addRow("Russian five") << QStringLiteral("ru") << 5 << QStringLiteral("Будут скачаны 5 элементов");
    // The Arabic forms for one and two say the number in the noun itself, so no digit appears in
    // the result.
    QTest::addRow("Arabic two") << QStringLiteral("ar") << 2 << QStringLiteral("سيتم تنزيل عنصرين");
    QTest::addRow("Arabic four") << QStringLiteral("ar") << 4 << QStringLiteral("سيتم تنزيل 4 عناصر");
    QTest::addRow("Arabic one") << QStringLiteral("ar") << 1 << QStringLiteral("سيتم تنزيل عنصر واحد");
    QTest::addRow("Arabic five") << QStringLiteral("ar") << 5 << QStringLiteral("سيتم تنزيل 5 عناصر");
    QTest::addRow("Arabic twenty-one") << QStringLiteral("ar") << 21 << QStringLiteral("سيتم تنزيل 21 عنصرًا");
    QTest::addRow("Arabic hundred") << QStringLiteral("ar") << 100 << QStringLiteral("سيتم تنزيل 100 عنصر");
    QTest::addRow("Russian one") << QStringLiteral("ru") << 1 << QStringLiteral("Будет скачан 1 элемент");
    QTest::addRow("Russian two") << QStringLiteral("ru") << 2 << QStringLiteral("Будут скачаны 2 элемента");
    // 21 takes the same singular sentence as 1, verb included, while 2 and 0 take plural ones:
    // each form holds the whole sentence, not just the noun.
    QTest::addRow("Russian twenty-one") << QStringLiteral("ru") << 21 << QStringLiteral("Будет скачан 21 элемент");
    QTest::addRow("Russian zero") << QStringLiteral("ru") << 0 << QStringLiteral("Будут скачаны 0 элементов");
    QTest::addRow("Polish two") << QStringLiteral("pl") << 2 << QStringLiteral("Zostaną pobrane 2 elementy");
}

// The quick downloader's count through the catalog, in the app's language.
void CatalogDataTest::catalogCountsTakeTheirLanguagesForm()
{
    QFETCH(QString, locale);
    QFETCH(int, count);
    QFETCH(QString, expected);
    AppLocaleSource::instance().setLocaleTag(locale);
    const QString shown = catalogText(QStringLiteral("quick_download"), QStringLiteral("items_chosen"),
                                      {{QStringLiteral("n"), QString::number(count)}});
    // The text has been fetched by now, so the locale can go back to English before a failed
    // comparison could leave the function early.
    AppLocaleSource::instance().setLocaleTag(QStringLiteral("en"));
    QCOMPARE(shown, expected);
}

// Makes a main() with a QCoreApplication and no GUI, which is enough for the processEvents() calls
// above. The moc file is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(CatalogDataTest)
#include "catalogdatatest.moc"
