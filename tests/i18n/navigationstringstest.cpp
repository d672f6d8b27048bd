/*
 * Checks the lookups behind the navigation, home, tab, onboarding, link, theme, update and rating
 * texts. The chain slots search tables whose texts are marked with their tag and key, so the
 * answer shows which language was read, while other slots compare shipped wording. Rows from the
 * _data slots supply locale, key and expected answer, and a slot without such a partner runs once.
 * The catalogs do not share one fallback rule: shortcut labels return the caller's own fallback,
 * themes choose among several tables, and other lookups end at English and then at the key itself.
 */
#include "fixture.h"
#include "i18n/navigationstrings.h"

#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

namespace {

// Country and script default to empty, so loc("uk") is a bare language and loc("zh", "", "Hant") a
// language with only a script.
AppLocale loc(const char *language, const char *country = "", const char *script = "")
{
    return AppLocale(QString::fromUtf8(language), QString::fromUtf8(country), QString::fromUtf8(script));
}

// The literals in this file include Chinese, Arabic, Hebrew and Korean, so they must be decoded as
// UTF-8. A Latin-1 conversion would garble the expected texts.
QString s(const char *text) { return QString::fromUtf8(text); }

// Rows stream their values by position, so they must follow this order: locale, key, expected.
// tabsNav_data declares its own columns instead, because its rows hold a locale key and no text.
void addColumns()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
}

ThemesStrings::Tables markedThemes()
{
    const QString c = s("themes");
    // The braces fill the struct by position, so this order must match its members. The last entry
    // is built with markedFlat because zh_tw is a single map of keys with no locale level above
    // it.
    return {markedTable(c, s("collection")), markedTable(c, s("photo")), markedTable(c, s("localized")),
            markedTable(c, s("curated")), markedTable(c, s("wallpaper")), markedFlat(c, s("zh_tw"))};
}

} // namespace

// Slots ending in _data feed the slot whose name they extend. Four tests have no rows and run
// once: tabsNavPlaceholders, themesChosenTableAlone, themesSharedKeys and appUpdatePlaceholders.
class NavigationStringsTest : public QObject {
    Q_OBJECT
private slots:
    void mainNavChain_data();
    void mainNavChain();
    void shortcutLabel_data();
    void shortcutLabel();
    void homeChain_data();
    void homeChain();
    void tabsNav_data();
    void tabsNav();
    void tabsNavPlaceholders();
    void onboarding_data();
    void onboarding();
    void linkStorage_data();
    void linkStorage();
    void themesChain_data();
    void themesChain();
    void themesChosenTableAlone();
    void themesTexts_data();
    void themesTexts();
    void themesSharedKeys();
    void linksUrls_data();
    void linksUrls();
    void appUpdate_data();
    void appUpdate();
    void appUpdatePlaceholders();
    void ratingDialog_data();
    void ratingDialog();
};

void NavigationStringsTest::mainNavChain_data()
{
    addColumns();
    const QString store = s("site_store_title"), most = s("shortcuts_most_visited"), quit = s("nav_power_off");
    QTest::addRow("de_AT reads de") << loc("de", "AT") << s("nav_browse") << mark(s("de"), s("nav_browse"));
    // Fallback works key by key, not table by table. Brazilian Portuguese answers nav_power_off
    // from its own map, yet the next row's site_store_title comes from pt.
    QTest::addRow("pt_BR own map") << loc("pt", "BR") << quit << mark(s("pt_BR"), quit);
    QTest::addRow("pt_BR site store from pt") << loc("pt", "BR") << store << mark(s("pt"), store);
    QTest::addRow("pt_BR most visited") << loc("pt", "BR") << most << mark(s("pt_BR"), most);
    QTest::addRow("pt_PT quit") << loc("pt", "PT") << quit << mark(s("pt"), quit);
    QTest::addRow("zh_TW most visited") << loc("zh", "TW") << most << mark(s("zh_TW"), most);
    // Hong Kong reads zh even for a key that zh_TW holds, so one region does not borrow from
    // another.
    QTest::addRow("zh_HK most visited from zh") << loc("zh", "HK") << most << mark(s("zh"), most);
    QTest::addRow("zh_CN reads zh") << loc("zh", "CN") << store << mark(s("zh"), store);
    QTest::addRow("sv quit") << loc("sv") << s("nav_quit_now") << mark(s("sv"), s("nav_quit_now"));
    QTest::addRow("pt_BR add from pt") << loc("pt", "BR") << s("shortcuts_add_suggestion") << mark(s("pt"), s("shortcuts_add_suggestion"));
    QTest::addRow("sw quit English") << loc("sw") << quit << mark(s("en"), quit);
    QTest::addRow("iw reads he") << loc("iw") << store << mark(s("he"), store);
    QTest::addRow("in reads id") << loc("in") << store << mark(s("id"), store);
    // DD is the withdrawn country code of East Germany. This row ends at de whether or not the
    // code is rewritten, so mainNavChain checks the rewriting on its own.
    QTest::addRow("DD reads as DE") << loc("de", "DD") << store << mark(s("de"), store);
    QTest::addRow("empty country") << loc("ja", "") << store << mark(s("ja"), store);
    QTest::addRow("key no map holds") << loc("en") << s("no_such_key") << s("no_such_key");
}

