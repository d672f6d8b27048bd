/*
 * Gives the i18n tests their data and one way into catalogs whose tables and lookups differ in
 * shape. The coverage JSON yields the expected locales and keys, from which the marked builders
 * make tables whose texts name their own locale and key. For real catalogs, catalogText returns
 * what a lookup answers, fallbacks included, while heldTexts returns what the tables of one
 * section contain. Both also accept the name of a review group and pass its keys on to the member
 * catalogs. The review documents are listed with their sections, and their Markdown rows are
 * parsed into the same section and key terms.
 */
#include "fixture.h"
#include "i18n/accountstrings.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/downloadstrings.h"
#include "i18n/mediastrings.h"
#include "i18n/settingsstrings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace corvane::i18n::testing {

// The file is parsed on the first call and the object is kept for the rest of the run. A file that
// cannot be opened ends the process, since the tests would otherwise pass over empty data; content
// that is not valid JSON gives an empty object.
QJsonObject coverage()
{
    static const QJsonObject root = [] {
        QFile file(QStringLiteral(CORVANE_I18N_TEST_DATA "/coverage.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("coverage data missing");
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return root;
}

// An unknown catalog or table is no error: a missing JSON value converts to an empty object, so
// the helpers built on this one return empty lists and texts. A misspelt name therefore shows up
// as nothing to check.
QJsonObject coverageTable(const QString &catalog, const QString &table)
{
    return coverage().value(catalog).toObject().value(table).toObject();
}

QStringList coverageLocales(const QString &catalog, const QString &table)
{
    return coverageTable(catalog, table).value(QStringLiteral("locales")).toVariant().toStringList();
}

// Lists the keys under "required" for one locale, in file order. That order matters to
// markedJoined and markedIndexed, which pair keys and texts by position.
QStringList requiredKeys(const QString &catalog, const QString &table, const QString &locale)
{
    return coverageTable(catalog, table).value(QStringLiteral("required")).toObject().value(locale).toVariant().toStringList();
}

QString englishText(const QString &catalog, const QString &table, const QString &key)
{
    return coverageTable(catalog, table).value(QStringLiteral("english")).toObject().value(key).toString();
}

// The mark shows where a text came from: locale de and key title give "de:title". A test that asks
// for a German text and gets "en:title" can see that the English fallback answered.
QString mark(const QString &locale, const QString &key)
{
    return locale + QLatin1Char(':') + key;
}

LocaleTable markedTable(const QString &catalog, const QString &table)
{
    LocaleTable result;
    for (const QString &locale : coverageLocales(catalog, table)) {
        // operator[] creates the locale's entry even when it has no required keys, so the locale
        // is still present in the table, with an empty set of texts.
        auto &texts = result[locale];
        for (const QString &key : requiredKeys(catalog, table, locale))
            texts.insert(key, mark(locale, key));
    }
    return result;
}

// Turns the locale-major table inside out: {"de": {"title": "de:title"}} becomes {"title": {"de":
// "de:title"}}. A locale without required keys leaves no trace here, unlike in markedTable,
// because entries are created per text.
KeyTable markedKeyTable(const QString &catalog, const QString &table)
{
    KeyTable result;
    const LocaleTable byLocale = markedTable(catalog, table);
    for (auto it = byLocale.begin(); it != byLocale.end(); ++it)
        for (auto text = it->begin(); text != it->end(); ++text)
            result[text.key()].insert(it.key(), *text);
    return result;
}

FlatTable markedFlat(const QString &catalog, const QString &table)
{
    // Locale-text tables hold one text per locale; flat override tables one text per key.
    FlatTable result;
    const QStringList locales = coverageLocales(catalog, table);
    // The shape is chosen from the data. One locale with several required keys, say zh_TW with a
    // and b, gives {a: "zh_TW:a", b: "zh_TW:b"}. Anything else is keyed by locale, so en and de in
    // a table called title give {en: "en:title", de: "de:title"}.
    if (locales.size() == 1 && requiredKeys(catalog, table, locales.first()).size() > 1) {
        for (const QString &key : requiredKeys(catalog, table, locales.first()))
            result.insert(key, mark(locales.first(), key));
        return result;
    }
    for (const QString &locale : locales)
        result.insert(locale, mark(locale, table));
    return result;
}

// Packs the texts of a locale into one string: keys a and b with the default separator give the de
// row "de:a|de:b". Each row is built from the English key list, so all rows split into the same
// number of parts, whatever a locale's own required list says.
JoinedTable markedJoined(const QString &catalog, const QString &table)
{
    const QJsonObject object = coverageTable(catalog, table);
    JoinedTable result;
    // the coverage file lists the keys of locale en in the catalog's order
    result.keys = requiredKeys(catalog, table, QStringLiteral("en"));
    result.separator = object.value(QStringLiteral("separator")).toString(QStringLiteral("|"));
    for (const QString &locale : coverageLocales(catalog, table)) {
        QStringList parts;
        for (const QString &key : result.keys)
            parts << mark(locale, key);
        result.rows.insert(locale, parts.join(result.separator));
    }
    return result;
}

// Same pairing as markedJoined, but the texts stay a list: the text at index i belongs to the key
// at index i. Changing the order of one side without the other would attach texts to the wrong
// keys.
IndexedTable markedIndexed(const QString &catalog, const QString &table)
{
    IndexedTable result;
    result.keys = requiredKeys(catalog, table, QStringLiteral("en"));
    for (const QString &locale : coverageLocales(catalog, table)) {
        QStringList texts;
        for (const QString &key : result.keys)
            texts << mark(locale, key);
        result.texts.insert(locale, texts);
    }
    return result;
}

namespace {

// A file that cannot be opened gives a null document, which reads as an empty array or object.
// Unlike coverage(), the callers of this helper go on with no entries.
QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

} // namespace

// Read once and kept. heldTexts filters the media group by this list, so an empty list leaves that
// group with no held texts at all.
QStringList enforcedCatalogs()
{
    static const QStringList list =
        QVariant(readJson(QStringLiteral(CORVANE_I18N_TEST_DATA "/enforced.json")).array().toVariantList()).toStringList();
    return list;
}

// The whole file is cached on the first call and then indexed by catalog and table; a pair that is
// not listed gives an empty object.
QJsonObject sameAsEnglish(const QString &catalog, const QString &table)
{
    static const QJsonObject root = readJson(QStringLiteral(CORVANE_I18N_TEST_DATA "/same_as_english.json")).object();
    return root.value(catalog).toObject().value(table).toObject();
}

QJsonArray englishFallbacks(const QString &catalog, const QString &table)
{
    static const QJsonObject root = readJson(QStringLiteral(CORVANE_I18N_TEST_DATA "/english_fallbacks.json")).object();
    return root.value(catalog).toObject().value(table).toArray();
}

// Each locale has a file of its own, so "de" reads de.json. Nothing is cached: a caller that loops
// over many texts should fetch the glossary once, outside the loop.
QJsonObject glossary(const QString &locale)
{
    return readJson(QStringLiteral(CORVANE_I18N_GLOSSARY "/") + locale + QStringLiteral(".json")).object();
}

// U+200F is the right-to-left mark, an invisible character that would make otherwise equal texts
// compare as different. One leading mark is removed; further marks, and marks inside the text,
// stay.
QString withoutLeadingMark(const QString &text)
{
    return text.startsWith(QChar(0x200F)) ? text.mid(1) : text;
}

// Replaces placeholders with plausible values, so "{count} of {total}" becomes "3 of 12". The
// braces are part of the search text, which keeps {n} from touching {name}. No sample value
// contains a brace, so the order of the pairs does not affect the result.
QString filledWithSamples(const QString &text)
{
    static const QList<QPair<QString, QString>> samples{
        {QStringLiteral("{n}"), QStringLiteral("3")},
        {QStringLiteral("{t}"), QStringLiteral("8")},
        {QStringLiteral("{z}"), QStringLiteral("110")},
        {QStringLiteral("{year}"), QStringLiteral("2026")},
        {QStringLiteral("{version}"), QStringLiteral("1.4.2")},
        {QStringLiteral("{u}"), QStringLiteral("example.com")},
        {QStringLiteral("{d}"), QStringLiteral("example.com")},
        {QStringLiteral("{q}"), QStringLiteral("travel tips")},
        {QStringLiteral("{p}"), QStringLiteral("Ocean")},
        {QStringLiteral("{category}"), QStringLiteral("Cookies")},
        {QStringLiteral("{provider}"), QStringLiteral("Perplexity")},
        {QStringLiteral("{platform}"), QStringLiteral("Windows")},
        {QStringLiteral("{current}"), QStringLiteral("3")},
        {QStringLiteral("{total}"), QStringLiteral("12")},
        {QStringLiteral("{day}"), QStringLiteral("3")},
        {QStringLiteral("{month}"), QStringLiteral("Mar")},
        {QStringLiteral("{host}"), QStringLiteral("example.com")},
        {QStringLiteral("{name}"), QStringLiteral("Tampermonkey")},
        {QStringLiteral("{count}"), QStringLiteral("3")},
        {QStringLiteral("{added}"), QStringLiteral("2")},
        {QStringLiteral("{updated}"), QStringLiteral("0")},
        {QStringLiteral("{skipped}"), QStringLiteral("1")},
        {QStringLiteral("{site}"), QStringLiteral("example.com")},
        {QStringLiteral("{pct}"), QStringLiteral("42")},
        {QStringLiteral("{attempt}"), QStringLiteral("2")},
        {QStringLiteral("{}"), QStringLiteral("42.6")},
    };
    QString filled = text;
    for (const auto &[placeholder, value] : samples)
        filled.replace(placeholder, value);
    // Any placeholder this list does not know still gets a Latin value.
    static const QRegularExpression rest(QStringLiteral(R"(\{[A-Za-z_]+\})"));
    // Has to run after the list, or the listed placeholders would lose their own values too. A
    // name such as {file_name} becomes "Sample"; the pattern needs at least one character between
    // the braces, so {} depends on its entry in the list.
    filled.replace(rest, QStringLiteral("Sample"));
    return filled;
}

namespace {

// Returns one excerpt per match, with up to six characters of context on either side, so that a
// failure message shows where the problem is. An empty list means that the pattern was not found.
QStringList findings(const QString &text, const QRegularExpression &pattern)
{
    QStringList result;
    for (const auto &match : pattern.globalMatch(text)) {
        // The start is clamped to 0 for matches near the beginning, and mid() stops at the end of
        // the text. A match from 10 to 12 gives start 4 and length 12 + 6 - 4 = 14; a match from 2
        // to 4 gives start 0 and length 10.
        const qsizetype from = qMax<qsizetype>(0, match.capturedStart() - 6);
        result << text.mid(from, match.capturedEnd() + 6 - from);
    }
    return result;
}

} // namespace

// The joined forms of these letters need a zero-width joiner (U+200D) after the al-lakuna. With
// the joiner in place the two characters are no longer neighbours and the pattern does not match,
// so what is returned are the spots where it is absent.
QStringList sinhalaJoinerFindings(const QString &text)
{
    // al-lakuna (U+0DCA) followed directly by rayanna (U+0DBB) or yayanna (U+0DBA)
    static const QRegularExpression pattern(QStringLiteral("\\x{0DCA}[\\x{0DBB}\\x{0DBA}]"));
    return findings(text, pattern);
}

// The prefix is normally set off from its verb by a zero-width non-joiner (U+200C). The lookbehind
// rejects a preceding letter or non-joiner, which ties the match to the start of a word. The
// lookahead wants a letter right after the prefix, so a following U+200C or space gives no
// finding.
QStringList persianJoinerFindings(const QString &text)
{
    // می or نمی at the start of a word, followed directly by an Arabic-script letter
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\x{0621}-\\x{064A}\\x{067E}-\\x{06D3}\\x{200C}])\\x{0646}?\\x{0645}\\x{06CC}"
                       "(?=[\\x{0621}-\\x{064A}\\x{067E}-\\x{06D3}])"));
    return findings(text, pattern);
}

