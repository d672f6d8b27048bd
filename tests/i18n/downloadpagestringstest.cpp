/*
 * Checks which language's text the download-related string catalogs give for a locale, and how
 * values are filled into that text. The chain tests mostly pass a marked table to a lookup
 * function, so the expected marker names the language table that answered, whatever the wording
 * is. Calls to getForLocale and getWithCode take no table and are compared with real wording
 * instead. Fallback rules differ from catalog to catalog, so an expectation from one test can't be
 * copied into another. The last test joins two steps: it resolves a platform's display name, then
 * puts that name into a sentence.
 */
#include "fixture.h"
#include "i18n/downloadpagestrings.h"
#include "testlocale.h"

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// Qt Test runs the private slots as tests and pairs each slot ending in _data with the slot of the
// same name without that ending. A renamed test therefore needs its data slot renamed too, or its
// QFETCH calls find no data.
class DownloadPageStringsTest : public QObject {
    Q_OBJECT
private slots:
    void downloadsChain_data();
    void downloadsChain();
    void downloadsPlaceholders();
    void youtubeChain_data();
    void youtubeChain();
    void download1Chain_data();
    void download1Chain();
    void floatingChain_data();
    void floatingChain();
    void downloadsSearch_data();
    void downloadsSearch();
    void qualityChain_data();
    void qualityChain();
    void authCookie();
    void platformSentencesReadWithAnySite_data();
    void platformSentencesReadWithAnySite();
};

// Rows stream locale, key and expected text in that order, the names and types that the QFETCH
// calls in downloadsChain ask for. An expected value of mark(language, key) means that language's
// table answered, while a bare key means no table did.
void DownloadPageStringsTest::downloadsChain_data()
{
    addChainColumns();
    const QString k = s("no_failed_downloads");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_CN") << loc("zh", "CN") << k << mark(s("zh"), k);
    QTest::addRow("empty country") << loc("de", "") << k << mark(s("de"), k);
    // iw is the older language code for Hebrew, and the text is expected from the table stored
    // under he.
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    // A language that lacks a key gives the bare key here, not a marker from the English table.
    // The si row below expects the same.
    QTest::addRow("ur lacks playback speed") << loc("ur") << s("playback_speed") << s("playback_speed");
    QTest::addRow("si lacks looping") << loc("si") << s("enable_looping") << s("enable_looping");
    QTest::addRow("Spanish entry") << loc("es") << k << mark(s("es"), k);
    QTest::addRow("uk shows keys") << loc("uk") << k << k;
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
}

// The body runs once per data row, so the fixed checks after the row's own comparison repeat each
// time. The table is a local built afresh on each run, so removing an entry from it can't affect
// the next row.
void DownloadPageStringsTest::downloadsChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    LocaleTable table = markedTable(s("downloads"), s("main"));
    // Shows that English does hold this key. Without that, the uk row's bare key and the pt result
    // below could simply mean that English had nothing to offer.
    QVERIFY(table.value(s("en")).contains(s("no_failed_downloads")));
    QCOMPARE(DownloadStrings::lookup(table, locale, key), expected);
    // With its entry gone, Brazilian Portuguese falls back to pt and not to English. The quality
    // catalog expects the opposite for the same removal.
    table[s("pt_BR")].remove(s("no_failed_downloads"));
    QCOMPARE(DownloadStrings::lookup(table, loc("pt", "BR"), s("no_failed_downloads")), mark(s("pt"), s("no_failed_downloads")));
}

