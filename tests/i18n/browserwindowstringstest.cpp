/*
 * Checks which language's text the string catalogs give for a locale and what they fall back to.
 * The chain tests look keys up in marked fixture tables, where the expected mark(tag, key) tells
 * which entry was read; other tests compare the real texts. The rules differ between catalogs: zh
 * with script Hant and no country reads zh_TW in some and zh in others, so a rule seen in one test
 * must not be carried over to another. Lookups take their tables as arguments, so a test can
 * remove or blank entries in its own copy. One test goes through the shared AppLocaleSource and
 * leaves it at English.
 */
#include "fixture.h"
#include "i18n/browserwindowstrings.h"

#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

namespace {

// The parts go straight to the constructor and not through appLocaleFromCode, so nothing is
// normalized: rows can hand a lookup a lower-case br or hant, or Hant together with HK. Parts left
// out are empty strings. Note the order: the country comes before the script.
AppLocale loc(const char *language, const char *country = "", const char *script = "")
{
    return AppLocale(QString::fromUtf8(language), QString::fromUtf8(country), QString::fromUtf8(script));
}

// Expected texts hold Chinese, Arabic and accented letters, so the literals have to be read as
// UTF-8.
QString s(const char *text) { return QString::fromUtf8(text); }

// The main table is keyed by string key and then by locale tag, the reverse of the tables from
// markedTable, which go by tag first. The override is flat, one zh_TW text per key. Both are
// returned by value, so a caller can change them without touching another test.
BrowserExtraStrings::Tables markedExtra()
{
    return {markedKeyTable(s("browser_extra"), s("main")), markedFlat(s("browser_extra"), s("override"))};
}

} // namespace

// Slots named Chain test the order of fallback, mostly on marked tables, while those named Texts
// read the real catalogs. A failure in the first points to the lookup rules, one in the second to
// the stored strings.
class BrowserWindowStringsTest : public QObject {
    Q_OBJECT
private slots:
    void browserExtraChain_data();
    void browserExtraChain();
    void browserExtraTexts_data();
    void browserExtraTexts();
    void matchResult_data();
    void matchResult();
    void extensionCatalogs_data();
    void extensionCatalogs();
    void extensionListTooShortGivesNothing();
    void bookmarkChain_data();
    void bookmarkChain();
    void extensionStoreChain_data();
    void extensionStoreChain();
    void desktopMenuChain_data();
    void desktopMenuChain();
    void desktopMenuMalformedRows();
    void desktopTabContext();
    void browserUiChain_data();
    void browserUiChain();
    void chromeSettingsChain_data();
    void chromeSettingsChain();
    void chromeLabel();
    void textsOfOtherLocales();
};

