/*
 * Checks which locale's text comes back from the audio player, media player, gallery and locked
 * folder catalogs, and what a missing text falls back to. The _data slots list rows of locale, key
 * and expected answer, and the slot they feed runs once per row against a marked table, whose
 * texts identify the tag and key they stand under, so a match proves which language answered. Some
 * rows first take the key out of one language's table to force the next step of the chain. Shipped
 * wording is compared separately, through the catalog classes, with values that do not come from
 * the rows.
 */
#include "fixture.h"
#include "i18n/mediastrings.h"
#include "testlocale.h"

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the rows for the slot whose name it extends, so a pair has to be renamed
// together. audioTexts has no such partner and runs once.
class MediaStringsTest : public QObject {
    Q_OBJECT
private slots:
    void commonChain_data();
    void commonChain();
    void audioTexts();
    void mediaPlayerChain_data();
    void mediaPlayerChain();
    void galleryChain_data();
    void galleryChain();
    void lockedFolderChain_data();
    void lockedFolderChain();
};

void MediaStringsTest::commonChain_data()
{
    // The row operator fills columns by position, so every row below must stream catalog, locale,
    // key and tag in this order. commonChain fetches them back by these names.
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tag");
    // Three catalogs share one set of rows because commonLookup is expected to treat them alike.
    // The 15 rows here and the 3 after the loop make 48 runs.
    for (const char *catalog : {"audio_player", "audio_player_chrome", "audio_player_layout"}) {
        // Any key that English requires will do as a probe, so the first is taken instead of
        // naming one. The list must not be empty, as first() needs an element.
        const QString key = requiredKeys(s(catalog), s("main"), s("en")).first();
        const auto row = [&](const char *name, const AppLocale &locale, const char *tag) {
            QTest::addRow("%s: %s", catalog, name) << s(catalog) << locale << key << s(tag);
        };
        row("pt_BR", loc("pt", "BR"), "pt_BR");
        row("pt_PT reads pt", loc("pt", "PT"), "pt");
        row("zh_TW", loc("zh", "TW"), "zh_TW");
        row("zh_CN", loc("zh", "CN"), "zh");
        row("zh_HK", loc("zh", "HK"), "zh");
        // A script without a country is not enough to reach the zh_TW table, so this locale reads
        // plain zh.
        row("zh Hant reads zh", loc("zh", "", "Hant"), "zh");
        row("es_MX", loc("es", "MX"), "es");
        row("en_GB", loc("en", "GB"), "en");
        row("de_AT", loc("de", "AT"), "de");
        row("empty country", loc("de", ""), "de");
        row("uk English", loc("uk"), "en");
        row("nb English", loc("nb"), "en");
        row("fil English", loc("fil"), "en");
        // iw and in are the older codes for Hebrew and Indonesian. The tables are filed under he
        // and id, so the code has to be translated before the lookup.
        row("iw reads he", loc("iw"), "he");
        row("in reads id", loc("in"), "id");
    }
    QTest::addRow("audio_player: ur made for you") << s("audio_player") << loc("ur") << s("made_for_you") << s("ur");
    QTest::addRow("audio_player: sv clear") << s("audio_player") << loc("sv") << s("clear") << s("sv");
    QTest::addRow("audio_player: pl made for you") << s("audio_player") << loc("pl") << s("made_for_you") << s("pl");
}

void MediaStringsTest::commonChain()
{
    QFETCH(QString, catalog);
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, tag);
    LocaleTable table = markedTable(catalog, s("main"));
    // This has to run before the removals below: the pt_BR and pt_PT rows still need the key in
    // those tables.
    QCOMPARE(commonLookup(table, locale, key), mark(tag, key));
    // A key that no table holds comes back as its own name, not as an empty text.
    QCOMPARE(commonLookup(table, locale, s("no_such_key")), s("no_such_key"));
    // A regional table that lacks the key falls to the language's, not straight to English.
    table[s("pt_BR")].remove(key);
    QCOMPARE(commonLookup(table, loc("pt", "BR"), key), mark(s("pt"), key));
    // Without the language's either, English.
    table[s("pt")].remove(key);
    QCOMPARE(commonLookup(table, loc("pt", "BR"), key), mark(s("en"), key));
}