namespace {

// A section name that is not a locale. It selects the override table of browser_extra directly, so
// it has to be compared before a section is turned into an AppLocale.
const QString kOverrideSection = QStringLiteral("zh_TW/override");

// The locale-major catalogs read through a lookup of one locale and a key: their own lookup for the
// text a user sees, their table for what a section holds.
struct LocaleMajorCatalog {
    // Plain function pointers, so an entry can be the address of a static function or a lambda
    // without captures.
    QString (*text)(const AppLocale &, const QString &);
    const LocaleTable &(*table)();
};

// catalogText and heldTexts both end in this map, so one entry serves the lookup and the table of
// a catalog. The lambdas give their lookups the exact signature that the text pointer requires;
// the other entries match it already.
const QHash<QString, LocaleMajorCatalog> &localeMajorCatalogs()
{
    static const QHash<QString, LocaleMajorCatalog> catalogs{
        {QStringLiteral("downloads"), {[](const AppLocale &l, const QString &k) { return DownloadStrings::getForLocale(l, k); }, &DownloadStrings::table}},
        {QStringLiteral("youtube"), {&YoutubeStrings::getForLocale, &YoutubeStrings::table}},
        {QStringLiteral("download1"), {&Download1Strings::getForLocale, &Download1Strings::table}},
        {QStringLiteral("floating"), {&FloatingStrings::getForLocale, &FloatingStrings::table}},
        {QStringLiteral("downloads_search"),
         {[](const AppLocale &l, const QString &k) { return DownloadsSearchStrings::getForLocale(l, k); }, &DownloadsSearchStrings::table}},
        {QStringLiteral("quality"), {&QualityStrings::getForLocale, &QualityStrings::table}},
        {QStringLiteral("auth_cookie"),
         {[](const AppLocale &l, const QString &k) { return AuthCookieStrings::getForLocale(l, k); }, &AuthCookieStrings::table}},
        {QStringLiteral("faq"), {&FAQStrings::getForLocale, &FAQStrings::table}},
        {QStringLiteral("payment_methods"), {&PaymentMethodsStrings::getForLocale, &PaymentMethodsStrings::table}},
        {QStringLiteral("search_engine"), {&SearchEngineStrings::getForLocale, &SearchEngineStrings::table}},
    };
    return catalogs;
}

// One review covers the downloads and help catalogs together: its keys read "<catalog>/<key>" and
// each section is a locale of any of them.
const QString kDownloadsHelp = QStringLiteral("downloads_help");
// Each name here is passed back to catalogText and heldTexts, so it also needs an entry in
// localeMajorCatalogs. Without one, those functions run through to their qFatal.
const QStringList kDownloadsHelpCatalogs{
    QStringLiteral("downloads"), QStringLiteral("youtube"), QStringLiteral("download1"), QStringLiteral("floating"),
    QStringLiteral("downloads_search"), QStringLiteral("quality"), QStringLiteral("auth_cookie"), QStringLiteral("faq"),
    QStringLiteral("payment_methods"), QStringLiteral("search_engine")};

// The union of the catalogs' locales without en, in the order they are first met. A locale that a
// single catalog translates still becomes a section; with {de, fr} and {fr, ja} the result is de,
// fr, ja.
QStringList downloadsHelpSections()
{
    QStringList sections;
    for (const QString &catalog : kDownloadsHelpCatalogs)
        for (const QString &locale : coverageLocales(catalog, QStringLiteral("main")))
            if (locale != QLatin1String("en") && !sections.contains(locale))
                sections << locale;
    return sections;
}

// Goes by the "main" table in the coverage data, so a catalog without a table of that name gives
// an empty list.
QStringList translatedLocales(const QString &catalog)
{
    QStringList locales = coverageLocales(catalog, QStringLiteral("main"));
    locales.removeAll(QStringLiteral("en"));
    return locales;
}

// The account, tool-server, site-settings, backup and settings-search catalogs, reviewed together.
const QString kAccountsSettings = QStringLiteral("accounts_settings");
// Keys of this group carry no catalog prefix, so they have to be unique across these catalogs. For
// a shared key, accountsSettingsCatalog would pick the first owner, while the merge in heldTexts
// would keep the text of the last one.
const QStringList kAccountsSettingsCatalogs{QStringLiteral("account"), QStringLiteral("ios_account"), QStringLiteral("mcp"),
                                            QStringLiteral("site_settings"), QStringLiteral("data_transfer"),
                                            QStringLiteral("settings_search")};

// The catalog of the review group whose English table holds the key.
QString accountsSettingsCatalog(const QString &key)
{
    // Ownership is decided by the English texts, because a translation may lack the key. A key
    // that no catalog holds gives an empty name, which catalogText answers with the key itself.
    for (const QString &catalog : kAccountsSettingsCatalogs)
        if (heldTexts(catalog, QStringLiteral("en")).contains(key))
            return catalog;
    return {};
}

// Collected like downloadsHelpSections: a union in first-seen order, so a locale counts as soon as
// one catalog of the group translates it.
QStringList accountsSettingsLocales()
{
    QStringList locales;
    for (const QString &catalog : kAccountsSettingsCatalogs)
        for (const QString &locale : translatedLocales(catalog))
            if (!locales.contains(locale))
                locales << locale;
    return locales;
}

// The smaller browser-window catalogs are reviewed together: their keys are written
// "<catalog>/<key>" (desktop_menu/new_tab), since several catalogs share a key.
const QString kBrowserWindow = QStringLiteral("browser_window");

QString browserWindowText(const QString &section, const QString &qualified)
{
    // Split at the first slash: "desktop_menu/new_tab" gives desktop_menu and new_tab. The key
    // must be qualified; without a slash both halves are the whole text, which ends in qFatal
    // unless that text happens to be a catalog name.
    const qsizetype slash = qualified.indexOf(QLatin1Char('/'));
    const QString catalog = qualified.left(slash);
    const QString key = qualified.mid(slash + 1);
    const AppLocale locale = AppLocale::fromTag(section);
    // These two are answered by the browser-extra lookup, the same route that a user's text takes,
    // whereas browserWindowHeld reads their own tables.
    if (catalog == QLatin1String("extension") || catalog == QLatin1String("extension_permission"))
        return BrowserExtraStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("bookmark"))
        return BookmarkStrings::getForLocale(locale, key);
    // This catalog has a single text per locale, so the key plays no part; browserWindowHeld files
    // that text under ext_store_name.
    if (catalog == QLatin1String("extension_store"))
        return ExtensionStoreStrings::getForLocale(locale);
    if (catalog == QLatin1String("desktop_menu"))
        return DesktopMenuStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("desktop_tab_context")) {
        const DesktopTabContextStrings::Tables &tables = DesktopTabContextStrings::tables();
        // The lookup returns a list, joined here into one text because browserWindowHeld also
        // enters this row as one unsplit text.
        if (key == QLatin1String("split_row"))
            return DesktopTabContextStrings::splitRowForLocale(tables, locale).join(QLatin1Char('|'));
        if (key == QLatin1String("close_split_view"))
            return DesktopTabContextStrings::closeSplitViewForLocale(tables, locale);
        // Reached for duplicate_tab, and equally for any other key of this catalog that the two
        // tests above do not catch.
        return DesktopTabContextStrings::duplicateTabForLocale(tables, locale);
    }
    if (catalog == QLatin1String("browser_ui"))
        return BrowserUIStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("chrome_settings"))
        return chrome::SettingsStrings::getForLocale(locale, key);
    qFatal("no lookup for %s", qPrintable(qualified));
}