void BrowserWindowStringsTest::browserExtraChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Three keys stand for groups that are translated into different sets of locales. For pt_BR
    // the class 36 key has a text of its own, while the class 34 key reads pt; for ro the class 37
    // key has its own text, while the class 34 key reads English.
    const QString c34 = s("find_in_page_hint"), c36 = s("customize_reset"), c37 = s("force_dark_menu");
    QTest::addRow("de_AT reads de") << loc("de", "AT") << c34 << mark(s("de"), c34);
    QTest::addRow("zh_TW class 36 own text") << loc("zh", "TW") << c36 << mark(s("zh_TW"), c36);
    QTest::addRow("zh_TW class 34 override") << loc("zh", "TW") << c34 << mark(s("zh_TW"), c34);
    QTest::addRow("zh Hant no country as zh_TW") << loc("zh", "", "Hant") << c34 << mark(s("zh_TW"), c34);
    // In this catalog Hant counts as Traditional just when no country is given. With HK present
    // the script is passed over and the text is Simplified.
    QTest::addRow("zh Hant HK reads zh") << loc("zh", "HK", "Hant") << c34 << mark(s("zh"), c34);
    // The script is compared with its case, so hant does not match Hant. The browser UI catalog
    // further down accepts both.
    QTest::addRow("lower-case hant is no script") << loc("zh", "", "hant") << c34 << mark(s("zh"), c34);
    // With neither a zh_TW text nor an override, Traditional Chinese reads Simplified Chinese
    // before it would read English.
    QTest::addRow("zh_TW key without override reads zh") << loc("zh", "TW") << s("adblock_cat_ads") << mark(s("zh"), s("adblock_cat_ads"));
    QTest::addRow("zh_TW own text without override") << loc("zh", "TW") << s("site_info_ok") << mark(s("zh_TW"), s("site_info_ok"));
    QTest::addRow("zh_TW class en with override") << loc("zh", "TW") << s("ext_source_chrome") << mark(s("zh_TW"), s("ext_source_chrome"));
    QTest::addRow("pt_BR class 36") << loc("pt", "BR") << c36 << mark(s("pt_BR"), c36);
    QTest::addRow("pt_BR class 34 reads pt") << loc("pt", "BR") << c34 << mark(s("pt"), c34);
    // The country is compared with its case as well: br is not BR, so the text is that of pt. The
    // desktop menu gives pt_BR for the same locale.
    QTest::addRow("pt br lower-case reads pt") << loc("pt", "br") << c36 << mark(s("pt"), c36);
    QTest::addRow("ro class 37") << loc("ro", "RO") << c37 << mark(s("ro"), c37);
    QTest::addRow("ro class 35") << loc("ro") << s("report_issue_label") << mark(s("ro"), s("report_issue_label"));
    QTest::addRow("ro class 34 English") << loc("ro", "RO") << c34 << mark(s("en"), c34);
    QTest::addRow("sw class 35 English") << loc("sw") << s("report_issue_label") << mark(s("en"), s("report_issue_label"));
    QTest::addRow("uk class 37") << loc("uk") << c37 << mark(s("uk"), c37);
    QTest::addRow("sv own text") << loc("sv") << s("ext_install_done_running") << mark(s("sv"), s("ext_install_done_running"));
    QTest::addRow("bn own text") << loc("bn") << s("ext_cap_popup") << mark(s("bn"), s("ext_cap_popup"));
    // An unknown key comes back as itself, so a missing string shows up as its key name and not as
    // a blank.
    QTest::addRow("unknown key") << loc("de") << s("no_such_key") << s("no_such_key");
    // This key belongs to the extension catalogs, which are asked before the tables passed in. The
    // answer is therefore a real text and not a mark.
    QTest::addRow("extension catalog answers first") << loc("en") << s("ext_store_popular") << s("Featured extensions");
}

void BrowserWindowStringsTest::browserExtraChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    BrowserExtraStrings::Tables tables = markedExtra();
    // An override text for a class-36 key must never be read: the key's own zh_TW text comes first.
    tables.zhTwOverride.insert(s("customize_reset"), s("override"));
    // The chain for zh_TW is own text, override, zh, then English. For customize_reset the first
    // step answers, so the override text inserted above must not appear.
    QCOMPARE(BrowserExtraStrings::lookup(tables, locale, key), expected);
    // A key that only English holds, with no override: Traditional Chinese and Swedish read English.
    BrowserExtraStrings::Tables lacking = markedExtra();
    // The removal count is checked because the test proves something just when the entry was there
    // before. Both zh_TW and zh have to go, since zh would otherwise answer for zh_TW ahead of
    // English.
    for (const QString &tag : {s("zh_TW"), s("zh"), s("sv")})
        QVERIFY(lacking.main[s("site_info_ok")].remove(tag) == 1);
    QCOMPARE(BrowserExtraStrings::lookup(lacking, loc("zh", "TW"), s("site_info_ok")), mark(s("en"), s("site_info_ok")));
    QCOMPARE(BrowserExtraStrings::lookup(lacking, loc("sv"), s("site_info_ok")), mark(s("en"), s("site_info_ok")));
}