void MediaStringsTest::audioTexts()
{
    const AppLocale en = loc("en");
    QCOMPARE(AudioPlayerStrings::getForLocale(en, s("tracks_count")), s("{count} tracks"));
    // Taiwan has its own Traditional wording while Hong Kong reads the Simplified zh text, the
    // same split as the zh_TW and zh_HK rows of commonChain_data.
    QCOMPARE(AudioPlayerStrings::getForLocale(loc("zh", "TW"), s("repeat_one")), s("單曲迴圈"));
    QCOMPARE(AudioPlayerStrings::getForLocale(loc("zh", "HK"), s("repeat_one")), s("单曲循环"));
    QCOMPARE(AudioPlayerStrings::getForLocale(loc("he"), s("made_for_you")), s("בשבילך"));
    QCOMPARE(AudioPlayerChromeStrings::getForLocale(en, s("sleep_timer_min")), s("{n} min"));
    // The separator's trailing space belongs to the text, so a trimmed translation would fail
    // here.
    QVERIFY(AudioPlayerChromeStrings::getForLocale(en, s("queue_count_prefix")).endsWith(s(" · ")));
    QCOMPARE(AudioPlayerChromeStrings::getForLocale(en, s("track_added_from_links")), s("\"{title}\" added to From Links"));
    // get() takes no locale, so it is expected to answer as getForLocale does for the locale set
    // on this shared source.
    AppLocaleSource::instance().setLocale(loc("en", "GB"));
    for (const QString &key : requiredKeys(s("audio_player_layout"), s("main"), s("en")))
        QCOMPARE(AudioPlayerLayoutStrings::get(key), AudioPlayerLayoutStrings::getForLocale(loc("en", "GB"), key));
    // The source is a single instance that outlives this slot, so it goes back to English instead
    // of staying at en_GB for the slots that follow.
    AppLocaleSource::instance().setLocale(en);
}

void MediaStringsTest::mediaPlayerChain_data()
{
    // The shared columns come first and lacking is added after them, which makes it the fourth
    // value of a row. An empty string there means that nothing is removed.
    addChainColumns();
    // A table the key is taken out of first: a language that lacks a key reads English.
    QTest::addColumn<QString>("lacking");
    const QString k = s("subtitles");
    // This row and the next form a pair: the same locale and key read English once fr has lost the
    // entry, and fr while it is there.
    QTest::addRow("fr lacking a key") << loc("fr") << s("bg_play_enabled") << mark(s("en"), s("bg_play_enabled")) << s("fr");
    QTest::addRow("fr holding it") << loc("fr") << s("bg_play_enabled") << mark(s("fr"), s("bg_play_enabled")) << QString();
    QTest::addRow("fr_FR translated") << loc("fr", "FR") << s("tooltip_bg_play") << mark(s("fr"), s("tooltip_bg_play")) << QString();
    QTest::addRow("pl lacking load") << loc("pl") << s("load") << mark(s("en"), s("load")) << s("pl");
    QTest::addRow("pl load") << loc("pl") << s("load") << mark(s("pl"), s("load")) << QString();
    QTest::addRow("pl subtitles") << loc("pl") << k << mark(s("pl"), k) << QString();
    QTest::addRow("zh_TW without script") << loc("zh", "TW") << k << mark(s("zh_TW"), k) << QString();
    // In this chain the script matters: TW alone reads zh_TW, but TW with Hant reads zh.
    QTest::addRow("zh_Hant_TW reads zh") << loc("zh", "TW", "Hant") << k << mark(s("zh"), k) << QString();
    QTest::addRow("zh_CN") << loc("zh", "CN") << k << mark(s("zh"), k) << QString();
    QTest::addRow("pt_BR reads pt") << loc("pt", "BR") << k << mark(s("pt"), k) << QString();
    QTest::addRow("pt_PT reads pt") << loc("pt", "PT") << k << mark(s("pt"), k) << QString();
    QTest::addRow("en_AU") << loc("en", "AU") << k << mark(s("en"), k) << QString();
    QTest::addRow("nb") << loc("nb") << k << mark(s("en"), k) << QString();
    QTest::addRow("sw") << loc("sw") << k << mark(s("en"), k) << QString();
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k) << QString();
    QTest::addRow("in") << loc("in") << k << mark(s("id"), k) << QString();
    // The expected value is the bare key, not a marked text, since no table can answer.
    QTest::addRow("unknown key") << loc("de") << s("nope") << s("nope") << QString();
}

void MediaStringsTest::mediaPlayerChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, lacking);
    LocaleTable table = markedTable(s("media_player"), s("main"));
    // The count must be 1. If the table had not held the key to begin with, the row would reach
    // English without testing the removal it describes.
    if (!lacking.isEmpty())
        QVERIFY(table[lacking].remove(key) == 1);
    QCOMPARE(MediaPlayerStrings::lookup(table, locale, key), expected);
    // The checks from here on use shipped texts and ignore the row. Placeholders such as {q} and
    // {lang} must survive in them, as no values are passed in.
    const QString captions = MediaPlayerStrings::getForLocale(loc("en"), s("subtitle_yt_no_captions"));
    QVERIFY(captions.contains(s("\"{q}\"")) && captions.contains(s("{lang}")));
    QVERIFY(MediaPlayerStrings::getForLocale(loc("ja"), s("aspect_ratio_label")).contains(s("{mode}")));
    QCOMPARE(MediaPlayerStrings::getForLocale(loc("ar"), s("subtitle_preview_text")), s("The quick brown fox jumps"));
}