// Collects what the tables contain for the section, without any fallback. A catalog that lacks the
// section adds nothing, so a missing translation shows as a missing key and not as an English
// text.
QHash<QString, QString> browserWindowHeld(const QString &section)
{
    QHash<QString, QString> held;
    // The prefix keeps catalogs that share a key apart; without it the later insert would replace
    // the earlier text.
    const auto add = [&](const char *catalog, const QString &key, const QString &text) {
        held.insert(QLatin1String(catalog) + QLatin1Char('/') + key, text);
    };
    // Keys and texts are paired by position up to the shorter list. Three keys with two texts give
    // two entries, and the third key counts as not held.
    const auto addRow = [&](const char *catalog, const QStringList &keys, const QStringList &texts) {
        for (qsizetype i = 0; i < keys.size() && i < texts.size(); ++i)
            add(catalog, keys.at(i), texts.at(i));
    };
    // Iterators from separate table() calls are compared here, which is valid as long as the calls
    // return the same object.
    if (const auto texts = ExtensionStrings::table().texts.constFind(section); texts != ExtensionStrings::table().texts.constEnd())
        addRow("extension", ExtensionStrings::table().keys, *texts);
    // Joined rows are split with the separator stored in their own table. split() keeps empty
    // parts, so "a||c" still gives three texts and the third stays with the third key.
    const JoinedTable &permissions = ExtensionPermissionStrings::table();
    if (permissions.rows.contains(section))
        addRow("extension_permission", permissions.keys, permissions.rows.value(section).split(permissions.separator));
    const JoinedTable &menu = DesktopMenuStrings::table();
    if (menu.rows.contains(section))
        addRow("desktop_menu", menu.keys, menu.rows.value(section).split(menu.separator));
    if (ExtensionStoreStrings::table().contains(section))
        add("extension_store", QStringLiteral("ext_store_name"), ExtensionStoreStrings::table().value(section));
    // The three tables are checked one by one, since a section may be in one and not in another.
    // The contains() test matters: value() gives an empty text for an absent section, and that
    // would be entered as if it were held.
    const DesktopTabContextStrings::Tables &context = DesktopTabContextStrings::tables();
    if (context.splitRow.contains(section))
        add("desktop_tab_context", QStringLiteral("split_row"), context.splitRow.value(section));
    if (context.closeSplitView.contains(section))
        add("desktop_tab_context", QStringLiteral("close_split_view"), context.closeSplitView.value(section));
    if (context.duplicateTab.contains(section))
        add("desktop_tab_context", QStringLiteral("duplicate_tab"), context.duplicateTab.value(section));
    // Needs no test for the section: value() gives an empty hash for an unknown one, and the loop
    // then adds nothing.
    const auto addTable = [&](const char *catalog, const QHash<QString, QString> &texts) {
        for (auto t = texts.begin(); t != texts.end(); ++t)
            add(catalog, t.key(), t.value());
    };
    addTable("bookmark", BookmarkStrings::table().value(section));
    addTable("browser_ui", BrowserUIStrings::table().value(section));
    addTable("chrome_settings", chrome::SettingsStrings::tables().main.value(section));
    return held;
}

} // namespace