void DownloadPageStringsTest::downloadsPlaceholders()
{
    const AppLocale en = loc("en");
    // The plural word is looked up first and then passed as an ordinary value, so the title
    // template itself does no counting: count gives 3 and files gives Files.
    const QString files = DownloadStrings::getForLocale(en, s("file_plural"));
    QCOMPARE(DownloadStrings::getForLocale(en, s("delete_multiple_title"), {{s("count"), s("3")}, {s("files"), files}}),
             s("Delete 3 Files?"));
    // A placeholder with no value stays in the text as written, braces included.
    QCOMPARE(DownloadStrings::getForLocale(en, s("items_selected")), s("{count} selected"));
    QCOMPARE(DownloadStrings::getForLocale(en, s("downloads_title")), s("Downloads"));
    QCOMPARE(DownloadStrings::getForLocale(loc("de"), s("downloads_title")), s("Downloads"));
    // uk yields the key itself, which has no placeholder in it, so the count value has no effect.
    QCOMPARE(DownloadStrings::getForLocale(loc("uk"), s("items_selected"), {{s("count"), s("3")}}), s("items_selected"));
    // Values go in character for character and are never searched again, by any entry in any order.
    QCOMPARE(fillPlaceholders(s("{a} and {a}"), {{s("a"), s("{a}$1\\")}}), s("{a}$1\\ and {a}$1\\"));
    // The text put in for a happens to look like placeholder b, yet it stays {b}, and only the
    // template's own {b} becomes x. The next two lines swap the order of the values and of the
    // roles to show that neither matters.
    QCOMPARE(fillPlaceholders(s("{a} {b}"), {{s("a"), s("{b}")}, {s("b"), s("x")}}), s("{b} x"));
    QCOMPARE(fillPlaceholders(s("{a} {b}"), {{s("b"), s("{a}")}, {s("a"), s("x")}}), s("x {a}"));
    QCOMPARE(fillPlaceholders(s("{a} {b}"), {{s("b"), s("x")}, {s("a"), s("{b}")}}), s("{b} x"));
    // With n as 2 the plural form picks the other branch and # becomes the number, giving 2 files.
    // The value for a is itself written in plural syntax and must come out untouched, even though
    // n has a value.
    QCOMPARE(fillPlaceholders(s("{n|one:# file|other:# files} in {a}"), {{s("a"), s("{n|one:#|other:#}")}, {s("n"), s("2")}}),
             s("2 files in {n|one:#|other:#}"));
    // When a name is given twice the first value wins, so a becomes {b} and not y. An empty value
    // still counts as a value: {b} in the template is replaced by nothing, leaving the trailing
    // space.
    QCOMPARE(fillPlaceholders(s("{a}: {b}"), {{s("a"), s("{b}")}, {s("a"), s("y")}, {s("b"), s("")}}), s("{b}: "));
}

void DownloadPageStringsTest::youtubeChain_data()
{
    addChainColumns();
    const QString k = s("err_yt_private");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_AO") << loc("pt", "AO") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    // Neither Hong Kong nor, in the next row, the Hant script leads to the zh_TW table in this
    // catalog; both read zh. The floating catalog treats the script differently.
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("empty country") << loc("de", "") << k << mark(s("de"), k);
    QTest::addRow("en_GB") << loc("en", "GB") << k << mark(s("en"), k);
    QTest::addRow("sw English") << loc("sw") << k << mark(s("en"), k);
    // Unlike in the downloads catalog, uk is answered from its own table here.
    QTest::addRow("uk own table") << loc("uk") << k << mark(s("uk"), k);
    QTest::addRow("unknown") << loc("de") << s("nope") << s("nope");
}

void DownloadPageStringsTest::youtubeChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(commonLookup(markedTable(s("youtube"), s("main")), locale, key), expected);
    // getWithCode takes no locale, so the shared locale source is set first. German is chosen and
    // English text is still expected from the calls below.
    AppLocaleSource::instance().setLocale(loc("de"));
    QCOMPARE(YoutubeStrings::getWithCode(s("download_complete")), s("Download complete!"));
    // The engine's own status keys read in English, not as bare keys.
    QCOMPARE(YoutubeStrings::getWithCode(s("downloading")), s("Downloading..."));
    QCOMPARE(YoutubeStrings::getWithCode(s("fetching_streams")), s("Fetching streams..."));
    QCOMPARE(YoutubeStrings::getWithCode(s("downloading_video_audio")), s("Downloading video and audio..."));
    QCOMPARE(YoutubeStrings::getWithCode(s("merging_audio_video")), s("Merging audio and video..."));
    // The locale source is a singleton that outlives this function, so German would otherwise stay
    // set for the tests that run afterwards.
    AppLocaleSource::instance().setLocale(loc("en"));
    // These texts carry printf-style markers, not named placeholders in braces, and the lookup
    // returns them unfilled.
    QCOMPARE(YoutubeStrings::getForLocale(loc("tl"), s("http_error")), s("HTTP Error: %d"));
    QCOMPARE(YoutubeStrings::getForLocale(loc("en"), s("attempt")), s("Attempt %d of %d"));
}