// These rows repeat cases of the chain test with the real strings, so a text stored under the
// wrong tag or lost from the catalog shows up here.
void BrowserWindowStringsTest::browserExtraTexts_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addRow("pt_BR own text") << loc("pt", "BR") << s("customize_reset") << s("Redefinir");
    QTest::addRow("pt text") << loc("pt", "PT") << s("customize_reset") << s("Repor");
    QTest::addRow("pt_BR reads pt for class 34") << loc("pt", "BR") << s("nav_history_empty") << s("Ainda sem páginas");
    QTest::addRow("zh_TW own row") << loc("zh", "TW") << s("menu_customize_title") << s("自訂選單");
    QTest::addRow("zh_TW override") << loc("zh", "TW") << s("nav_history_empty") << s("暫無頁面");
    QTest::addRow("zh Simplified") << loc("zh") << s("nav_history_empty") << s("暂无页面");
    QTest::addRow("ro class 37") << loc("ro") << s("force_dark_menu") << s("Forțează modul întunecat");
    QTest::addRow("ro class 34 English") << loc("ro") << s("find_in_page_hint") << s("Find in page");
    QTest::addRow("pt_BR extension sheet") << loc("pt", "BR") << s("ext_sheet_open_tab") << s("Abrir em uma aba");
    QTest::addRow("zh_TW extension sheet") << loc("zh", "TW") << s("ext_sheet_open_tab") << s("在分頁中開啟");
    QTest::addRow("zh_TW store name override") << loc("zh", "TW") << s("ext_source_chrome") << s("Chrome 線上應用程式商店");
    QTest::addRow("zh_TW add-ons override") << loc("zh", "TW") << s("ext_source_firefox") << s("Firefox 附加元件");
    // This key has no zh_TW text and no override, so the real data falls through to the Simplified
    // wording. Adding either one changes the result, and this row with it.
    QTest::addRow("zh_TW section title Simplified") << loc("zh", "TW") << s("ext_section_title") << s("扩展程序");
    QTest::addRow("zh_TW runtime note") << loc("zh", "TW") << s("ext_permission_runtime_note")
                                        << s("Corvane 只授予其受保護的應用程式內執行環境所支援的擴充功能 API。你隨時可以停用或移除這個擴充功能。");
    QTest::addRow("German direct source") << loc("de") << s("ext_store_direct_source")
                                          << s("Wird direkt in Corvane installiert · Katalog von Firefox Add-ons");
    QTest::addRow("German permission review") << loc("de") << s("ext_permission_wants") << s("Diese Erweiterung möchte:");
    QTest::addRow("Arabic install") << loc("ar") << s("ext_permission_allow_install") << s("تثبيت");
    QTest::addRow("zh_TW all websites") << loc("zh", "TW") << s("ext_permission_all_sites_short") << s("所有網站");
    QTest::addRow("German all websites") << loc("de") << s("ext_permission_all_sites_short") << s("Alle Websites");
    QTest::addRow("Arabic all websites") << loc("ar") << s("ext_permission_all_sites_short") << s("جميع المواقع");
    QTest::addRow("zh_TW OK") << loc("zh", "TW") << s("site_info_ok") << s("確定");
    QTest::addRow("German OK as it stands") << loc("de") << s("site_info_ok") << s("OK");
    QTest::addRow("Arabic cancel") << loc("ar") << s("site_info_cancel") << s("إلغاء");
    // Placeholders are filled by name, and their order belongs to the translation: Chinese puts
    // the year first, English the month. Code that filled them by position would mix the values
    // up.
    QTest::addRow("zh_TW last visited order") << loc("zh", "TW") << s("site_info_last_visited") << s("上次訪問 {year}年{month}{day}日");
    QTest::addRow("last visited English") << loc("en") << s("site_info_last_visited") << s("Last visited {month} {day}, {year}");
    QTest::addRow("zh Hant torrent title") << loc("zh", "", "Hant") << s("torrent_sheet_title") << s("種子連結");
    QTest::addRow("zh_TW HLS override") << loc("zh", "TW") << s("hls_downloading_stream") << s("正在下載 HLS 流");
    QTest::addRow("pt_BR torrent copied") << loc("pt", "BR") << s("torrent_copied") << s("Link copiado");
    QTest::addRow("pt_BR save reads pt") << loc("pt", "BR") << s("vid_lp_save") << s("Guardar");
    QTest::addRow("sw reads English") << loc("sw") << s("torrent_sheet_title") << s("Torrent link");
    QTest::addRow("script hint same everywhere") << loc("ko") << s("dev_mode_run_js_hint") << s("document.title  /  1 + 1");
    QTest::addRow("script hint zh_TW") << loc("zh", "TW") << s("dev_mode_run_js_hint") << s("document.title  /  1 + 1");
    // The expected value comes from the same call as the result, so what counts for this row is
    // the check in the test body that the text still holds {host}.
    QTest::addRow("host stays unfilled") << loc("en") << s("oauth_picker_remember") << BrowserExtraStrings::getForLocale(loc("en"), s("oauth_picker_remember"));
    QTest::addRow("JavaScript in ro") << loc("ro") << s("site_cap_javascript") << s("JavaScript");
    QTest::addRow("permission text") << loc("en") << s("ext_permission_browser_api") << s("Use additional browser features");
    QTest::addRow("data collection text") << loc("en") << s("ext_permission_data_collection") << s("Collect declared data");
    QTest::addRow("n sites placeholder") << loc("en") << s("ext_n_sites") << s("{n} sites");
    QTest::addRow("German segment") << loc("de") << s("hls_segment_progress") << s("Segment {current} von {total}");
}