namespace {

// The navigation and home catalogs, each read through its own lookup for a locale tag.
const QStringList kNavigationHomeCatalogs{QStringLiteral("main_nav"), QStringLiteral("home"),
                                          QStringLiteral("tabs_nav"), QStringLiteral("onboarding"),
                                          QStringLiteral("link_storage"), QStringLiteral("links_urls"),
                                          QStringLiteral("app_update"), QStringLiteral("rating_dialog")};
// Their shared review names a row "<catalog>/<key>".
const QString kNavigationHomeReview = QStringLiteral("navigation_home");

// An empty optional means that the catalog is not one of this family, which is how catalogText
// knows to try its other branches. It does not mean that the key is missing; that case is left to
// each catalog's lookup.
std::optional<QString> navigationHomeText(const QString &catalog, const QString &section, const QString &key)
{
    const AppLocale locale = AppLocale::fromTag(section);
    if (catalog == QLatin1String("main_nav"))
        return MainNavStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("home"))
        return HomeStrings::getForLocale(locale, key);
    // This lookup takes the catalog's own locale key in place of an AppLocale, so the locale is
    // converted first.
    if (catalog == QLatin1String("tabs_nav"))
        return TabsNavStrings::forLocale(TabsNavStrings::localeKey(locale), key);
    if (catalog == QLatin1String("onboarding"))
        return OnboardingStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("link_storage"))
        return LinkStorageStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("links_urls"))
        return LinksUrlsStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("app_update"))
        return AppUpdateStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("rating_dialog"))
        return RatingDialogStrings::getForLocale(locale, key);
    return std::nullopt;
}