void NavigationStringsTest::mainNavChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The table is built anew for every row, so no run depends on an earlier one.
    QCOMPARE(MainNavStrings::lookup(markedTable(s("main_nav"), s("main")), locale, key), expected);
    // Tests the country rewriting directly: de with DD must produce the tag de_DE.
    QCOMPARE(AppLocale(s("de"), s("DD")).regionalTag(), s("de_DE"));
}

void NavigationStringsTest::shortcutLabel_data()
{
    addColumns();
    // The key column holds a shortcut id here, not a text key. The lookup puts shortcut_ in front,
    // so maps is found as shortcut_maps.
    QTest::addRow("maps in de") << loc("de") << s("maps") << mark(s("de"), s("shortcut_maps"));
    QTest::addRow("chromewebstore") << loc("de") << s("chromewebstore") << s("fallback");
    // Ids are matched by exact case. Google gives the fallback, although the lower-case google has
    // a label in the shipped catalog.
    QTest::addRow("upper-case id") << loc("de") << s("Google") << s("fallback");
    QTest::addRow("empty id") << loc("de") << QString() << s("fallback");
    // A label has no English step, unlike other navigation texts: for sw, nav_power_off reads
    // English but a shortcut label goes straight to the caller's fallback.
    QTest::addRow("no English step") << loc("sw") << s("google") << s("fallback");
    QTest::addRow("regional map") << loc("pt", "BR") << s("maps") << mark(s("pt_BR"), s("shortcut_maps"));
}

void NavigationStringsTest::shortcutLabel()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The last argument is what the caller wants shown when no label is found. The loop below
    // passes x for it, so a locale without a google label would show up as x.
    QCOMPARE(MainNavStrings::shortcutLabelLookup(markedTable(s("main_nav"), s("main")), locale, key, s("fallback")), expected);
    // "google" is the same brand label in every one of the 36 locales.
    for (const QString &tag : coverageLocales(s("main_nav"), s("main")))
        QCOMPARE(MainNavStrings::shortcutLabelForLocale(AppLocale::fromTag(tag), s("google"), s("x")), s("Google"));
}

void NavigationStringsTest::homeChain_data()
{
    addColumns();
    const QString k = s("saved_links");
    QTest::addRow("en_GB") << loc("en", "GB") << k << mark(s("en"), k);
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    // This chain looks past the script, so TW with Hant still reads zh_TW. The media player and
    // themes chains answer zh for the same locale.
    QTest::addRow("zh_Hant_TW reads zh_TW") << loc("zh", "TW", "Hant") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_Hant_HK reads zh") << loc("zh", "HK", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("es_MX") << loc("es", "MX") << k << mark(s("es"), k);
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    // nb with a country finds neither nb_NO nor nb here, so both steps miss before English
    // answers.
    QTest::addRow("nb_NO English") << loc("nb", "NO") << k << mark(s("en"), k);
    QTest::addRow("fil English") << loc("fil") << k << mark(s("en"), k);
    QTest::addRow("ms audio player") << loc("ms", "MY") << s("audio_player") << mark(s("ms"), s("audio_player"));
    QTest::addRow("ms saved links") << loc("ms") << k << mark(s("ms"), k);
    QTest::addRow("unknown") << loc("de") << s("nope") << s("nope");
}