void DownloadPageStringsTest::download1Chain_data()
{
    addChainColumns();
    const QString k = s("rename_title");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
    QTest::addRow("empty country") << loc("de", "") << k << mark(s("de"), k);
    // in is the older code for Indonesian, and its text is expected from the id table.
    QTest::addRow("in") << loc("in") << k << mark(s("id"), k);
    QTest::addRow("uk gives the key") << loc("uk") << k << k;
    // A key that this catalog doesn't hold comes back unchanged, even for English.
    QTest::addRow("another catalog's key") << loc("en") << s("open_file_title") << s("open_file_title");
}

void DownloadPageStringsTest::download1Chain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(Download1Strings::lookup(markedTable(s("download1"), s("main")), locale, key), expected);
    QCOMPARE(Download1Strings::getForLocale(loc("en"), s("rename_failed")), s("Failed to rename file: {error}"));
    QCOMPARE(Download1Strings::getForLocale(loc("da"), s("download_confirm_ok")), s("Download"));
    // The same result as the uk row, this time from the catalog's own text and not from the marked
    // table.
    QCOMPARE(Download1Strings::getForLocale(loc("uk"), s("rename_title")), s("rename_title"));
}

void DownloadPageStringsTest::floatingChain_data()
{
    addChainColumns();
    const QString k = s("fqd_text_copied");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    // The country decides before the script: TW gives zh_TW even when the script says Hans.
    QTest::addRow("zh_TW with a script") << loc("zh", "TW", "Hans") << k << mark(s("zh_TW"), k);
    // Here the Hant script is enough for zh_TW, with HK or with no country at all. HK without a
    // script, two rows down, reads zh.
    QTest::addRow("zh Hant HK") << loc("zh", "HK", "Hant") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("en_GB") << loc("en", "GB") << k << mark(s("en"), k);
    QTest::addRow("de_CH") << loc("de", "CH") << k << mark(s("de"), k);
    // A language without text of its own falls back to English in this catalog, where the
    // downloads catalog gives the bare key for ur.
    QTest::addRow("ur English") << loc("ur") << k << mark(s("en"), k);
    // nb and no are kept as separate tables, and neither stands in for the other.
    QTest::addRow("nb own table") << loc("nb") << k << mark(s("nb"), k);
    QTest::addRow("no own table") << loc("no") << k << mark(s("no"), k);
    QTest::addRow("unknown") << loc("de") << s("nope") << s("nope");
}

void DownloadPageStringsTest::floatingChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(FloatingStrings::lookup(markedTable(s("floating"), s("main")), locale, key), expected);
    QCOMPARE(FloatingStrings::getForLocale(loc("de"), s("fqd_btn_browser")), s("Browser"));
}

// These rows hold real wording, not markers, because the test calls getForLocale, which takes no
// table. A change to the English text has to be made here as well.
void DownloadPageStringsTest::downloadsSearch_data()
{
    addChainColumns();
    QTest::addRow("en_US") << loc("en", "US") << s("search_hint") << s("Search downloads…");
    QTest::addRow("uk gives the key") << loc("uk") << s("search_hint") << s("search_hint");
    QTest::addRow("empty country") << loc("en", "") << s("search_clear") << s("Clear search");
}

void DownloadPageStringsTest::downloadsSearch()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(DownloadsSearchStrings::getForLocale(locale, key), expected);
    const AppLocale en = loc("en");
    QCOMPARE(DownloadsSearchStrings::getForLocale(en, s("search_no_results"), {{s("query"), s("cat")}}), s("No results for \"cat\""));
    QCOMPARE(DownloadsSearchStrings::getForLocale(en, s("search_no_results")), s("No results for \"{query}\""));
    // The value contains the placeholder's own name, a dollar sign and a backslash, and all of
    // them must arrive literally. The expected text thus ends in a backslash followed by the
    // template's closing quote.
    QCOMPARE(DownloadsSearchStrings::getForLocale(en, s("search_no_results"), {{s("query"), s("{query}$\\")}}),
             s("No results for \"{query}$\\\""));
    // A value whose name doesn't occur in the text is ignored.
    QCOMPARE(DownloadsSearchStrings::getForLocale(en, s("search_clear"), {{s("query"), s("x")}}), s("Clear search"));
}

void DownloadPageStringsTest::qualityChain_data()
{
    addChainColumns();
    const QString k = s("select_video_quality");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("en_GB") << loc("en", "GB") << k << mark(s("en"), k);
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    // uk reads English in this catalog, not the bare key.
    QTest::addRow("uk") << loc("uk") << k << mark(s("en"), k);
    QTest::addRow("unknown") << loc("fr") << s("nope") << s("nope");
}