void MediaStringsTest::galleryChain_data()
{
    addChainColumns();
    const QString k = s("move_to_locked");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh") << loc("zh") << k << mark(s("zh"), k);
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
    QTest::addRow("empty region") << loc("de", "") << k << mark(s("de"), k);
    // This chain has no English step. A language without a table, such as ur, bn or uk, gets the
    // key itself, where the other chains in this class would answer in English.
    QTest::addRow("ur shows the key") << loc("ur") << k << k;
    QTest::addRow("bn shows the key") << loc("bn", "BD") << k << k;
    QTest::addRow("uk shows the key") << loc("uk") << k << k;
    QTest::addRow("iw reads he") << loc("iw") << k << mark(s("he"), k);
    QTest::addRow("unknown key") << loc("en") << s("nope") << s("nope");
}

void MediaStringsTest::galleryChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(GalleryStrings::lookup(markedTable(s("gallery"), s("main")), locale, key), expected);
    QCOMPARE(GalleryStrings::getForLocale(loc("en", "US"), s("move_to_locked")), s("Move to Locked Folder"));
    // The same rule seen through the shipped catalog: Urdu shows the raw key although the locale
    // is a valid one.
    QCOMPARE(GalleryStrings::getForLocale(loc("ur"), s("failed_move_to_locked")), s("failed_move_to_locked"));
}

void MediaStringsTest::lockedFolderChain_data()
{
    addChainColumns();
    // A table the key is taken out of first: a language that lacks a key reads English.
    QTest::addColumn<QString>("lacking");
    // all is the probe for plain reads. lacked is mostly used in pairs of rows that read it once
    // with the entry removed and once with it in place.
    const QString all = s("enter_pin"), lacked = s("security_options");
    QTest::addRow("en_GB") << loc("en", "GB") << all << mark(s("en"), all) << QString();
    QTest::addRow("it_IT held key") << loc("it", "IT") << all << mark(s("it"), all) << QString();
    QTest::addRow("it_IT key it lacks") << loc("it", "IT") << s("create_pin") << mark(s("en"), s("create_pin")) << s("it");
    QTest::addRow("it_IT create pin") << loc("it", "IT") << s("create_pin") << mark(s("it"), s("create_pin")) << QString();
    QTest::addRow("pt_PT held key") << loc("pt", "PT") << all << mark(s("pt"), all) << QString();
    QTest::addRow("pt_PT key pt lacks") << loc("pt", "PT") << lacked << mark(s("en"), lacked) << s("pt");
    QTest::addRow("pt_PT security options") << loc("pt", "PT") << lacked << mark(s("pt"), lacked) << QString();
    QTest::addRow("zh_TW every key") << loc("zh", "TW") << lacked << mark(s("zh_TW"), lacked) << QString();
    QTest::addRow("zh_CN held key") << loc("zh", "CN") << all << mark(s("zh"), all) << QString();
    // Hong Kong has no step of its own here: with the key gone from zh the answer is English, not
    // the zh_TW text.
    QTest::addRow("zh_HK key zh lacks") << loc("zh", "HK") << lacked << mark(s("en"), lacked) << s("zh");
    QTest::addRow("zh_HK reads zh") << loc("zh", "HK") << lacked << mark(s("zh"), lacked) << QString();
    QTest::addRow("fr") << loc("fr") << s("please_enter_pin") << mark(s("fr"), s("please_enter_pin")) << QString();
    QTest::addRow("unknown") << loc("fr") << s("nope") << s("nope") << QString();
}

void MediaStringsTest::lockedFolderChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, lacking);
    LocaleTable table = markedTable(s("locked_folder"), s("main"));
    if (!lacking.isEmpty())
        QVERIFY(table[lacking].remove(key) == 1);
    // The locked folder rows go through commonLookup, the chain that commonChain also tests.
    // LockedFolderStrings itself is used only for the shipped texts below.
    QCOMPARE(commonLookup(table, locale, key), expected);
    const AppLocale fr = loc("fr");
    QCOMPARE(LockedFolderStrings::getForLocale(fr, s("lock_now")), s("Verrouiller maintenant"));
    // The closing colon and space are part of the text, and the next check requires the same
    // ending in French.
    QCOMPARE(LockedFolderStrings::getForLocale(loc("en"), s("error_setting_pin")), s("Error setting PIN: "));
    QVERIFY(LockedFolderStrings::getForLocale(fr, s("error_setting_pin")).endsWith(s(": ")));
    QCOMPARE(LockedFolderStrings::getForLocale(fr, s("locked_error_prefix")), s("Erreur"));
    // The number is put in front of a fixed text, so a count of 1 gives "1 locked items": no
    // singular form is chosen.
    QCOMPARE(QString::number(1) + QLatin1Char(' ') + LockedFolderStrings::getForLocale(loc("en"), s("locked_items")), s("1 locked items"));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MediaStringsTest)
#include "mediastringstest.moc"