void NavigationStringsTest::homeChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(commonLookup(markedTable(s("home"), s("main")), locale, key), expected);
    // A language's table that lacks a key reads English.
    LocaleTable lacking = markedTable(s("home"), s("main"));
    // Proves that the entry was there before it was taken out. Otherwise the English answer below
    // would say nothing about the fallback.
    QVERIFY(lacking[s("ms")].remove(s("audio_player")) == 1);
    // The country adds a step: ms_MY has no answer, ms has just lost the key, and en supplies the
    // text.
    QCOMPARE(commonLookup(lacking, loc("ms", "MY"), s("audio_player")), mark(s("en"), s("audio_player")));
    QCOMPARE(HomeStrings::getForLocale(loc("ms"), s("more")), s("Lagi"));
    // With no values passed in, {platform} stays in the text as it is.
    QCOMPARE(HomeStrings::getForLocale(loc("en"), s("social_popup_title")), s("{platform} Link Detected"));
}

void NavigationStringsTest::tabsNav_data()
{
    QTest::addColumn<AppLocale>("locale");
    // The second column is the key that localeKey must derive from the locale, not a text. tabsNav
    // works out the expected texts from it.
    QTest::addColumn<QString>("localeKey");
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("pt_BR");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("pt");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("zh_TW");
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("zh");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("zh");
    // A region without its own key is dropped, so en_GB becomes en, while pt_BR and zh_TW keep
    // theirs.
    QTest::addRow("en_GB") << loc("en", "GB") << s("en");
    QTest::addRow("iw") << loc("iw") << s("he");
    QTest::addRow("in") << loc("in") << s("id");
    // nb is kept as a key and not turned into en at this stage. Whether a table answers to it is
    // settled later, in the lookup.
    QTest::addRow("nb") << loc("nb") << s("nb");
}

void NavigationStringsTest::tabsNav()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, localeKey);
    // The lookup has two stages: localeKey reduces the locale to a key, and lookup then takes that
    // key instead of the locale.
    QCOMPARE(TabsNavStrings::localeKey(locale), localeKey);
    const TabsNavStrings::Tables tables{markedTable(s("tabs_nav"), s("localized")), markedTable(s("tabs_nav"), s("selection"))};
    // The expected tag is derived from the catalog's coverage instead of being listed per row. If
    // zh_TW is covered, zh_TW must answer, and a key without a table must give en.
    const QString answered = coverageLocales(s("tabs_nav"), s("selection")).contains(localeKey) ? localeKey : s("en");
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("tabs_select_all")), mark(answered, s("tabs_select_all")));
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("tabs_all_tabs")), mark(answered, s("tabs_all_tabs")));
    // The regular and private filters and the longer private-browsing texts speak every language;
    // a regional table that lacks one of them reads its language's, a language's table English.
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("tabs_private")), mark(answered, s("tabs_private")));
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("tabs_regular")), mark(answered, s("tabs_regular")));
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("tabs_private_empty_title")), mark(answered, s("tabs_private_empty_title")));
    // The removal is made on a copy, so the full tables are still there for the last check.
    TabsNavStrings::Tables lacking = tables;
    // English is left whole because no language stands behind it: without its entry the lookup
    // could only return the key.
    if (answered != QLatin1String("en"))
        QVERIFY(lacking.localized[answered].remove(s("tabs_private_empty_title")) == 1);
    // Cuts a regional tag down to its language: pt_BR gives pt, while he stays he. The next line
    // then expects pt for the first and en for the second, since a language cannot fall back to
    // itself.
    const QString language = answered.section(QLatin1Char('_'), 0, 0);
    const QString fallback = language != answered ? language : s("en");
    QCOMPARE(TabsNavStrings::lookup(lacking, localeKey, s("tabs_private_empty_title")), mark(fallback, s("tabs_private_empty_title")));
    QCOMPARE(TabsNavStrings::lookup(tables, localeKey, s("nope")), s("nope"));
}

