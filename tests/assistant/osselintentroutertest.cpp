/*
 * Runs request sentences through OsselIntentRouter::parse and compares the intent name and the
 * whole parameter map with a table of expected values. parse_data fills that table and Qt Test
 * calls parse once for each row, so covering another sentence takes a row and no new code. Several
 * rows work as pairs, where a small change of wording must change the intent or the direction. The
 * remaining tests check two helpers on their own: the edit distance, and the regular expressions
 * built by ecma. No state passes between rows, so their order carries no meaning.
 */
#include "assistant/osselintentrouter.h"

#include <QTest>

using namespace corvane::assistant;
using namespace Qt::StringLiterals;

// Qt Test finds the private slots by name and feeds a slot from the one with the same name plus
// "_data". Renaming one half of a pair breaks that link, and the QFETCH calls then find no data.
class OsselIntentRouterTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void levenshtein_data();
    void levenshtein();
    void ecmaWhiteSpace();
};

// expected: the intent's name ("" for none); params: "key=value" pairs joined by "|".
void OsselIntentRouterTest::parse_data()
{
    // QFETCH looks these columns up by name and type at run time, so the strings and the QString
    // type must agree with the fetches in parse().
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("params");

    // A bare domain is passed on as typed, with no scheme added. The named site further down
    // yields a complete address instead.
    QTest::addRow("download and a bare domain") << u"download example.com"_s << u"goToUrl"_s << u"url=example.com"_s;
    QTest::addRow("open a full address") << u"open https://example.com/a/b?c=1"_s << u"goToUrl"_s << u"url=https://example.com/a/b?c=1"_s;
    QTest::addRow("go to a bare domain") << u"go to wikipedia.org"_s << u"goToUrl"_s << u"url=wikipedia.org"_s;
    QTest::addRow("named site with website") << u"open the google maps website"_s << u"goToUrl"_s << u"url=https://maps.google.com/"_s;
    // The same verb as in the rows above, but "mars" is neither an address nor a named site, so
    // the rest of the sentence becomes a web search.
    QTest::addRow("no named site") << u"open mars"_s << u"searchWeb"_s << u"query=mars"_s;
    QTest::addRow("what is a domain") << u"what is example.com"_s << u"checkWebsite"_s << u"domain=example.com"_s;
    QTest::addRow("find on this page") << u"find cats on this page"_s << u"findInPage"_s << u"query=cats"_s;
    QTest::addRow("search on the web") << u"search for cats on the web"_s << u"searchWeb"_s << u"query=cats"_s;
    QTest::addRow("google words") << u"google cats"_s << u"searchWeb"_s << u"query=cats"_s;
    // With nothing after "search for", the word "for" itself is the query. The intent therefore
    // still carries a query, unlike a lone "find" or "open" below, which give no intent.
    QTest::addRow("search for alone") << u"search for"_s << u"searchWeb"_s << u"query=for"_s;
    // Pins a match inside a longer word: "homework" is enough for the home page. Restricting
    // phrases to whole words would change this result.
    QTest::addRow("home inside homework") << u"homework help"_s << u"openHomePage"_s << QString();
    QTest::addRow("reload page is a reload") << u"reload page"_s << u"browserRefresh"_s << QString();
    // "decrease zoom" is two substitutions away from "increase zoom" (d to i, e to n), so a
    // tolerant match could send it the wrong way. The row requires zoomOut.
    QTest::addRow("decrease zoom zooms out") << u"decrease zoom"_s << u"zoomOut"_s << QString();
    QTest::addRow("locked folder") << u"locked folder"_s << u"openLockedFolder"_s << QString();
    // "increse" lacks one letter of "increase", an edit distance of 1, and must still be
    // understood.
    QTest::addRow("near miss still fuzzy") << u"increse zoom"_s << u"zoomIn"_s << QString();
    // "music" opens the library and carries no query, while any other title, as in the next row,
    // is passed on as something to play.
    QTest::addRow("play music") << u"play music"_s << u"openAudioLibrary"_s << QString();
    QTest::addRow("play a song") << u"play despacito"_s << u"playMusic"_s << u"query=despacito"_s;
    // The longer phrase holding "what is" is the more specific request.
    QTest::addRow("what is this page about") << u"What is this page about"_s << u"askAboutPage"_s << u"prompt=what is this page about"_s;
    // The prompt is the whole sentence, not the part after a trigger phrase. The row above also
    // shows that it is lower-cased: "What" arrives as "what".
    QTest::addRow("is this reliable") << u"is this reliable"_s << u"askAboutPage"_s << u"prompt=is this reliable"_s;
    // Both theme names occur in the sentence. The one being switched to must win, so finding
    // "light" first may not decide the result.
    QTest::addRow("light to dark") << u"switch from light to dark"_s << u"switchThemeDark"_s << QString();
    QTest::addRow("dark") << u"dark"_s << u"switchThemeDark"_s << QString();
    QTest::addRow("go dark") << u"go dark"_s << u"switchThemeDark"_s << QString();
    // The colour word is mapped to a palette name, here blue to ocean. A colour needs some request
    // around it: "blue" alone, below, gives no intent, whereas "dark" alone does.
    QTest::addRow("make it blue") << u"make it blue"_s << u"switchThemePalette"_s << u"palette=ocean"_s;
    QTest::addRow("brand red wins over red") << u"set theme to brand red"_s << u"switchThemePalette"_s << u"palette=crimson"_s;
    QTest::addRow("blue alone") << u"blue"_s << QString() << QString();
    // "dark" takes precedence over the colour: the result is the dark theme, with no palette
    // parameter.
    QTest::addRow("dark red") << u"switch to dark red"_s << u"switchThemeDark"_s << QString();
    QTest::addRow("list tools") << u"list my mcp tools"_s << u"listMcpTools"_s << QString();
    QTest::addRow("toolbar is no tool") << u"show the toolbar"_s << QString() << QString();
    // The tool name is the word before "tool", and the prompt starts after "to". In "run tool
    // search hello world" the name follows "tool" instead, and the remaining words form the
    // prompt.
    QTest::addRow("use the weather tool") << u"use the weather tool to get paris"_s << u"mcpToolCall"_s << u"tool=weather|prompt=get paris"_s;
    QTest::addRow("run tool") << u"run tool search hello world"_s << u"mcpToolCall"_s << u"tool=search|prompt=hello world"_s;
    QTest::addRow("call mcp") << u"call mcp weather paris"_s << u"mcpToolCall"_s << u"tool=weather|prompt=paris"_s;
    // Naming a server fills "server" in place of "tool", so the parameter map tells the two kinds
    // of call apart.
    QTest::addRow("ask a server") << u"ask the github server to list issues"_s << u"mcpToolCall"_s << u"server=github|prompt=list issues"_s;
    // "bottom" and "top" are directions of scrollPage. Another word after "scroll to", such as
    // "pricing", is text to look for on the page.
    QTest::addRow("scroll to the bottom") << u"scroll to the bottom"_s << u"scrollPage"_s << u"direction=bottom"_s;
    QTest::addRow("scroll to a word") << u"scroll to pricing"_s << u"scrollToText"_s << u"text=pricing"_s;
    QTest::addRow("go to top") << u"go to top"_s << u"scrollPage"_s << u"direction=top"_s;
    QTest::addRow("close tab") << u"close tab"_s << u"openTabsManagement"_s << QString();
    QTest::addRow("stop") << u"stop"_s << u"stopSpeaking"_s << QString();
    // A request of nothing but spaces gives no intent, the same result as an unknown sentence.
    QTest::addRow("blank") << u"   "_s << QString() << QString();
    QTest::addRow("find alone") << u"find"_s << QString() << QString();
    QTest::addRow("open alone") << u"open"_s << QString() << QString();
    QTest::addRow("japanese settings") << u"設定"_s << u"openSettings"_s << QString();
    // Negated requests and questions never name an action; the plain request does.
    QTest::addRow("en: clear cache") << u"clear cache"_s << u"clearBrowsingData"_s << QString();
    QTest::addRow("en: don't clear data please") << u"don't clear data please"_s << QString() << QString();
    QTest::addRow("en: don’t, typographic apostrophe") << u"Don\u2019t clear my cache"_s << QString() << QString();
    // The sentence contains the phrase "clear cache" that triggers deletion two rows earlier. The
    // question form must turn it into an explanation, with the full question as the prompt.
    QTest::addRow("en: how do i clear cache") << u"how do i clear cache"_s << u"explainFeature"_s << u"prompt=how do i clear cache"_s;
    QTest::addRow("en: I never want to clear data") << u"I never want to clear data"_s << QString() << QString();
    QTest::addRow("en: why did my clear browsing setting not work") << u"why did my clear browsing setting not work"_s
                                                                    << u"explainFeature"_s
                                                                    << u"prompt=why did my clear browsing setting not work"_s;
    // The question mark alone makes the difference from "clear cache". The next row ends in one
    // too, but "can you" marks it as a request, so it is carried out.
    QTest::addRow("en: clear cache?") << u"clear cache?"_s << u"explainFeature"_s << u"prompt=clear cache?"_s;
    QTest::addRow("en: can you clear the cache? (a request)") << u"can you clear cache?"_s << u"clearBrowsingData"_s << QString();
    QTest::addRow("en: don't close all tabs") << u"please don't close all tabs"_s << QString() << QString();
    // "no" belongs to the title here. Negation is not applied to the words that name what to play.
    QTest::addRow("en: not inside what is played") << u"play no woman no cry"_s << u"playMusic"_s << u"query=no woman no cry"_s;
    // The "not" is part of the setting's name, so it must not cancel the request as the "don't"
    // rows do.
    QTest::addRow("en: do not track is a setting") << u"turn on do not track"_s << u"toggleDoNotTrack"_s << u"direction=on"_s;
    // A protection goes the way the sentence says; what it keeps away turns the verb round.
    QTest::addRow("en: enable do not track") << u"enable do not track"_s << u"toggleDoNotTrack"_s << u"direction=on"_s;
    QTest::addRow("en: I hate tracking") << u"I hate tracking"_s << u"toggleDoNotTrack"_s << u"direction=on"_s;
    // Two reversals: "disable" means off, but its object is the tracking that the setting keeps
    // away, so the setting goes on. "allow tracking" turns round the same way and gives off, while
    // "turn off do not track" names the protection itself and stays off.
    QTest::addRow("en: disable tracking") << u"disable tracking"_s << u"toggleDoNotTrack"_s << u"direction=on"_s;
    QTest::addRow("en: allow tracking") << u"allow tracking"_s << u"toggleDoNotTrack"_s << u"direction=off"_s;
    QTest::addRow("en: turn off do not track") << u"turn off do not track"_s << u"toggleDoNotTrack"_s << u"direction=off"_s;
    QTest::addRow("en: turn on clean links") << u"turn on clean links"_s << u"toggleCleanLinks"_s << u"direction=on"_s;
    QTest::addRow("en: enable https only") << u"enable https only"_s << u"toggleHttpsOnly"_s << u"direction=on"_s;
    QTest::addRow("en: turn off ads") << u"turn off ads"_s << u"toggleAdBlock"_s << u"direction=on"_s;
    // The counterpart of "turn off ads": here it is the blocking that stops, so the blocker goes
    // off.
    QTest::addRow("en: stop blocking ads") << u"stop blocking ads"_s << u"toggleAdBlock"_s << u"direction=off"_s;
    // When the sentence names both directions, the expected value is on. The next row holds the
    // same rule for a sentence that ends with "off".
    QTest::addRow("en: ad block on and off names no way") << u"ad block on off"_s << u"toggleAdBlock"_s << u"direction=on"_s;
    QTest::addRow("en: on, then off, never lowers") << u"turn on ad block, then turn it off"_s << u"toggleAdBlock"_s
                                                    << u"direction=on"_s;
    QTest::addRow("en: a hidden character inside the verb") << u"dis\u200Bable do not track"_s << u"toggleDoNotTrack"_s
                                                            << u"direction=on"_s;
    QTest::addRow("en: please disable do not track") << u"please disable do not track"_s << u"toggleDoNotTrack"_s
                                                     << u"direction=off"_s;
    // In German the direction sits in the verb's prefix: "aus" is joined to the verb here, while
    // in the next row "ein" stands alone at the end, after the setting's name.
    QTest::addRow("de: werbeblocker ausschalten") << u"Werbeblocker ausschalten"_s << u"toggleAdBlock"_s << u"direction=off"_s;
    QTest::addRow("de: schalte do not track ein") << u"schalte do not track ein"_s << u"toggleDoNotTrack"_s << u"direction=on"_s;
    QTest::addRow("fr: désactive les liens propres") << u"désactive les liens propres"_s << u"toggleCleanLinks"_s << u"direction=off"_s;
    // Spanish for "take away the ads": like "turn off ads", removing the unwanted thing raises the
    // protection.
    QTest::addRow("es: quita los anuncios") << u"quita los anuncios"_s << u"toggleAdBlock"_s << u"direction=on"_s;
    QTest::addRow("zh: 关闭广告拦截") << u"关闭广告拦截"_s << u"toggleAdBlock"_s << u"direction=off"_s;
    // This request is the beginning of the one above, which only adds the word for blocking, yet
    // the directions are opposite. Matching the shorter phrase first would turn the blocker on
    // when the user asked for off.
    QTest::addRow("zh: 关闭广告") << u"关闭广告"_s << u"toggleAdBlock"_s << u"direction=on"_s;
    QTest::addRow("ko: 광고 차단 꺼줘") << u"광고 차단 꺼줘"_s << u"toggleAdBlock"_s << u"direction=off"_s;
    QTest::addRow("ko: 광고 차단 활성화") << u"광고 차단 활성화"_s << u"toggleAdBlock"_s << u"direction=on"_s;
    QTest::addRow("ru: выключи блокировщик рекламы") << u"выключи блокировщик рекламы"_s << u"toggleAdBlock"_s << u"direction=off"_s;
    // A condition sets nothing up, and a "not" before a tool's verb counts.
    QTest::addRow("en: if it rains, turn off ad block") << u"if it rains, turn off ad block"_s << QString() << QString();
    // The condition follows the action here, so looking at the start of the sentence is not enough
    // to find it.
    QTest::addRow("en: turn off ad block when i read the news") << u"turn off ad block when i read the news"_s << QString() << QString();
    QTest::addRow("de: wenn es spät ist, cache leeren") << u"wenn es spät ist, Cache leeren"_s << QString() << QString();
    QTest::addRow("fr: si je dis oui, vider le cache") << u"si je dis oui, vider le cache"_s << QString() << QString();
    QTest::addRow("es: si es tarde, borrar caché") << u"si es tarde, borrar caché"_s << QString() << QString();
    // Chinese puts no spaces between words, so the condition has to be recognised inside an
    // unbroken run of characters.
    QTest::addRow("zh: 如果太晚就清除缓存") << u"如果太晚就清除缓存"_s << QString() << QString();
    QTest::addRow("en: use the purge tool if asked") << u"use the purge tool if asked"_s << QString() << QString();
    // A trailing "no" withdraws a tool call that is otherwise complete, with both a tool name and
    // a prompt.
    QTest::addRow("en: use the purge tool, no") << u"use the purge tool to empty my inbox, no"_s << QString() << QString();
    // "if" is part of the title, so conditions, like negations, are not applied to what is played.
    QTest::addRow("en: a condition inside a song") << u"play what if"_s << u"playMusic"_s << u"query=what if"_s;
    QTest::addRow("de: cache leeren") << u"Cache leeren"_s << u"clearBrowsingData"_s << QString();
    // The negation stands between the object and the verb, so it has to be found in the middle of
    // the sentence.
    QTest::addRow("de: den cache bitte nicht leeren") << u"Den Cache bitte nicht leeren"_s << QString() << QString();
    QTest::addRow("de: wie leere ich den cache") << u"Wie kann ich den Cache leeren"_s << u"explainFeature"_s << u"prompt=wie kann ich den cache leeren"_s;
    QTest::addRow("fr: vider le cache") << u"vider le cache"_s << u"clearBrowsingData"_s << QString();
    QTest::addRow("fr: ne vide pas le cache") << u"ne jamais vider le cache"_s << QString() << QString();
    QTest::addRow("fr: comment vider le cache") << u"comment vider le cache"_s << u"explainFeature"_s << u"prompt=comment vider le cache"_s;
    QTest::addRow("es: borrar caché") << u"borrar caché"_s << u"clearBrowsingData"_s << QString();
    QTest::addRow("es: no borrar la caché") << u"no borrar la caché"_s << QString() << QString();
    // Lower-casing leaves the punctuation and the accents alone: the prompt keeps both question
    // marks and the "ó".
    QTest::addRow("es: ¿cómo borro la caché?") << u"¿Cómo borrar caché?"_s << u"explainFeature"_s << u"prompt=¿cómo borrar caché?"_s;
    QTest::addRow("zh: clear cache") << u"清除缓存"_s << u"clearBrowsingData"_s << QString();
    QTest::addRow("zh: don't clear cache") << u"不要清除缓存"_s << QString() << QString();
    QTest::addRow("zh: how to clear cache") << u"如何清除缓存"_s << u"explainFeature"_s << u"prompt=如何清除缓存"_s;
    QTest::addRow("zh: close all tabs") << u"关闭所有标签页"_s << u"closeAllTabs"_s << QString();
    QTest::addRow("zh: why did closing all tabs not work") << u"为什么关闭所有标签页没用"_s << u"explainFeature"_s
                                                           << u"prompt=为什么关闭所有标签页没用"_s;
    // The longest phrase wins over a shorter one inside it.
    QTest::addRow("zh: quick downloader, not downloads") << u"快速下载器"_s << u"openQuickDownloader"_s << QString();
    // The tool's name contains the two characters for "download", which alone open the downloads
    // list in the next row. Here the longer name must decide, with the verb in front as well.
    QTest::addRow("zh: open the quick downloader") << u"打开快速下载器"_s << u"openQuickDownloader"_s << QString();
    QTest::addRow("zh: downloads alone") << u"下载"_s << u"openDownloads"_s << QString();
    // "open tabs page" contains "open tab", so the shorter phrase would otherwise match as well.
    QTest::addRow("en: open tabs page, not open tab") << u"open tabs page"_s << u"openTabsManagement"_s << QString();
    QTest::addRow("no-break space is white space") << u"scroll to\u00A0pricing"_s << u"scrollToText"_s << u"text=pricing"_s;
}