// Two kinds of nothing are kept apart: an empty hash is a known catalog without texts for the
// section, an empty optional is an unknown catalog. A name added to kNavigationHomeCatalogs needs
// a branch here and in navigationHomeText.
std::optional<QHash<QString, QString>> navigationHomeHeld(const QString &catalog, const QString &section)
{
    if (catalog == QLatin1String("main_nav"))
        return MainNavStrings::table().value(section);
    if (catalog == QLatin1String("home"))
        return HomeStrings::table().value(section);
    if (catalog == QLatin1String("tabs_nav")) {
        QHash<QString, QString> held = TabsNavStrings::tables().localized.value(section);
        // Merges the selection texts into the localized ones. Inserting a hash replaces existing
        // keys, so the selection table wins for a key that both hold.
        held.insert(TabsNavStrings::tables().selection.value(section));
        return held;
    }
    if (catalog == QLatin1String("onboarding"))
        return OnboardingStrings::table().value(section);
    if (catalog == QLatin1String("link_storage"))
        return LinkStorageStrings::table().value(section);
    if (catalog == QLatin1String("links_urls"))
        return LinksUrlsStrings::table().value(section);
    if (catalog == QLatin1String("app_update"))
        return AppUpdateStrings::table().value(section);
    if (catalog == QLatin1String("rating_dialog"))
        return RatingDialogStrings::table().value(section);
    return std::nullopt;
}

// The home background catalog's locales with tables of their own, as locale tags.
QStringList themesSections()
{
    QStringList sections = coverageLocales(QStringLiteral("themes"), QStringLiteral("localized"));
    sections.removeAll(QStringLiteral("en"));
    // The coverage data writes these locales in lower case, as the catalog's tables do, while
    // sections are passed to AppLocale::fromTag as tags. So zh_tw becomes zh_TW here, and
    // heldTexts turns it back through ThemesStrings::localeKey.
    sections.replaceInStrings(QStringLiteral("pt_br"), QStringLiteral("pt_BR"));
    sections.replaceInStrings(QStringLiteral("zh_tw"), QStringLiteral("zh_TW"));
    return sections;
}

// One review covers the media and quick-download catalogs together: its rows name their catalog
// ("qserver/retry_attempt") and its sections are locales.
const QString kMediaGroup = QStringLiteral("media_quick_download");
// Membership decides whether catalogText and heldTexts take the media branch. A new name also
// needs a lookup in mediaCatalogText and, if its table is locale-major, an entry in
// localeMajorTable.
const QStringList kMediaGroupCatalogs{
    QStringLiteral("audio_player"),
    QStringLiteral("audio_player_chrome"),
    QStringLiteral("audio_player_layout"),
    QStringLiteral("media_player"),
    QStringLiteral("gallery"),
    QStringLiteral("locked_folder"),
    QStringLiteral("quick_download"),
    QStringLiteral("qserver"),
    QStringLiteral("notification"),
    QStringLiteral("media_detection_toggle"),
};

// Returns null for a catalog that is not in the map, which mediaHeldTexts takes as the sign to
// read qserver's key-major table. The pointer refers to the table the catalog hands out by
// reference, so the caller does not own it.
const LocaleTable *localeMajorTable(const QString &catalog)
{
    static const QHash<QString, const LocaleTable &(*)()> tables{
        {QStringLiteral("audio_player"), &AudioPlayerStrings::table},
        {QStringLiteral("audio_player_chrome"), &AudioPlayerChromeStrings::table},
        {QStringLiteral("audio_player_layout"), &AudioPlayerLayoutStrings::table},
        {QStringLiteral("media_player"), &MediaPlayerStrings::table},
        {QStringLiteral("gallery"), &GalleryStrings::table},
        {QStringLiteral("locked_folder"), &LockedFolderStrings::table},
        {QStringLiteral("quick_download"), &QuickDownloadStrings::table},
        {QStringLiteral("notification"), &NotificationStrings::table},
        {QStringLiteral("media_detection_toggle"), &MediaDetectionToggleStrings::table},
    };
    const auto table = tables.constFind(catalog);
    return table == tables.constEnd() ? nullptr : &(*table)();
}