void NavigationStringsTest::tabsNavPlaceholders()
{
    QCOMPARE(TabsNavStrings::forLocale(s("es"), s("tabs_private")), s("Privado"));
    QCOMPARE(TabsNavStrings::forLocale(s("de"), s("tabs_regular")), s("Normal"));
    QCOMPARE(TabsNavStrings::forLocale(s("es"), s("tabs_private_empty_desc")), s("Abre una pestaña privada para navegar sin guardar el historial local."));
    // Values are filled in by name, so {count} becomes 3. The next two checks leave the
    // placeholder standing, once with no values at all and once with a value under another name.
    QCOMPARE(TabsNavStrings::forLocale(s("en"), s("tabs_selected_count"), {{s("count"), s("3")}}), s("3 selected"));
    QCOMPARE(TabsNavStrings::forLocale(s("en"), s("tabs_selected_count")), s("{count} selected"));
    QCOMPARE(TabsNavStrings::forLocale(s("en"), s("tabs_selected_count"), {{s("other"), s("3")}}), s("{count} selected"));
    QCOMPARE(TabsNavStrings::forLocale(s("ar"), s("tabs_selected_count"), {{s("count"), s("3")}}), s("تم تحديد 3"));
    // A key that is not found becomes the text, and filling still runs on it: no_{count} with 3
    // gives no_3.
    QCOMPARE(TabsNavStrings::forLocale(s("en"), s("no_{count}"), {{s("count"), s("3")}}), s("no_3"));
    // The two tables share no key.
    for (const QString &tag : coverageLocales(s("tabs_nav"), s("selection"))) {
        // Coverage is taken from the selection table and the localized keys are read for the same
        // tag. As long as the two sets stay apart, the order in which the tables are searched
        // cannot change an answer.
        const QStringList built = requiredKeys(s("tabs_nav"), s("localized"), tag);
        for (const QString &key : requiredKeys(s("tabs_nav"), s("selection"), tag))
            QVERIFY(!built.contains(key));
    }
}

void NavigationStringsTest::onboarding_data()
{
    addColumns();
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("ob_skip") << s("Pular");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("ob_skip") << s("Ignorar");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("ob_skip") << s("跳過");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("ob_skip") << s("跳过");
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("ob_skip") << s("跳过");
    // A script without a country does not select the Traditional text, so the Simplified zh
    // wording is expected.
    QTest::addRow("zh with only a script") << loc("zh", "", "Hant") << s("ob_skip") << s("跳过");
    // The expectation is read from the catalog and not written out, so rewording the English text
    // does not break this row.
    QTest::addRow("nb English") << loc("nb") << s("ob_skip") << OnboardingStrings::getForLocale(loc("en"), s("ob_skip"));
    QTest::addRow("misspelt key") << loc("de") << s("ob_skp") << s("ob_skp");
    // The app name is left untranslated, so the Japanese title is the Latin spelling.
    QTest::addRow("welcome title in ja") << loc("ja") << s("ob_welcome_title") << s("Corvane");
    QTest::addRow("extension name in ar") << loc("ar") << s("ob_ext_ubo") << OnboardingStrings::getForLocale(loc("en"), s("ob_ext_ubo"));
    QTest::addRow("version kept in de") << loc("de", "AT") << s("ob_version") << s("Version {version}");
}

void NavigationStringsTest::onboarding()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(OnboardingStrings::getForLocale(locale, key), expected);
    // A marked table is used here because it shows which tag answered, which shipped wording alone
    // does not: iw must land on he, and fil on en.
    QCOMPARE(commonLookup(markedTable(s("onboarding"), s("main")), loc("iw"), s("ob_skip")), mark(s("he"), s("ob_skip")));
    QCOMPARE(commonLookup(markedTable(s("onboarding"), s("main")), loc("fil"), s("ob_skip")), mark(s("en"), s("ob_skip")));
}

void NavigationStringsTest::linkStorage_data()
{
    addColumns();
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("share") << s("Compartilhar");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("share") << s("Partilhar");
    QTest::addRow("tl keeps Link URL") << loc("tl") << s("link_url") << s("Link URL");
    // item_count is a key of the links and URLs catalog, as linksUrls_data shows. One catalog does
    // not search another, so the key comes back unchanged.
    QTest::addRow("other catalog's key") << loc("en") << s("item_count") << s("item_count");
    QTest::addRow("n stays") << loc("en", "US") << s("minutes_ago") << s("{n}m ago");
}