void DownloadPageStringsTest::qualityChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    LocaleTable table = markedTable(s("quality"), s("main"));
    QCOMPARE(QualityStrings::lookup(table, locale, key), expected);
    table[s("pt_BR")].remove(s("select_video_quality"));
    // A missing Brazilian entry goes straight to English and skips pt, although pt holds the key,
    // as the pt_PT row shows.
    QCOMPARE(QualityStrings::lookup(table, loc("pt", "BR"), s("select_video_quality")), mark(s("en"), s("select_video_quality")));
    QCOMPARE(QualityStrings::getForLocale(loc("uk"), s("select_video_quality")), s("Select Video Quality"));
}

void DownloadPageStringsTest::authCookie()
{
    LocaleTable table = markedTable(s("auth_cookie"), s("main"));
    // This lookup takes an optional locale, and having none means English.
    QCOMPARE(AuthCookieStrings::lookup(table, std::nullopt, s("sign_in_button")), mark(s("en"), s("sign_in_button")));
    QCOMPARE(AuthCookieStrings::lookup(table, loc("de"), s("platform_generic")), mark(s("de"), s("platform_generic")));
    QCOMPARE(AuthCookieStrings::lookup(table, loc("zh"), s("platform_generic")), mark(s("zh"), s("platform_generic")));
    QCOMPARE(AuthCookieStrings::lookup(table, loc("pt", "BR"), s("sign_in_button")), mark(s("pt_BR"), s("sign_in_button")));
    QCOMPARE(AuthCookieStrings::lookup(table, loc("es", "MX"), s("sign_in_button")), mark(s("es"), s("sign_in_button")));
    // A language's table that lacks a key reads English.
    QVERIFY(table[s("de")].remove(s("platform_generic")) == 1);
    QCOMPARE(AuthCookieStrings::lookup(table, loc("de"), s("platform_generic")), mark(s("en"), s("platform_generic")));
    QCOMPARE(AuthCookieStrings::platformDisplayForLocale(loc("de"), s("tiktok")), s("TikTok"));
    // A code without a display name gets the locale's generic phrase, here the German for "this
    // site". The capitalised Facebook and the null string below get it too, while known names such
    // as TikTok aren't translated.
    QCOMPARE(AuthCookieStrings::platformDisplayForLocale(loc("de"), s("reddit")), s("diese Website"));
    QCOMPARE(AuthCookieStrings::platformDisplayForLocale(loc("de"), s("Facebook")), s("diese Website"));
    QCOMPARE(AuthCookieStrings::platformDisplayForLocale(loc("de"), QString()), s("diese Website"));
    QCOMPARE(AuthCookieStrings::platformDisplayForLocale(loc("zh"), s("twitter")), s("X"));
    const QString body = AuthCookieStrings::getForLocale(loc("en"), s("sign_in_required_body"), {{s("platform"), s("X")}});
    QVERIFY(!body.contains(s("{platform}")));
    // The English body names the platform twice, once after "on" and once after "open", so one
    // match of each adds up to 2 and shows that both places were filled.
    QCOMPARE(body.count(s("on X")) + body.count(s("open X")), 2);
    // For an unknown key the fallback is the key itself, and values are filled into that as well,
    // so no_{platform} becomes no_X.
    QCOMPARE(AuthCookieStrings::getForLocale(loc("en"), s("no_{platform}"), {{s("platform"), s("X")}}), s("no_X"));
    // split keeps empty parts by default, so a doubled or trailing separator would raise the count
    // above 40. Adding or dropping an example means changing this number.
    QCOMPARE(AuthCookieStrings::getForLocale(loc("en"), s("sites_more_dialog_examples")).split(s(" · ")).size(), 40);
}