void BrowserWindowStringsTest::browserExtraTexts()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(BrowserExtraStrings::getForLocale(locale, key), expected);
    // The lookup hands out the raw text with {host} in it; putting in the host name is left to the
    // caller.
    if (key == QLatin1String("oauth_picker_remember"))
        QVERIFY(expected.contains(s("{host}")));
}

void BrowserWindowStringsTest::matchResult_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("expected");
    // A total of zero decides the result before the current index is looked at: 5 of 0 gives the
    // words for no matches and not "5/0".
    QTest::addRow("no matches") << loc("en") << 5 << 0 << s("No matches");
    QTest::addRow("English") << loc("en") << 3 << 12 << s("3/12");
    QTest::addRow("German") << loc("de") << 3 << 12 << s("3 von 12");
    QTest::addRow("Japanese") << loc("ja") << 3 << 12 << s("3 / 12");
    // The wording is chosen by language alone, so pt with BR needs no entry of its own.
    QTest::addRow("Brazilian by language") << loc("pt", "BR") << 3 << 12 << s("3 de 12");
    QTest::addRow("Urdu shares Persian's word") << loc("ur") << 3 << 12 << s("3 از 12");
    // A language without its own wording gets the English form, without the spaces that Japanese
    // puts around the slash.
    QTest::addRow("unknown language") << loc("uk") << 1 << 2 << s("1/2");
}

void BrowserWindowStringsTest::matchResult()
{
    QFETCH(AppLocale, locale);
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QString, expected);
    QCOMPARE(BrowserExtraStrings::matchResultForLocale(locale, current, total), expected);
}

void BrowserWindowStringsTest::extensionCatalogs_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("pt_BR");
    QTest::addRow("pt_PT reads pt") << loc("pt", "PT") << s("pt");
    QTest::addRow("zh Hant no country") << loc("zh", "", "Hant") << s("zh_TW");
    QTest::addRow("zh Hant HK reads zh") << loc("zh", "HK", "Hant") << s("zh");
    // Romanian has texts for some browser keys, but none in these two catalogs, so the whole
    // language reads English here.
    QTest::addRow("ro reads English") << loc("ro") << s("en");
    QTest::addRow("sw reads English") << loc("sw") << s("en");
}

void BrowserWindowStringsTest::extensionCatalogs()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    // The two catalogs store their texts differently: one as a list per locale, the other as one
    // joined string per locale. In both, a text is found by the position of its key.
    const IndexedTable library = markedIndexed(s("extension"), s("main"));
    const JoinedTable permissions = markedJoined(s("extension_permission"), s("main"));
    QCOMPARE(ExtensionStrings::lookup(library, locale, s("ext_library_title")), mark(tag, s("ext_library_title")));
    QCOMPARE(ExtensionPermissionStrings::lookup(permissions, locale, s("ext_permission_none")),
             mark(tag, s("ext_permission_none")));
    // No value means that the key is not in this catalog, which differs from a missing
    // translation: that one reads English. A caller can thus ask one catalog after another and
    // stop at the first that holds the key.
    QCOMPARE(ExtensionStrings::lookup(library, locale, s("ext_permission_none")), std::nullopt);
    QCOMPARE(ExtensionPermissionStrings::lookup(permissions, locale, s("ext_library_title")), std::nullopt);
}

void BrowserWindowStringsTest::extensionListTooShortGivesNothing()
{
    IndexedTable library = markedIndexed(s("extension"), s("main"));
    // Texts are matched to keys by position, so taking off the last one leaves the last key
    // without a text while the positions before it stay right. The result is then no value at all,
    // not the English text, and ext_library_title is still found in German.
    library.texts[s("de")].removeLast();
    QCOMPARE(ExtensionStrings::lookup(library, loc("de"), s("ext_builtin_video_speed_name")), std::nullopt);
    QCOMPARE(ExtensionStrings::lookup(library, loc("de"), s("ext_library_title")), mark(s("de"), s("ext_library_title")));
    JoinedTable permissions = markedJoined(s("extension_permission"), s("main"));
    // The permission rows are joined with the control character U+0001. Splitting keeps empty
    // parts, so the positions still match the keys.
    QStringList parts = permissions.rows.value(s("fr")).split(QChar(0x1));
    parts[2].clear();
    // Joining again keeps the number of parts. The blanked third text is then found and returned
    // as an empty string; an optional without a value would not equal QString(), so this differs
    // both from no value and from a fallback to English.
    permissions.rows[s("fr")] = parts.join(QChar(0x1));
    QCOMPARE(ExtensionPermissionStrings::lookup(permissions, loc("fr"), permissions.keys.at(2)), QString());
    // This read uses the real catalog with a key taken from the fixture by position, and so ties
    // the key order to the stored texts: index 13 must give the same words that the texts table
    // expects for ext_permission_browser_api.
    QCOMPARE(ExtensionPermissionStrings::get(loc("en"), permissions.keys.at(13)), s("Use additional browser features"));
}