// Checks one row. An empty expected name means that parse must return nothing, and the parameters
// are then not looked at.
void OsselIntentRouterTest::parse()
{
    QFETCH(QString, request);
    QFETCH(QString, expected);
    QFETCH(QString, params);
    const auto parsed = OsselIntentRouter::parse(request);
    if (expected.isEmpty()) {
        // The message may be evaluated even when the check passes, so it tests parsed before
        // dereferencing it. On failure it names the intent that was found.
        QVERIFY2(!parsed, qPrintable(parsed ? osselIntentName(parsed->intent) : QString()));
        return;
    }
    // QVERIFY leaves the function on failure, which protects the dereferences below.
    QVERIFY(parsed);
    QCOMPARE(osselIntentName(parsed->intent), expected);
    IntentParams want;
    // SkipEmptyParts turns an empty params string into no pairs, so the wanted map is empty and
    // the router may not return a parameter either.
    for (const QString &pair : params.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        want.insert(pair.left(eq), pair.mid(eq + 1));
    }
    // Compares complete maps, so an unexpected extra parameter fails as well as a missing one.
    QCOMPARE(parsed->params, want);
}

void OsselIntentRouterTest::levenshtein_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("distance");
    QTest::addRow("equal") << u"zoom"_s << u"zoom"_s << 0;
    QTest::addRow("one empty") << QString() << u"abc"_s << 3;
    // k becomes s, e becomes i, and a g is added at the end: 3 edits.
    QTest::addRow("substitution and insertion") << u"kitten"_s << u"sitting"_s << 3;
    // UTF-16 units: a character outside the BMP counts twice.
    QTest::addRow("surrogate pair") << u"a\U0001F600"_s << u"a"_s << 2;
}

void OsselIntentRouterTest::levenshtein()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, distance);
    QCOMPARE(OsselIntentRouter::levenshtein(a, b), distance);
    // The distance must not depend on the argument order. Swapping them also tests the empty and
    // the longer string on either side.
    QCOMPARE(OsselIntentRouter::levenshtein(b, a), distance);
}

// Holds the two character classes apart: \s must cover white space outside ASCII, while \b must
// keep to ASCII word characters.
void OsselIntentRouterTest::ecmaWhiteSpace()
{
    // \b stays ASCII: a letter outside ASCII is no word character.
    QVERIFY(OsselIntentRouter::ecma(uR"(\bzoom\b)"_s).match(u"ézoom"_s).hasMatch());
    // U+3000 is the ideographic space used in Chinese and Japanese text.
    QVERIFY(OsselIntentRouter::ecma(uR"(^a\sb$)"_s).match(u"a\u3000b"_s).hasMatch());
    // U+2028, the line separator, counts as white space too, so \S+ cannot run across it from
    // start to end.
    QVERIFY(!OsselIntentRouter::ecma(uR"(^\S+$)"_s).match(u"a\u2028b"_s).hasMatch());
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(OsselIntentRouterTest)
#include "osselintentroutertest.moc"