QString mediaCatalogText(const QString &catalog, const QString &section, const QString &key)
{
    const AppLocale locale = AppLocale::fromTag(section);
    using Lookup = QString (*)(const AppLocale &, const QString &);
    // The catalog must be listed here or have a branch of its own, as notification does. value()
    // gives a null function pointer for an unknown name, and the final return calls whatever it
    // gets; catalogText therefore tests kMediaGroupCatalogs first.
    static const QHash<QString, Lookup> lookups{
        {QStringLiteral("audio_player"), &AudioPlayerStrings::getForLocale},
        {QStringLiteral("audio_player_chrome"), &AudioPlayerChromeStrings::getForLocale},
        {QStringLiteral("audio_player_layout"), &AudioPlayerLayoutStrings::getForLocale},
        {QStringLiteral("media_player"), &MediaPlayerStrings::getForLocale},
        {QStringLiteral("gallery"), &GalleryStrings::getForLocale},
        {QStringLiteral("locked_folder"), &LockedFolderStrings::getForLocale},
        {QStringLiteral("quick_download"), &QuickDownloadStrings::getForLocale},
        {QStringLiteral("qserver"), &QServerStrings::getForLocale},
        {QStringLiteral("media_detection_toggle"), &MediaDetectionToggleStrings::getForLocale},
    };
    // The download service names its locale by tag, with no toolkit locale in between.
    if (catalog == QLatin1String("notification"))
        return NotificationStrings::get(section, key);
    return lookups.value(catalog)(locale, key);
}

QHash<QString, QString> mediaHeldTexts(const QString &catalog, const QString &section)
{
    if (const LocaleTable *table = localeMajorTable(catalog))
        return table->value(section);
    // This table maps a key to its texts by locale, so the section is picked out of each entry.
    // With {"retry": {"de": "x"}}, section de gives {"retry": "x"} and section fr gives nothing.
    QHash<QString, QString> held;
    const KeyTable &byKey = QServerStrings::table();
    for (auto entry = byKey.begin(); entry != byKey.end(); ++entry)
        if (const auto text = entry->constFind(section); text != entry->constEnd())
            held.insert(entry.key(), *text);
    return held;
}

} // namespace

// Returns the text that the catalog's own lookup gives for the section, so a fallback inside the
// lookup shows in the result. Group names are resolved to a member catalog, most of them by
// calling this function again with the member's name and plain key. A name that no branch knows
// ends the process.
QString catalogText(const QString &catalog, const QString &section, const QString &key)
{
    if (catalog == kNavigationHomeReview) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        // "main_nav/history_sub" is looked up as history_sub in main_nav. Without a slash left()
        // returns the whole text, which could itself be a catalog name, so slash > 0 is tested as
        // well. A key that cannot be resolved comes back unchanged.
        if (const auto text = navigationHomeText(key.left(slash), section, key.mid(slash + 1)); slash > 0 && text)
            return *text;
        return key;
    }
    if (const auto text = navigationHomeText(catalog, section, key))
        return *text;
    const AppLocale locale = AppLocale::fromTag(section);
    if (catalog == kAccountsSettings) {
        // The owner is a member catalog and not a group, so the nested call goes no deeper than
        // one level.
        const QString owner = accountsSettingsCatalog(key);
        return owner.isEmpty() ? key : catalogText(owner, section, key);
    }
    if (catalog == QLatin1String("account"))
        return AccountStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("ios_account"))
        return IosAccountStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("mcp"))
        return McpStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("site_settings"))
        return SiteSettingsStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("data_transfer"))
        return DataTransferStrings::getForLocale(locale, key);
    if (catalog == QLatin1String("settings_search"))
        return SettingsSearchStrings::getForLocale(locale, key);
    if (catalog == kBrowserWindow)
        return browserWindowText(section, key);
    if (catalog == kMediaGroup) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        return catalogText(key.left(slash), section, key.mid(slash + 1));
    }
    if (kMediaGroupCatalogs.contains(catalog))
        return mediaCatalogText(catalog, section, key);
    if (catalog == QLatin1String("browser_extra")) {
        // The override section bypasses the locale lookup, so the result shows the override table
        // alone; a key it lacks comes back as the key.
        if (section == kOverrideSection)
            return BrowserExtraStrings::tables().zhTwOverride.value(key, key);
        return BrowserExtraStrings::getForLocale(AppLocale::fromTag(section), key);
    }
    if (catalog == QLatin1String("settings"))
        return SettingsStrings::getForLocale(AppLocale::fromTag(section), key);
    if (catalog == QLatin1String("themes"))
        return ThemesStrings::getForLocale(locale, key);
    if (catalog == kDownloadsHelp) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        // Here a key without a slash is returned as it is, before any catalog is looked up.
        return slash < 0 ? key : catalogText(key.left(slash), section, key.mid(slash + 1));
    }
    if (const auto found = localeMajorCatalogs().constFind(catalog); found != localeMajorCatalogs().constEnd())
        return found->text(AppLocale::fromTag(section), key);
    qFatal("no lookup for catalog %s", qPrintable(catalog));
}