void BrowserWindowStringsTest::bookmarkChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Brazilian Portuguese is looked up key by key: this key reads pt, while dl_streaming_only in
    // the next row has a pt_BR text.
    QTest::addRow("pt_BR restore reads pt") << loc("pt", "BR") << s("ext_restore_title") << mark(s("pt"), s("ext_restore_title"));
    QTest::addRow("pt_BR streaming") << loc("pt", "BR") << s("dl_streaming_only") << mark(s("pt_BR"), s("dl_streaming_only"));
    QTest::addRow("ar streaming") << loc("ar") << s("dl_streaming_only") << mark(s("ar"), s("dl_streaming_only"));
    QTest::addRow("zh_TW streaming") << loc("zh", "TW") << s("dl_streaming_only") << mark(s("zh_TW"), s("dl_streaming_only"));
    // Script Hant has no effect in this catalog, even without a country; Traditional text is given
    // for country TW.
    QTest::addRow("zh Hant reads zh") << loc("zh", "", "Hant") << s("bm_title") << mark(s("zh"), s("bm_title"));
    QTest::addRow("de_AT reads de") << loc("de", "AT") << s("bm_title") << mark(s("de"), s("bm_title"));
    QTest::addRow("unknown key") << loc("de") << s("nav_settings") << s("nav_settings");
    // The store name is answered by its own catalog, so a real text comes back although the table
    // passed in holds marks.
    QTest::addRow("store name from its catalog") << loc("en") << s("ext_open_store") << s("Extension Store");
}

void BrowserWindowStringsTest::bookmarkChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    LocaleTable table = markedTable(s("bookmark"), s("main"));
    QCOMPARE(BookmarkStrings::lookup(table, locale, key), expected);
    // A language's table that lacks a key reads English.
    QVERIFY(table[s("ar")].remove(s("dl_streaming_only")) == 1);
    // Arabic had its own text for this key in the row above. Once that is gone, the rest of the
    // Arabic table does not matter and this one key reads English.
    QCOMPARE(BookmarkStrings::lookup(table, loc("ar"), s("dl_streaming_only")), mark(s("en"), s("dl_streaming_only")));
}

void BrowserWindowStringsTest::extensionStoreChain_data()
{
    // The locale is optional for this lookup: having none is valid input and reads English.
    QTest::addColumn<std::optional<AppLocale>>("locale");
    QTest::addColumn<QString>("tag");
    QTest::addRow("no locale is English") << std::optional<AppLocale>() << s("en");
    QTest::addRow("zh Hant no country") << std::optional(loc("zh", "", "Hant")) << s("zh_TW");
    // Here Hant leads to zh_TW whatever the country is, while the extension catalogs give zh for
    // the same locale.
    QTest::addRow("zh Hant HK") << std::optional(loc("zh", "HK", "Hant")) << s("zh_TW");
    // The script is looked at before the language, so even Japanese marked Hant gets the
    // Traditional text.
    QTest::addRow("ja Hant") << std::optional(loc("ja", "", "Hant")) << s("zh_TW");
    QTest::addRow("pt_BR") << std::optional(loc("pt", "BR")) << s("pt_BR");
    QTest::addRow("de_AT") << std::optional(loc("de", "AT")) << s("de");
    QTest::addRow("uk") << std::optional(loc("uk")) << s("en");
}

void BrowserWindowStringsTest::extensionStoreChain()
{
    QFETCH(std::optional<AppLocale>, locale);
    QFETCH(QString, tag);
    // One name serves as both the table to load and the key inside the mark, because this table
    // holds a single text per locale.
    const QString table = s("ext_store_name");
    QCOMPARE(ExtensionStoreStrings::lookup(markedFlat(s("extension_store"), table), locale), mark(tag, table));
}