void NavigationStringsTest::linkStorage()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LinkStorageStrings::getForLocale(locale, key), expected);
    const LocaleTable table = markedTable(s("link_storage"), s("main"));
    // Hong Kong and Ukrainian are checked on marked tables: the first reads zh, the second
    // English.
    QCOMPARE(commonLookup(table, loc("zh", "HK"), s("share")), mark(s("zh"), s("share")));
    QCOMPARE(commonLookup(table, loc("uk"), s("share")), mark(s("en"), s("share")));
}

void NavigationStringsTest::themesChain_data()
{
    addColumns();
    QTest::addRow("en_US") << loc("en", "US") << s("home_background") << mark(s("en"), s("home_background"));
    QTest::addRow("de_AT") << loc("de", "AT") << s("home_background") << mark(s("de"), s("home_background"));
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("home_background") << mark(s("pt"), s("home_background"));
    // The theme tables spell regional tags in lower case, so the expected mark is pt_br, not the
    // pt_BR of the other catalogs.
    QTest::addRow("pt_BR own localized") << loc("pt", "BR") << s("home_background") << mark(s("pt_br"), s("home_background"));
    QTest::addRow("pt_BR collection") << loc("pt", "BR") << s("bg_category_ossel") << mark(s("pt_br"), s("bg_category_ossel"));
    // Which tag answers depends on the table that holds the key. Collection and localized texts
    // have a pt_br version, but photo and curated texts do not, so Brazilian Portuguese reads pt
    // for those.
    QTest::addRow("pt_BR photo reads pt") << loc("pt", "BR") << s("bg_undo") << mark(s("pt"), s("bg_undo"));
    QTest::addRow("pt_BR curated reads pt") << loc("pt", "BR") << s("bg_category_flowers") << mark(s("pt"), s("bg_category_flowers"));
    QTest::addRow("pt_BR own sheet text") << loc("pt", "BR") << s("bg_add_photo") << mark(s("pt_br"), s("bg_add_photo"));
    QTest::addRow("zh_TW Taiwan wording") << loc("zh", "TW") << s("bg_category_space") << mark(s("zh_tw"), s("bg_category_space"));
    QTest::addRow("zh_TW other keys") << loc("zh", "TW") << s("home_background") << mark(s("zh_tw"), s("home_background"));
    // Adding the script moves this locale from the Taiwan wording to zh, although the country is
    // still TW.
    QTest::addRow("zh_Hant_TW reads zh") << loc("zh", "TW", "Hant") << s("bg_category_space") << mark(s("zh"), s("bg_category_space"));
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("home_background") << mark(s("zh"), s("home_background"));
    QTest::addRow("iw") << loc("iw") << s("home_background") << mark(s("he"), s("home_background"));
    QTest::addRow("nl chip") << loc("nl") << s("bg_category_all") << mark(s("nl"), s("bg_category_all"));
    QTest::addRow("nl architecture") << loc("nl") << s("bg_category_architecture") << mark(s("nl"), s("bg_category_architecture"));
    QTest::addRow("adjust English in en") << loc("en") << s("bg_adjust") << mark(s("en"), s("bg_adjust"));
    QTest::addRow("adjust from wallpaper in de") << loc("de") << s("bg_adjust") << mark(s("de"), s("bg_adjust"));
    // French finds no text of its own for this key, so the English one answers.
    QTest::addRow("unsplash where wallpaper lacks it") << loc("fr") << s("source_unsplash") << mark(s("en"), s("source_unsplash"));
    // A mark carries the tag and key but not the table, so this row and the next show only which
    // language answered. themesTexts tells the tables apart by their differing wording.
    QTest::addRow("photo wins where it has a table") << loc("de") << s("bg_aerial_beach") << mark(s("de"), s("bg_aerial_beach"));
    QTest::addRow("no photo table: later table first") << loc("uk") << s("bg_aerial_beach") << mark(s("en"), s("bg_aerial_beach"));
    QTest::addRow("unknown key") << loc("de") << s("bg_nope") << s("bg_nope");
}