// The counterpart of catalogText: it returns what the tables hold for the section, keyed as the
// catalog or group expects. A key that is absent from the result has no text of its own there,
// even if catalogText would answer it through a fallback.
QHash<QString, QString> heldTexts(const QString &catalog, const QString &section)
{
    if (catalog == kNavigationHomeReview) {
        QHash<QString, QString> held;
        for (const QString &part : kNavigationHomeCatalogs) {
            // The optional is dereferenced without a test, which relies on navigationHomeHeld
            // having a branch for each name in kNavigationHomeCatalogs.
            const QHash<QString, QString> texts = *navigationHomeHeld(part, section);
            for (auto t = texts.begin(); t != texts.end(); ++t)
                held.insert(part + QLatin1Char('/') + t.key(), t.value());
        }
        return held;
    }
    if (const auto held = navigationHomeHeld(catalog, section))
        return *held;
    if (catalog == kAccountsSettings) {
        QHash<QString, QString> held;
        for (const QString &owner : kAccountsSettingsCatalogs)
            held.insert(heldTexts(owner, section));
        return held;
    }
    if (catalog == QLatin1String("account"))
        return AccountStrings::table().value(section);
    if (catalog == QLatin1String("ios_account"))
        return IosAccountStrings::table().value(section);
    if (catalog == QLatin1String("mcp"))
        return McpStrings::table().value(section);
    if (catalog == QLatin1String("site_settings"))
        return SiteSettingsStrings::table().value(section);
    if (catalog == QLatin1String("data_transfer"))
        return DataTransferStrings::table().value(section);
    if (catalog == QLatin1String("settings_search")) {
        // A row holds its texts only when it splits into exactly one non-empty text per key.
        const JoinedTable &table = SettingsSearchStrings::table();
        const auto row = table.rows.constFind(section);
        if (row == table.rows.constEnd())
            return {};
        const QStringList texts = row->split(table.separator);
        QHash<QString, QString> held;
        // With a different count there is no telling which text belongs to which key, so the whole
        // row is dropped: five keys and four texts give an empty result. With equal counts, an
        // empty part leaves out just its own key.
        if (texts.size() != table.keys.size())
            return held;
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (!texts.at(i).isEmpty())
                held.insert(table.keys.at(i), texts.at(i));
        return held;
    }
    if (catalog == kBrowserWindow)
        return browserWindowHeld(section);
    if (catalog == kMediaGroup) {
        QHash<QString, QString> held;
        for (const QString &member : kMediaGroupCatalogs) {
            // Members that are not on the enforced list contribute nothing to the group, though
            // catalogText still answers for them and heldTexts returns their texts when asked by
            // member name.
            if (!enforcedCatalogs().contains(member))
                continue;
            const QHash<QString, QString> texts = heldTexts(member, section);
            for (auto t = texts.begin(); t != texts.end(); ++t)
                held.insert(member + QLatin1Char('/') + t.key(), t.value());
        }
        return held;
    }
    if (kMediaGroupCatalogs.contains(catalog))
        return mediaHeldTexts(catalog, section);
    if (catalog == QLatin1String("browser_extra")) {
        const BrowserExtraStrings::Tables &tables = BrowserExtraStrings::tables();
        if (section == kOverrideSection)
            return tables.zhTwOverride;
        QHash<QString, QString> held;
        // The main table is key-major, so the section's text is gathered key by key, and keys
        // without one for this section are left out.
        for (auto entry = tables.main.begin(); entry != tables.main.end(); ++entry)
            if (const auto text = entry->constFind(section); text != entry->constEnd())
                held.insert(entry.key(), *text);
        return held;
    }
    if (catalog == QLatin1String("settings"))
        return SettingsStrings::tables().main.value(section);
    if (catalog == QLatin1String("themes")) {
        // The section's own tables in the order the lookup tries them; a key two tables hold
        // keeps the text the lookup reaches first.
        const ThemesStrings::Tables &tables = ThemesStrings::tables();
        const QString localeKey = ThemesStrings::localeKey(AppLocale::fromTag(section));
        QHash<QString, QString> held;
        // These texts go in first because the loop below skips keys already present, which gives
        // them precedence over the five shared tables.
        if (localeKey == QLatin1String("zh_tw"))
            held = tables.zhTw;
        // The order of this list is what decides: a key in both collection and photo keeps its
        // collection text. chainOrder in englishtextstest.cpp names the same five tables in the
        // same order, so a change to the chain has to be made in both places.
        for (const LocaleTable *table : {&tables.collection, &tables.photo, &tables.localized, &tables.curated, &tables.wallpaper}) {
            const QHash<QString, QString> own = table->value(localeKey);
            for (auto text = own.begin(); text != own.end(); ++text)
                if (!held.contains(text.key()))
                    held.insert(text.key(), *text);
        }
        return held;
    }
    if (catalog == kDownloadsHelp) {
        QHash<QString, QString> held;
        for (const QString &part : kDownloadsHelpCatalogs) {
            const QHash<QString, QString> texts = heldTexts(part, section);
            for (auto t = texts.begin(); t != texts.end(); ++t)
                held.insert(part + QLatin1Char('/') + t.key(), t.value());
        }
        return held;
    }
    if (const auto found = localeMajorCatalogs().constFind(catalog); found != localeMajorCatalogs().constEnd())
        return found->table().value(section);
    qFatal("no tables for catalog %s", qPrintable(catalog));
}