void BrowserWindowStringsTest::desktopMenuChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("pt_BR");
    // The country is compared without regard to case here, unlike in the browser extra catalog,
    // where br reads pt.
    QTest::addRow("pt br lower-case") << loc("pt", "br") << s("pt_BR");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("pt");
    QTest::addRow("pt") << loc("pt") << s("pt");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("zh_TW");
    QTest::addRow("zh Hant reads zh") << loc("zh", "", "Hant") << s("zh");
    QTest::addRow("zh_HK reads zh") << loc("zh", "HK") << s("zh");
    QTest::addRow("ro reads English") << loc("ro") << s("en");
    // The country does not choose the table by itself: BR selects pt_BR just together with the
    // language pt.
    QTest::addRow("en_BR reads en") << loc("en", "BR") << s("en");
}

void BrowserWindowStringsTest::desktopMenuChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    const JoinedTable menu = markedJoined(s("desktop_menu"), s("main"));
    QCOMPARE(DesktopMenuStrings::lookup(menu, locale, s("new_tab")), mark(tag, s("new_tab")));
    // An entry missing from the key list is returned as its own name for any of these locales,
    // with no detour through English.
    QCOMPARE(DesktopMenuStrings::lookup(menu, locale, s("no_such_entry")), s("no_such_entry"));
    // The members are filled in the order split row, close split view, duplicate tab. The tab menu
    // must choose the same tag as the main menu, so that both appear in one language.
    DesktopTabContextStrings::Tables context{markedFlat(s("desktop_tab_context"), s("split_row")),
                                             markedFlat(s("desktop_tab_context"), s("close_split_view")),
                                             markedFlat(s("desktop_tab_context"), s("duplicate_tab"))};
    QCOMPARE(DesktopTabContextStrings::closeSplitViewForLocale(context, locale), mark(tag, s("close_split_view")));
}

void BrowserWindowStringsTest::desktopMenuMalformedRows()
{
    JoinedTable menu = markedJoined(s("desktop_menu"), s("main"));
    QStringList parts = menu.rows.value(s("de")).split(QLatin1Char('|'));
    // One cell short, the German row no longer has as many cells as there are keys. Nothing tells
    // which cell is missing, so the whole row is dropped and both keys read English, not just the
    // one that lost its text.
    parts.removeLast();
    menu.rows[s("de")] = parts.join(QLatin1Char('|'));
    QCOMPARE(DesktopMenuStrings::lookup(menu, loc("de"), s("corvane")), mark(s("en"), s("corvane")));
    QCOMPARE(DesktopMenuStrings::lookup(menu, loc("de"), s("new_tab")), mark(s("en"), s("new_tab")));
    parts = menu.rows.value(s("fr")).split(QLatin1Char('|'));
    const qsizetype index = menu.keys.indexOf(s("new_tab"));
    // Blanking a cell keeps the count, so the French row stays valid: new_tab reads English, while
    // corvane is still French. The permission catalog handles a blank differently and returns it
    // as an empty string.
    parts[index].clear();
    menu.rows[s("fr")] = parts.join(QLatin1Char('|'));
    QCOMPARE(DesktopMenuStrings::lookup(menu, loc("fr"), s("new_tab")), mark(s("en"), s("new_tab")));
    QCOMPARE(DesktopMenuStrings::lookup(menu, loc("fr"), s("corvane")), mark(s("fr"), s("corvane")));
    QCOMPARE(DesktopMenuStrings::getForLocale(loc("en"), s("app_menu_tooltip")), s("Corvane application menu"));
}

void BrowserWindowStringsTest::desktopTabContext()
{
    // These calls take no locale and read the shared source, so the test has to set it first.
    AppLocaleSource::instance().setLocale(loc("en"));
    QCOMPARE(DesktopTabContextStrings::openSplitView(), s("Open split view"));
    QCOMPARE(DesktopTabContextStrings::splitLeft(), s("Left"));
    QCOMPARE(DesktopTabContextStrings::splitRight(), s("Right"));
    QCOMPARE(DesktopTabContextStrings::closeSplitView(), s("Close split view"));
    QCOMPARE(DesktopTabContextStrings::duplicateTab(), s("Duplicate tab"));
    AppLocaleSource::instance().setLocale(loc("pt", "BR"));
    // The three texts come as one list with a fixed order: the action, then left, then right. That
    // Portuguese appears after the switch shows that the locale is read anew and not kept from the
    // English calls.
    QCOMPARE(DesktopTabContextStrings::splitRow(), QStringList({s("Abrir visualização dividida"), s("Esquerda"), s("Direita")}));
    // The slots that follow run in the same process and share this source, so English is put back.
    AppLocaleSource::instance().setLocale(loc("en"));
}