void NavigationStringsTest::themesChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ThemesStrings::lookup(markedThemes(), locale, key), expected);
}

void NavigationStringsTest::themesChosenTableAlone()
{
    // A locale's own sheet table is read alone: a key it lacks reads English, not the language's
    // table, even where Portugal's holds it.
    ThemesStrings::Tables tables = markedThemes();
    // The key has to exist in both pt and pt_br for this test to mean anything, and the next two
    // lines assert exactly that.
    const QString key = s("bg_add_photo");
    QVERIFY(tables.localized.value(s("pt")).contains(key));
    // remove() returns how many entries it took out, so zero, meaning there was nothing to remove,
    // fails the test.
    QVERIFY(tables.localized[s("pt_br")].remove(key));
    // pt still holds the key at this point, so an answer marked en proves that the language step
    // is skipped.
    QCOMPARE(ThemesStrings::lookup(tables, loc("pt", "BR"), key), mark(s("en"), key));
    // The counterpart: Portugal's locale still reads pt from the same tables, so the entry is
    // reachable and only the pt_br route passes it by.
    QCOMPARE(ThemesStrings::lookup(tables, loc("pt", "PT"), key), mark(s("pt"), key));
}

void NavigationStringsTest::themesTexts_data()
{
    addColumns();
    // One key can have different wording in two tables. In English the photo table wins with
    // "Sandy Close-up". Ukrainian has no photo table, so the next row expects "Aerial Beach" from
    // the localized table's English.
    QTest::addRow("photo name in en") << loc("en") << s("bg_aerial_beach") << s("Sandy Close-up");
    QTest::addRow("localized name without photo table") << loc("uk") << s("bg_aerial_beach") << s("Aerial Beach");
    // The same split between the curated and photo tables: Ukrainian gets the curated "McGill
    // Archive", while English gets the photo table's "Soldier Plate" for the same key.
    QTest::addRow("curated name without photo table") << loc("uk") << s("bg_unsplash_mcgill_archive") << s("McGill Archive");
    QTest::addRow("photo name in en, curated key") << loc("en") << s("bg_unsplash_mcgill_archive") << s("Soldier Plate");
    // The photo table's English is the last resort before the bare key. Ukrainian reaches it only
    // because no other table supplies this name.
    QTest::addRow("photo en at the last step") << loc("uk") << s("bg_lone_tree") << s("Lone Tree");
    QTest::addRow("radiant petals en") << loc("en") << s("bg_unsplash_radiant_petals") << s("Canna Bloom");
    QTest::addRow("radiant petals uk") << loc("uk") << s("bg_unsplash_radiant_petals") << s("Radiant Petals");
    QTest::addRow("auto switch en") << loc("en") << s("bg_auto_switch") << s("Auto change wallpaper");
    QTest::addRow("auto switch in pl") << loc("pl") << s("bg_auto_switch") << s("Automatycznie zmieniaj tapetę");
    QTest::addRow("adjust en") << loc("en") << s("bg_adjust") << s("Adjust");
    QTest::addRow("blue mesh") << loc("ko") << s("bg_blue_mesh") << s("블루 메시");
    // The French text equals the English spelling, so the Arabic row that follows is the one that
    // shows a translated name.
    QTest::addRow("amsterdam") << loc("fr") << s("bg_amsterdam") << s("Amsterdam");
    QTest::addRow("amsterdam in ar") << loc("ar") << s("bg_amsterdam") << s("أمستردام");
    QTest::addRow("ancient oak in de") << loc("de") << s("bg_ancient_oak") << s("Alte Eiche");
    QTest::addRow("amber fade in he") << loc("he") << s("bg_amber_fade") << s("מעבר ענבר");
    // This is the key that themesChosenTableAlone removes. Here the shipped pt_br text is in place
    // and answers itself.
    QTest::addRow("add photo in pt_BR") << loc("pt", "BR") << s("bg_add_photo") << s("Adicionar sua foto");
}

void NavigationStringsTest::themesTexts()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ThemesStrings::getForLocale(locale, key), expected);
    // The brand name must read the same whether it comes from a language's own table or from
    // English, so languages with and without a photo table are both in the list.
    for (const char *tag : {"en", "de", "ja", "pt_BR", "zh_TW", "uk"})
        QCOMPARE(ThemesStrings::getForLocale(AppLocale::fromTag(QString::fromLatin1(tag)), s("source_unsplash")), s("Unsplash"));
}