// A site without a name of its own is called "this site" in the sentences that name the site, so
// each of them must read as well with that phrase as with a platform's name.
void DownloadPageStringsTest::platformSentencesReadWithAnySite_data()
{
    // This test needs the platform code as an extra input, so it declares its own four columns
    // instead of calling addChainColumns.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("expected");
    QTest::addRow("en, not viewable") << s("en") << s("unsupported_signin_body") << s("reddit")
                                      << s("This content on this site requires sign-in to view, so it can't be downloaded here.\n\n"
                                           "Try a public post, reel, or video instead.");
    QTest::addRow("en, not viewable, named") << s("en") << s("unsupported_signin_body") << s("youtube")
                                             << s("This content on YouTube requires sign-in to view, so it can't be downloaded here.\n\n"
                                                  "Try a public post, reel, or video instead.");
    QTest::addRow("en, sign in first") << s("en") << s("sign_in_required_body") << s("reddit")
                                       << s("This content on this site is private, a story, or follower-only — so we need you to sign in once. "
                                            "Click below to open this site in the in-app browser. After you log in, come back and we'll save "
                                            "your session and finish the download.");
    QTest::addRow("de, not viewable") << s("de") << s("unsupported_signin_body") << s("reddit")
                                      << s("Um diesen Inhalt anzusehen, ist eine Anmeldung für diese Website erforderlich, daher kann er hier "
                                           "nicht heruntergeladen werden.\n\nVersuchen Sie stattdessen einen öffentlichen Beitrag, ein Reel oder ein Video.");
    QTest::addRow("de, sign in first") << s("de") << s("sign_in_required_body") << s("reddit")
                                       << s("Dieser Inhalt ist privat, eine Story oder nur für Follower sichtbar – deshalb müssen Sie sich einmal "
                                            "für diese Website anmelden. Klicken Sie unten, um diese Website im In-App-Browser zu öffnen. Kehren "
                                            "Sie nach der Anmeldung hierher zurück: Wir speichern Ihre Sitzung und schließen den Download ab.");
    // The phrase goes in without being inflected. "Für" takes the accusative, in which "diese
    // Website" looks the same as in the nominative, so the sentence stays correct; a preposition
    // that takes the dative would need "dieser Website".
    QTest::addRow("de, button") << s("de") << s("sign_in_button") << s("reddit") << s("Für diese Website anmelden");
    QTest::addRow("de, button, named") << s("de") << s("sign_in_button") << s("tiktok") << s("Für TikTok anmelden");
    QTest::addRow("de, signed out") << s("de") << s("cookies_cleared_toast") << s("reddit") << s("Sitzung für diese Website beendet");
    QTest::addRow("de, done") << s("de") << s("sign_in_done_button") << s("reddit") << s("Fertig – ich habe mich für diese Website angemeldet");
    // An editor may show the Arabic text from right to left, but the comparison follows the stored
    // character order.
    QTest::addRow("ar, not viewable") << s("ar") << s("unsupported_signin_body") << s("reddit")
                                      << s("يتطلب هذا المحتوى على هذا الموقع تسجيل الدخول لعرضه، لذا لا يمكن تنزيله هنا.\n\n"
                                           "جرّب منشورًا عامًا أو مقطع Reel أو فيديو بدلًا منه.");
    QTest::addRow("ar, button") << s("ar") << s("sign_in_button") << s("reddit") << s("تسجيل الدخول إلى هذا الموقع");
    QTest::addRow("fr, not viewable") << s("fr") << s("unsupported_signin_body") << s("reddit")
                                      << s("Ce contenu sur ce site nécessite une connexion pour être affiché : il ne peut donc pas être "
                                           "téléchargé ici.\n\nEssayez plutôt une publication, un reel ou une vidéo publics.");
    QTest::addRow("nl, not viewable") << s("nl") << s("unsupported_signin_body") << s("reddit")
                                      << s("Voor deze content op deze site moet je inloggen om hem te bekijken, dus hij kan hier niet worden "
                                           "gedownload.\n\nProbeer in plaats daarvan een openbaar bericht, een reel of een video.");
}

void DownloadPageStringsTest::platformSentencesReadWithAnySite()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, platform);
    QFETCH(QString, expected);
    const AppLocale locale = appLocaleFromCode(code);
    // The name is resolved in the same locale as the sentence, so the two can't mix languages. For
    // de and reddit it is "diese Website", and the button then reads "Für diese Website anmelden";
    // for tiktok it reads "Für TikTok anmelden".
    const QString name = AuthCookieStrings::platformDisplayForLocale(locale, platform);
    QCOMPARE(AuthCookieStrings::getForLocale(locale, key, {{s("platform"), name}}), expected);
}

// Creates a main function with a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file, and it must
// come after the class definition.
QTEST_GUILESS_MAIN(DownloadPageStringsTest)
#include "downloadpagestringstest.moc"