// Each entry starts with a name that catalogText and heldTexts accept, followed by the document's
// path, its sections and some keys. The keys are written as that name expects them: plain for
// single catalogs and accounts_settings, "<catalog>/<key>" for the other groups. The
// browser-window, navigation and media entries take their sections from one member catalog, while
// accounts_settings and downloads_help use the union over all members.
QList<ReviewDocument> reviewDocuments()
{
    const QString docs = QStringLiteral(CORVANE_I18N_DOCS "/");
    return {
        {QStringLiteral("settings"), docs + QStringLiteral("review-settings-assistant.md"), translatedLocales(QStringLiteral("settings")), {QStringLiteral("ossel_couldnt_read_prefix"), QStringLiteral("ossel_no_quick_answer"), QStringLiteral("a11y_bold_text_title")}},
        {QStringLiteral("browser_extra"), docs + QStringLiteral("review-browser-extra.md"), translatedLocales(QStringLiteral("browser_extra")) << kOverrideSection, {QStringLiteral("app_lock_locked_title"), QStringLiteral("custom_filters_dialog_hint"), QStringLiteral("site_perm_subtitle"), QStringLiteral("hls_segment_progress"), QStringLiteral("hls_download_failed"), QStringLiteral("site_info_last_visited")}},
        {kAccountsSettings, docs + QStringLiteral("review-accounts-settings.md"), accountsSettingsLocales(), {QStringLiteral("account_signin_title"), QStringLiteral("account_anon_privacy_note"), QStringLiteral("mcp_intro"), QStringLiteral("mcp_call_failed"), QStringLiteral("site_detail_reset_confirm"), QStringLiteral("dt_import_result"), QStringLiteral("account_delete_data_message"), QStringLiteral("empty")}},
        {kBrowserWindow, docs + QStringLiteral("review-browser-window.md"), translatedLocales(QStringLiteral("extension")), {QStringLiteral("desktop_tab_context/split_row"), QStringLiteral("desktop_menu/new_tab"), QStringLiteral("browser_ui/downloading"), QStringLiteral("extension/ext_featured"), QStringLiteral("browser_ui/max_tabs_open")}},
        {kNavigationHomeReview, docs + QStringLiteral("review-navigation-home.md"), translatedLocales(QStringLiteral("main_nav")), {QStringLiteral("tabs_nav/tabs_selected_count"), QStringLiteral("main_nav/site_store_remove_confirm"), QStringLiteral("main_nav/site_store_search_web_for"), QStringLiteral("main_nav/nav_power_off_confirm"), QStringLiteral("main_nav/history_sub"), QStringLiteral("onboarding/ob_skip"), QStringLiteral("onboarding/ob_version"), QStringLiteral("link_storage/share"), QStringLiteral("links_urls/title")}},
        {QStringLiteral("themes"), docs + QStringLiteral("review-backgrounds.md"), themesSections(), {QStringLiteral("photo_by")}},
        {kMediaGroup, docs + QStringLiteral("review-media-quick-download.md"), translatedLocales(QStringLiteral("quick_download")), {QStringLiteral("quick_download/button_search"), QStringLiteral("quick_download/toast_url_received"), QStringLiteral("qserver/retry_attempt"), QStringLiteral("notification/progress"), QStringLiteral("media_detection_toggle/toggle_title"), QStringLiteral("locked_folder/error_setting_pin")}},
        {kDownloadsHelp, docs + QStringLiteral("review-downloads-help.md"), downloadsHelpSections(), {QStringLiteral("auth_cookie/sites_more_dialog_examples"), QStringLiteral("auth_cookie/sign_in_required_body"), QStringLiteral("faq/chat_keyword_greeting"), QStringLiteral("payment_methods/pm_privacy_body"), QStringLiteral("search_engine/engine_url_hint")}},
    };
}

// Reads the table rows of a review document in file order. The error text is written on failure
// and left untouched otherwise, so the caller should pass a valid pointer to an empty string and
// look at it before using the rows.
QList<ReviewRow> reviewRows(const QString &path, QString *error)
{
    QList<ReviewRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("review document missing");
        return rows;
    }
    // Matches headings such as "## German (`de`)" and captures de. The slash in the character
    // class lets the zh_TW/override section through as well.
    static const QRegularExpression section(QStringLiteral(R"(^## .*\(`([A-Za-z_/]+)`\)\s*$)"));
    // Cells are separated by " | "; a pipe inside a cell is written \|, a line break \n.
    const auto unescape = [](QString cell) {
        // Trimming comes first so that the backticks are at the ends of the cell. The size test
        // keeps a cell that is a lone backtick from being taken for an opening and a closing one.
        cell = cell.trimmed();
        if (cell.size() >= 2 && cell.startsWith(QLatin1Char('`')) && cell.endsWith(QLatin1Char('`')))
            cell = cell.mid(1, cell.size() - 2);
        QString out;
        for (qsizetype i = 0; i < cell.size(); ++i) {
            if (cell.at(i) == QLatin1Char('\\') && i + 1 < cell.size()) {
                const QChar next = cell.at(++i);
                out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
            } else {
                out += cell.at(i);
            }
        }
        return out;
    };
    QString locale;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        // Counted before any line is skipped, so the number in an error message is the line's
        // position in the file, starting at 1.
        ++lineNumber;
        if (const auto m = section.match(line); m.hasMatch()) {
            locale = m.captured(1);
            continue;
        }
        // Data rows begin with a cell in backticks, which separates them from the table's header
        // and divider lines. Rows ahead of the first section heading have no locale to belong to
        // and are skipped.
        if (locale.isEmpty() || !line.startsWith(QLatin1String("| `")))
            continue;
        QStringList cells;
        QString cell;
        // Starts after the opening pipe, which would otherwise produce an empty first cell. A cell
        // is stored when its closing pipe is reached, so "| `a` | b | c | d |" gives four cells,
        // and the same row without its last pipe gives three.
        for (qsizetype i = 1; i < line.size(); ++i) {
            // An escaped pair is copied whole, so that \| does not end the cell. The backslash is
            // kept because unescape resolves it later, once the cells have been separated.
            if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size()) {
                cell += line.at(i);
                cell += line.at(++i);
            } else if (line.at(i) == QLatin1Char('|')) {
                cells << cell;
                cell.clear();
            } else {
                cell += line.at(i);
            }
        }
        // Parsing stops at the first malformed row. The rows read before it are still returned, so
        // a non-empty result does not mean that the document was read to its end.
        if (cells.size() != 4) {
            *error = QStringLiteral("line %1: %2 cells").arg(lineNumber).arg(cells.size());
            return rows;
        }
        rows << ReviewRow{locale, unescape(cells.at(0)), unescape(cells.at(1)), unescape(cells.at(2)), unescape(cells.at(3))};
    }
    return rows;
}

} // namespace corvane::i18n::testing