void NavigationStringsTest::themesSharedKeys()
{
    // Keys held by several tables, as the descriptions count them.
    const auto keys = [](const char *table) {
        const QStringList list = requiredKeys(s("themes"), QString::fromLatin1(table), s("en"));
        // The lists become sets so that & and | below can count shared and combined keys. A key
        // repeated within one list would be counted once.
        return QSet<QString>(list.begin(), list.end());
    };
    const QSet<QString> photo = keys("photo"), localized = keys("localized"), curated = keys("curated"),
                        wallpaper = keys("wallpaper"), collection = keys("collection");
    // The counts are exact, so adding a theme key to a table, or taking one out, means updating
    // the numbers here, including the two totals at the end.
    QCOMPARE((photo & localized).size(), 17);
    QCOMPARE((photo & curated).size(), 27);
    QCOMPARE((photo & wallpaper).size(), 1);
    QCOMPARE((localized & wallpaper).size(), 11);
    QCOMPARE((localized & curated).size(), 0);
    QCOMPARE((curated & wallpaper).size(), 0);
    // The sum counts a shared key once per table, the union below only once. The difference, 868 -
    // 812 = 56, equals the shared pairs above, 17 + 27 + 1 + 11, as it should when a shared key
    // sits in exactly two tables and collection shares none.
    QCOMPARE(collection.size() + photo.size() + localized.size() + curated.size() + wallpaper.size(), 868);
    QCOMPARE((collection | photo | localized | curated | wallpaper).size(), 812);
}

void NavigationStringsTest::linksUrls_data()
{
    addColumns();
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("title") << s("Links e URLs");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("title") << s("Ligações e URLs");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("title") << s("連結和網址");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("title") << s("链接和网址");
    // Hant without a country reads the Simplified zh title. Only the country TW leads to the
    // Traditional one.
    QTest::addRow("zh script only") << loc("zh", "", "Hant") << s("title") << s("链接和网址");
    // The German title is the same as the English wording, so this row fixes the text but cannot
    // tell which table supplied it.
    QTest::addRow("de keeps English") << loc("de", "AT") << s("title") << s("Links & URLs");
    QTest::addRow("nb English") << loc("nb") << s("subtitle") << s("Shared links and Saved Links behaviour");
    QTest::addRow("misspelt") << loc("en") << s("titel") << s("titel");
    // getForLocale is given no number here, so {n} is still in the result.
    QTest::addRow("count unfilled") << loc("en") << s("item_count") << s("{n} items");
}

void NavigationStringsTest::linksUrls()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LinksUrlsStrings::getForLocale(locale, key), expected);
    // Only the language code is rewritten and the country is kept: iw with IL gives he_IL.
    // TabsNavStrings::localeKey differs, as it drops a region without a key of its own.
    QCOMPARE(LinksUrlsStrings::localeKey(loc("iw", "IL")), s("he_IL"));
}

void NavigationStringsTest::appUpdate_data()
{
    addColumns();
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("dismiss") << s("Ignorar atualização");
    // Bare pt and pt_PT share the European wording, while pt_BR has its own.
    QTest::addRow("pt") << loc("pt") << s("dismiss") << s("Ignorar atualização");
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("dismiss") << s("Dispensar atualização");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("dismiss") << s("關閉更新");
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("dismiss") << s("关闭更新");
    QTest::addRow("zh Hant no country") << loc("zh", "", "Hant") << s("dismiss") << s("关闭更新");
    QTest::addRow("en_GB") << loc("en", "GB") << s("title") << s("Update available");
    QTest::addRow("nb reads en") << loc("nb") << s("title") << s("Update available");
    // Without values {version} stays visible. appUpdatePlaceholders covers the filled form.
    QTest::addRow("no params") << loc("en") << s("body") << s("Version {version} is ready");
}