void BrowserWindowStringsTest::browserUiChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    QTest::addRow("en") << loc("en") << s("en");
    QTest::addRow("en_US") << loc("en", "US") << s("en");
    // This catalog has no separate Brazilian table, so BR and PT give the same texts.
    QTest::addRow("pt_BR reads pt") << loc("pt", "BR") << s("pt");
    QTest::addRow("pt br upper-cased, reads pt") << loc("pt", "br") << s("pt");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("pt");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("zh_TW");
    QTest::addRow("zh Hant HK") << loc("zh", "HK", "Hant") << s("zh_TW");
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << s("zh_TW");
    // The script is matched without regard to case here: hant, Hant and HANT all lead to zh_TW.
    QTest::addRow("zh hant lower-case") << loc("zh", "", "hant") << s("zh_TW");
    QTest::addRow("zh HANT upper-case") << loc("zh", "", "HANT") << s("zh_TW");
    // Without a script HK does not lead to Traditional text, though HK with Hant does, as the row
    // further up shows. This differs from appLocaleCode, which maps zh with HK to zh_TW.
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("zh");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("zh");
    QTest::addRow("ja Hant JP") << loc("ja", "JP", "Hant") << s("zh_TW");
    QTest::addRow("nb") << loc("nb") << s("en");
    // Script and country may come in another case, but the language may not: PT finds no table and
    // reads English.
    QTest::addRow("language not case-folded") << loc("PT") << s("en");
    QTest::addRow("empty country") << loc("de", "") << s("de");
}

void BrowserWindowStringsTest::browserUiChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    const LocaleTable table = markedTable(s("browser_ui"), s("main"));
    QCOMPARE(BrowserUIStrings::lookup(table, locale, s("downloading")), mark(tag, s("downloading")));
    QCOMPARE(BrowserUIStrings::lookup(table, locale, s("no_such_key")), s("no_such_key"));
    // Rows that read English stop after the marked checks. The others go on to the real data,
    // where just pt, zh_TW and zh have an expected text; de, for one, is skipped.
    if (tag == QLatin1String("en"))
        return;
    // with the real data
    static const QHash<QString, QString> downloading{
        {s("pt"), s("Baixando...")}, {s("zh_TW"), s("正在下載...")}, {s("zh"), s("正在下载...")}};
    if (downloading.contains(tag))
        QCOMPARE(BrowserUIStrings::getForLocale(locale, s("downloading")), downloading.value(tag));
}

void BrowserWindowStringsTest::chromeSettingsChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addRow("en_US") << loc("en", "US") << s("qa_settings") << mark(s("en"), s("qa_settings"));
    // The settings texts come from two tables, and the second has no English. For en the key
    // qa_back therefore comes back as itself.
    QTest::addRow("en lacks second-table key") << loc("en") << s("qa_back") << s("qa_back");
    QTest::addRow("uk first table English") << loc("uk") << s("qa_settings") << mark(s("en"), s("qa_settings"));
    // The two tables end their chains differently for an unsupported language: uk reads English
    // for qa_settings, but gets the bare key for qa_back.
    QTest::addRow("uk second table key itself") << loc("uk") << s("qa_back") << s("qa_back");
    QTest::addRow("de second table") << loc("de") << s("qa_back") << mark(s("de"), s("qa_back"));
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("qa_settings") << mark(s("pt_BR"), s("qa_settings"));
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("qa_settings") << mark(s("pt"), s("qa_settings"));
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("qa_settings") << mark(s("zh_TW"), s("qa_settings"));
    QTest::addRow("zh_HK") << loc("zh", "HK") << s("qa_settings") << mark(s("zh"), s("qa_settings"));
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << s("qa_settings") << mark(s("zh"), s("qa_settings"));
    QTest::addRow("de_AT") << loc("de", "AT") << s("qa_settings") << mark(s("de"), s("qa_settings"));
    QTest::addRow("empty country") << loc("ru", "") << s("qa_settings") << mark(s("ru"), s("qa_settings"));
    QTest::addRow("held alias key") << loc("en") << s("system_web_engine") << mark(s("en"), s("system_web_engine"));
    // An empty key follows the rule for unknown keys and comes back as it was given, here as an
    // empty string.
    QTest::addRow("empty key") << loc("en") << QString() << QString();
    QTest::addRow("unknown key") << loc("fr") << s("nope") << s("nope");
}