void NavigationStringsTest::appUpdate()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(AppUpdateStrings::getForLocale(locale, key), expected);
    // The locale argument is optional, and a call without one must still produce a text.
    QCOMPARE(AppUpdateStrings::getForLocale(std::nullopt, s("action")), s("Update"));
    // Old and new codes are compared with each other instead of with fixed wording, so a
    // retranslation does not break these two checks.
    QCOMPARE(AppUpdateStrings::getForLocale(loc("iw"), s("title")), AppUpdateStrings::getForLocale(loc("he"), s("title")));
    QCOMPARE(AppUpdateStrings::getForLocale(loc("in"), s("title")), AppUpdateStrings::getForLocale(loc("id"), s("title")));
}

void NavigationStringsTest::appUpdatePlaceholders()
{
    // The braces go together with the name: {version} as a whole is replaced by 2.1.
    QCOMPARE(AppUpdateStrings::getForLocale(loc("en"), s("body"), {{s("version"), s("2.1")}}), s("Version 2.1 is ready"));
    // What a value brings in is never filled again, whichever entry comes first.
    QCOMPARE(AppUpdateStrings::getForLocale(loc("en"), s("body"), {{s("version"), s("{x}")}, {s("x"), s("9")}}),
             s("Version {x} is ready"));
    // With the entries swapped, even filling one after another would pass, because no {x} exists
    // yet when its turn comes. Checking both orders shows that the result depends on neither.
    QCOMPARE(AppUpdateStrings::getForLocale(loc("en"), s("body"), {{s("x"), s("9")}, {s("version"), s("{x}")}}),
             s("Version {x} is ready"));
    // In these two languages the sentence opens with the version, so a placeholder at the very
    // start of a text must be filled as well.
    for (const char *tag : {"si", "tr"})
        QVERIFY(AppUpdateStrings::getForLocale(loc(tag), s("body"), {{s("version"), s("2.1")}}).startsWith(s("2.1")));
    // An unknown key is filled like any other text: x_{version} with 1 gives x_1.
    QCOMPARE(AppUpdateStrings::getForLocale(loc("en"), s("x_{version}"), {{s("version"), s("1")}}), s("x_1"));
}

void NavigationStringsTest::ratingDialog_data()
{
    addColumns();
    // The rating texts mark the app name with percent signs, not braces. getForLocale leaves
    // %app_name% in place, so the expected texts contain it.
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("rating_title") << s("喜歡 %app_name% 嗎？");
    // Hong Kong again reads the Simplified text, the same one as zh_CN in the next row.
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("rating_title") << s("喜欢 %app_name% 吗？");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("rating_title") << s("喜欢 %app_name% 吗？");
    QTest::addRow("en_US") << loc("en", "US") << s("rating_btn_submit") << s("Submit");
    QTest::addRow("es_MX") << loc("es", "MX") << s("rating_btn_not_now") << s("Ahora no");
    QTest::addRow("nb reads en") << loc("nb") << s("rating_btn_submit") << s("Submit");
}

void NavigationStringsTest::ratingDialog()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(RatingDialogStrings::getForLocale(locale, key), expected);
    // Brazil and Portugal must give the same title here, unlike the onboarding and update
    // catalogs, where their wording differs.
    QCOMPARE(RatingDialogStrings::getForLocale(loc("pt", "BR"), s("rating_title")),
             RatingDialogStrings::getForLocale(loc("pt", "PT"), s("rating_title")));
    QCOMPARE(RatingDialogStrings::getForLocale(loc("iw"), s("rating_title")), RatingDialogStrings::getForLocale(loc("he"), s("rating_title")));
    // A region without its own text reads its language's, so Canadian French must match plain
    // French.
    QCOMPARE(RatingDialogStrings::getForLocale(loc("fr", "CA"), s("rating_title")), RatingDialogStrings::getForLocale(loc("fr"), s("rating_title")));
    // Goes through every locale the catalog covers, so a translation that drops or misspells
    // %app_name% fails here even if no row names its language.
    for (const QString &tag : coverageLocales(s("rating_dialog"), s("main")))
        QVERIFY(RatingDialogStrings::getForLocale(AppLocale::fromTag(tag), s("rating_title")).contains(s("%app_name%")));
}

// Runs the class under a QCoreApplication, so no display is needed. The .moc include below
// supplies the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(NavigationStringsTest)
#include "navigationstringstest.moc"