void BrowserWindowStringsTest::chromeSettingsChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The texts are marks, but the aliases are taken from the real catalog, so the lookup runs
    // with the alias map that the program uses.
    const chrome::SettingsStrings::Tables tables{markedTable(s("chrome_settings"), s("main")),
                                                 chrome::SettingsStrings::tables().aliases};
    QCOMPARE(chrome::SettingsStrings::lookup(tables, locale, key), expected);
}

void BrowserWindowStringsTest::chromeLabel()
{
    const AppLocale en = loc("en");
    QCOMPARE(chrome::SettingsStrings::getForLocale(en, s("system_web_engine")), s("System web engine"));
    QCOMPARE(chrome::SettingsStrings::getForLocale(en, s("page_zoom_section")), s("Page Zoom"));
    // The text passed last is a fallback: open_settings has a text, so the result is "Settings"
    // and not the "Open settings" handed in.
    QCOMPARE(browserChromeLabelForLocale(en, s("open_settings"), s("Open settings")), s("Settings"));
    QCOMPARE(browserChromeLabelForLocale(en, s("qa_back"), s("Back")), s("Back"));
    // The fallback is a word that no label would use, so the test fails at once if it is returned
    // although a text exists.
    QCOMPARE(browserChromeLabelForLocale(en, s("qa_settings"), s("fallback")), s("Settings"));
    // For this key the label must agree with the browser extra catalog. Comparing the two calls
    // keeps the check valid if the wording changes.
    QCOMPARE(browserChromeLabelForLocale(en, s("qa_app_home"), s("App home")),
             BrowserExtraStrings::getForLocale(en, s("qa_app_home")));
}

void BrowserWindowStringsTest::textsOfOtherLocales()
{
    // Headings are stored in ordinary case; the menu upper-cases them.
    QCOMPARE(BrowserExtraStrings::getForLocale(loc("en"), s("section_page_tools")).toUpper(), s("PAGE TOOLS"));
    QCOMPARE(BrowserExtraStrings::getForLocale(loc("de"), s("section_page_tools")).toUpper(), s("SEITENWERKZEUGE"));
    // Every locale keeps the sample rule after its own lead-in; right-to-left locales hold it between
    // left-to-right marks so that its punctuation stays in place.
    const QString english = BrowserExtraStrings::getForLocale(loc("en"), s("custom_filters_dialog_hint"));
    // The sample rule is cut from the English hint, from the two bars to its end, and not written
    // out here, so the test follows a change of the sample.
    const QString rule = english.mid(english.indexOf(s("||")));
    // If the bars were missing, indexOf would give -1 and mid would return the whole hint. This
    // check catches that before the loop compares other languages with a wrong sample.
    QVERIFY(rule.startsWith(s("||")) && rule.endsWith(QLatin1Char('^')));
    // The tags come from the catalog's own coverage, so a newly added language is tested without a
    // change here.
    for (const QString &tag : coverageLocales(s("browser_extra"), s("main"))) {
        QString hint = BrowserExtraStrings::getForLocale(AppLocale::fromTag(tag), s("custom_filters_dialog_hint"));
        hint.remove(QChar(0x200E));
        // The tag is passed as the message so that a failure names the language, which the loop
        // would otherwise hide.
        QVERIFY2(hint.endsWith(rule), qPrintable(tag));
    }
    // This heading is stored with its own case for each language: ordinary in Japanese and
    // Traditional Chinese, capitals in German. A lookup must return it unchanged.
    QCOMPARE(BrowserExtraStrings::getForLocale(loc("ja"), s("video_options_youtube_header")), s("YouTube"));
    QCOMPARE(BrowserExtraStrings::getForLocale(loc("de"), s("video_options_youtube_header")), s("YOUTUBE"));
    QCOMPARE(BrowserExtraStrings::getForLocale(loc("zh", "TW"), s("video_options_youtube_header")), s("YouTube"));
}

// The macro defines main, as its counterpart does in the locale test, so the two tests have to be
// built as separate programs.
QTEST_GUILESS_MAIN(BrowserWindowStringsTest)
#include "browserwindowstringstest.moc"
