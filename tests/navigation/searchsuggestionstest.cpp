/*
 * Exercises the start page's logic as plain function calls, with history, shortcuts and service
 * replies built in memory and no request sent. Typed text goes through typedRows for the first
 * rows and submitTarget for Enter, while parseReply turns a service's answer into texts that merge
 * appends to those rows. Recent rows and most-visited chips are both derived from a history list
 * ordered newest first. Table-driven tests carry the rules with many cases, and the others follow
 * one worked list from input to result.
 */
#include "i18n/applocale.h"
#include "navigation/mediaurl.h"
#include "navigation/searchsuggestions.h"
#include "platform/servicehosts.h"

#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::navigation;

// The start page's rules: which links are media posts, the suggestion rows, the services' requests,
// the submit targets, the most-visited chips and the tab badge.
using namespace Qt::StringLiterals;

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row, so the two names must stay in step. The column names and types must also match the QFETCH
// lines.
class SearchSuggestionsTest : public QObject {
    Q_OBJECT
private slots:
    void mediaPostLinks_data();
    void mediaPostLinks();
    void submitTargets_data();
    void submitTargets();
    void typedRowsAndRecentRows();
    void typedAddressIsOfferedToOpenFirst_data();
    void typedAddressIsOfferedToOpenFirst();
    void repliesMergeUpToSix();
    void requestForms_data();
    void requestForms();
    void mostVisited();
    void badges_data();
    void badges();
};

namespace {

// Builds one history entry with the keys the code reads. The timestamp stays empty, so in these
// tests recency comes only from the position in the list.
QVariantMap visit(const QString &url, const QString &title = {})
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}, {QStringLiteral("timestamp"), QString()}};
}

} // namespace

void SearchSuggestionsTest::mediaPostLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("media");
    QTest::addRow("blank") << QStringLiteral("   ") << false;
    // The YouTube forms here are expected to be false even though they lead to videos, so a
    // general rule about video sites would break these rows.
    QTest::addRow("youtube watch") << QStringLiteral("https://www.youtube.com/watch?v=abc") << false;
    QTest::addRow("youtube shorts") << QStringLiteral("youtube.com/shorts/abc") << false;
    QTest::addRow("youtube short link") << QStringLiteral("youtu.be/abc") << false;
    QTest::addRow("tiktok short a") << QStringLiteral("https://vm.tiktok.com/ZMabc/") << true;
    // Links without a scheme must be judged like full ones, which is why many rows leave it out.
    QTest::addRow("tiktok short b") << QStringLiteral("vt.tiktok.com/ZSabc") << true;
    QTest::addRow("tiktok t") << QStringLiteral("https://www.tiktok.com/t/ZTabc/") << true;
    QTest::addRow("tiktok video") << QStringLiteral("https://www.tiktok.com/@user/video/123") << true;
    // For sites that mix posts and profiles the host is not enough: the same user path counts only
    // once a post part such as /video/ follows it.
    QTest::addRow("tiktok profile") << QStringLiteral("https://www.tiktok.com/@user") << false;
    // Host and path are matched without regard to case.
    QTest::addRow("instagram post") << QStringLiteral("HTTPS://WWW.INSTAGRAM.COM/P/abc/") << true;
    QTest::addRow("instagram reel") << QStringLiteral("instagram.com/reel/abc") << true;
    QTest::addRow("instagram story") << QStringLiteral("instagram.com/stories/user/1") << true;
    QTest::addRow("instagram tv") << QStringLiteral("instagram.com/tv/abc") << true;
    QTest::addRow("instagram profile") << QStringLiteral("instagram.com/user") << false;
    QTest::addRow("x status") << QStringLiteral("https://x.com/user/status/1") << true;
    QTest::addRow("twitter status") << QStringLiteral("twitter.com/user/status/1") << true;
    QTest::addRow("x profile") << QStringLiteral("https://x.com/user") << false;
    // A substring test: any domain ending in the X domain's characters counts.
    QTest::addRow("other domain ending in x.com") << QStringLiteral("https://netflix.com/a/status/1") << true;
    QTest::addRow("facebook short watch") << QStringLiteral("fb.watch/abc") << true;
    QTest::addRow("facebook watch") << QStringLiteral("facebook.com/watch?v=1") << true;
    QTest::addRow("facebook reel") << QStringLiteral("facebook.com/reel/1") << true;
    QTest::addRow("facebook share v") << QStringLiteral("facebook.com/share/v/1") << true;
    QTest::addRow("facebook share r") << QStringLiteral("facebook.com/share/r/1") << true;
    QTest::addRow("facebook videos") << QStringLiteral("facebook.com/page/videos/1") << true;
    QTest::addRow("facebook page") << QStringLiteral("facebook.com/page") << false;
    QTest::addRow("pinterest short") << QStringLiteral("pin.it/abc") << true;
    // "https://" + "pinterest.com/pin/" + 18 characters = 44 characters.
    QTest::addRow("pinterest pin") << QStringLiteral("pinterest.com/pin/123456789012345678") << true;
    // 35 characters with the scheme put in front: one short of the limit.
    QTest::addRow("pinterest pin, 35 characters") << QStringLiteral("pinterest.com/pin/123456789") << false;
    // The scheme adds 8 characters, the host and /pin/ add 18 and the digits 10, which makes 36,
    // the shortest length accepted.
    QTest::addRow("pinterest pin, 36 characters") << QStringLiteral("pinterest.com/pin/1234567890") << true;
    QTest::addRow("reddit video host") << QStringLiteral("https://v.redd.it/abc") << true;
    QTest::addRow("reddit comments") << QStringLiteral("reddit.com/r/x/comments/1/t") << true;
    QTest::addRow("reddit subreddit") << QStringLiteral("reddit.com/r/x") << false;
    QTest::addRow("vimeo") << QStringLiteral("vimeo.com/123") << true;
    QTest::addRow("dailymotion") << QStringLiteral("dailymotion.com/video/x1") << true;
    QTest::addRow("twitch videos") << QStringLiteral("twitch.tv/videos/1") << true;
    QTest::addRow("twitch clip") << QStringLiteral("https://www.twitch.tv/clip/abc") << true;
    QTest::addRow("twitch channel") << QStringLiteral("twitch.tv/user") << false;
    QTest::addRow("snapchat") << QStringLiteral("snapchat.com/p/abc") << true;
    QTest::addRow("threads post") << QStringLiteral("threads.net/@u/post/abc") << true;
    QTest::addRow("threads profile") << QStringLiteral("threads.net/@u") << false;
    // The bare site name without its domain is an ordinary search word.
    QTest::addRow("plain word") << QStringLiteral("vimeo") << false;
}

void SearchSuggestionsTest::mediaPostLinks()
{
    QFETCH(QString, text);
    QFETCH(bool, media);
    QCOMPARE(isMediaUrl(text), media);
}

void SearchSuggestionsTest::submitTargets_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("target");
    // Text that already has a scheme is passed on unchanged, even with a space in it.
    QTest::addRow("address with scheme") << QStringLiteral("http://a.test/x y") << QStringLiteral("http://a.test/x y");
    QTest::addRow("dotted word") << QStringLiteral("example.test/page") << QStringLiteral("https://example.test/page");
    // The space outweighs the dot, so this is searched and not opened as a host.
    QTest::addRow("dot and space") << QStringLiteral("v1.2 notes") << QStringLiteral("search:v1.2 notes");
    QTest::addRow("word") << QStringLiteral("weather") << QStringLiteral("search:weather");
    // Local addresses get http, whereas a dotted host name such as example.test gets https.
    QTest::addRow("loopback with port") << QStringLiteral("127.0.0.1:8000/path") << QStringLiteral("http://127.0.0.1:8000/path");
    QTest::addRow("localhost with port") << QStringLiteral("localhost:8000/path") << QStringLiteral("http://localhost:8000/path");
    // A dot without spaces is still not enough to make an address.
    QTest::addRow("file name with a dot") << QStringLiteral("notes.v2_final") << QStringLiteral("search:notes.v2_final");
}

void SearchSuggestionsTest::submitTargets()
{
    QFETCH(QString, query);
    QFETCH(QString, target);
    // The search address comes from a callback, so a plain prefix is enough to show which branch
    // was taken and which text it received.
    QCOMPARE(SearchSuggestions::submitTarget(query, [](const QString &q) { return QStringLiteral("search:") + q; }), target);
}

void SearchSuggestionsTest::typedRowsAndRecentRows()
{
    // Four entries match "cats": three by title in different cases and one, without a title, by
    // its address. Dogs matches in neither.
    QVariantList history{visit(QStringLiteral("https://a.test/1"), QStringLiteral("Cats one")),
                         visit(QStringLiteral("https://b.test/"), QStringLiteral("Dogs")),
                         visit(QStringLiteral("https://a.test/2"), QStringLiteral("cats two")),
                         visit(QStringLiteral("https://cats.test/"), QString()),
                         visit(QStringLiteral("https://a.test/4"), QStringLiteral("CATS four"))};
    const auto typed = SearchSuggestions::typedRows(QStringLiteral("  cats "), history, QStringLiteral("Search"),
                                                    QStringLiteral("Open"));
    // One search row plus at most three history rows. The query is trimmed before it is matched
    // and shown, so the search row carries "cats" without its spaces.
    QCOMPARE(typed.size(), 4);
    QCOMPARE(typed.at(0), (Suggestion{QStringLiteral("Search: cats"), QStringLiteral("cats"), true}));
    QCOMPARE(typed.at(1).value, QStringLiteral("https://a.test/1"));
    QCOMPARE(typed.at(2).value, QStringLiteral("https://a.test/2"));
    // An empty title shows the address; the fourth match is not shown.
    QCOMPARE(typed.at(3), (Suggestion{QStringLiteral("https://cats.test/"), QStringLiteral("https://cats.test/"), false}));

    QVariantList visits;
    // The modulo gives s0 to s11 and then s0 and s1 again: 14 visits but 12 distinct addresses,
    // more than the ten rows allowed.
    for (int i = 0; i < 14; ++i)
        visits.append(visit(QStringLiteral("https://s%1.test/").arg(i % 12)));
    // The same address as s0 apart from case and outer spaces, placed right after it so that it
    // would take one of the ten rows if the comparison were exact.
    visits.insert(1, visit(QStringLiteral(" HTTPS://S0.TEST/ ")));
    // A blank address must not take up a row either.
    visits.insert(2, visit(QStringLiteral("  ")));
    const auto recent = SearchSuggestions::recentRows(visits);
    QCOMPARE(recent.size(), 10);
    QStringList values;
    for (const Suggestion &s : recent)
        values.append(s.value.trimmed().toLower());
    // removeDuplicates returns how many entries it removed, so zero means all ten were distinct
    // after trimming and lowercasing.
    QCOMPARE(values.removeDuplicates(), 0);
    QVERIFY(!values.contains(QString()));
}

void SearchSuggestionsTest::typedAddressIsOfferedToOpenFirst_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opens"); // empty: no row opens it
    // The outer spaces are dropped before the text is judged, and the missing scheme becomes
    // https.
    QTest::addRow("a host name") << u" example.com "_s << u"https://example.com"_s;
    QTest::addRow("an address with its scheme") << u"http://a.test/x?y=1"_s << u"http://a.test/x?y=1"_s;
    // A numeric address with a port gets http, as the loopback address does in the submit rows.
    QTest::addRow("a machine on the network") << u"192.168.1.4:8080/admin"_s << u"http://192.168.1.4:8080/admin"_s;
    QTest::addRow("search words") << u"cats and dogs"_s << QString();
    QTest::addRow("a word with a dot at its end") << u"end."_s << QString();
    // Other schemes are never offered to open from here.
    QTest::addRow("a script address") << u"javascript:alert(1)"_s << QString();
    QTest::addRow("a local file") << u"file:///etc/passwd"_s << QString();
    QTest::addRow("a page in an address") << u"data:text/html,<b>hi</b>"_s << QString();
}

// A typed address is offered as a row that opens it, before the search row; the row opens the
// address that pressing Enter opens.
void SearchSuggestionsTest::typedAddressIsOfferedToOpenFirst()
{
    QFETCH(QString, typed);
    QFETCH(QString, opens);
    // With no history passed in, the only possible rows are the one that opens the address and the
    // one that searches for it.
    const auto rows = SearchSuggestions::typedRows(typed, {}, u"Search"_s, u"Open"_s);
    const Suggestion search{u"Search: "_s + typed.trimmed(), typed.trimmed(), true};
    if (opens.isEmpty()) {
        // Text that cannot be opened still gets its search row, and that holds for the script,
        // file and data addresses too.
        QCOMPARE(rows, QList<Suggestion>{search});
        return;
    }
    QCOMPARE(rows, (QList<Suggestion>{{u"Open: "_s + typed.trimmed(), opens, false}, search}));
    // Ties the row to submitTarget, so a change to the address rules in one of them fails here
    // unless the other follows.
    QCOMPARE(SearchSuggestions::submitTarget(typed.trimmed(), [](const QString &q) { return u"search:"_s + q; }), opens);
}

void SearchSuggestionsTest::repliesMergeUpToSix()
{
    // In the array form the texts are the second element. Order and near-duplicates are kept,
    // because dropping repeats is left to merge.
    QCOMPARE(SearchSuggestions::parseReply(R"(["cat",["cats","Cat","catalog","cat food","more"]])"),
             (QStringList{QStringLiteral("cats"), QStringLiteral("Cat"), QStringLiteral("catalog"),
                          QStringLiteral("cat food"), QStringLiteral("more")}));
    // In the object form an item may carry its text under value or term, or be plain text. An item
    // with neither becomes an empty string, and a number becomes its digits.
    QCOMPARE(SearchSuggestions::parseReply(R"({"suggestions":[{"value":"a"},{"term":"b"},{},"c",7]})"),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c"), QStringLiteral("7")}));
    // The array form is stricter: one entry that is not text rejects the whole reply, here losing
    // "ok" as well.
    QVERIFY(!SearchSuggestions::parseReply(R"(["cat",["ok",3]])"));
    // A reply wrapped in a function call is not JSON and gives no value.
    QVERIFY(!SearchSuggestions::parseReply("window.bdsug.sug({})"));
    // An object without suggestions is a valid reply with nothing in it, so the result is an empty
    // list and not a missing one.
    QCOMPARE(SearchSuggestions::parseReply(R"({"other":1})"), QStringList());

    const QList<Suggestion> typed{{QStringLiteral("Search: cat"), QStringLiteral("cat"), true},
                                  {QStringLiteral("catalog"), QStringLiteral("https://c.test/"), false},
                                  {QStringLiteral("Cats"), QStringLiteral("https://d.test/"), false},
                                  {QStringLiteral("x"), QStringLiteral("https://x.test/"), false}};
    // The query in another case is left out, a label already shown too; three taken at most.
    const auto merged = SearchSuggestions::merge(
        typed, {QStringLiteral("CAT"), QStringLiteral("catalog"), QStringLiteral("cat food"), QStringLiteral("cat toys"), QStringLiteral("cat beds")},
        QStringLiteral("cat"));
    QCOMPARE(merged.size(), 6);
    QCOMPARE(merged.at(4).label, QStringLiteral("cat food"));
    QCOMPARE(merged.at(5).label, QStringLiteral("cat toys"));
    QVERIFY(merged.at(5).isSearch);
    // When the service only echoes the query, the typed rows come back unchanged.
    QCOMPARE(SearchSuggestions::merge(typed, {QStringLiteral("Cat")}, QStringLiteral("cat")), typed);
}

// Each row gives an engine id, the service whose host is used, and the exact path and query. The
// text "café au" has a letter outside ASCII, sent as the UTF-8 bytes C3 A9, and a space, which
// must become %20 and not a plus sign.
void SearchSuggestionsTest::requestForms_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addRow("bing") << "bing"
                          << "suggest.bing"
                          << "/qsonhs.aspx"
                          << "q=caf%C3%A9%20au&mkt=en-us";
    // This service takes the language with an underscore, so en-us becomes en_us, while the Bing
    // row keeps the hyphen.
    QTest::addRow("duckduckgo") << "duckduckgo"
                                << "suggest.duckduckgo"
                                << "/ac/"
                                << "q=caf%C3%A9%20au&kl=en_us";
    // A second id for the same engine, which must build the same request.
    QTest::addRow("ddg") << "ddg"
                         << "suggest.duckduckgo"
                         << "/ac/"
                         << "q=caf%C3%A9%20au&kl=en_us";
    QTest::addRow("brave") << "brave"
                           << "suggest.brave"
                           << "/api/suggest"
                           << "q=caf%C3%A9%20au&rich=true";
    QTest::addRow("ecosia") << "ecosia"
                            << "suggest.ecosia"
                            << "/autocomplete"
                            << "q=caf%C3%A9%20au&type=list";
    QTest::addRow("yahoo") << "yahoo"
                           << "suggest.yahoo"
                           << "/sugg/gossip/gossip-us-ura/"
                           << "output=fxjson&appid=crvn1_ff&command=caf%C3%A9%20au";
    QTest::addRow("startpage") << "startpage"
                               << "suggest.startpage"
                               << "/suggestions"
                               << "q=caf%C3%A9%20au&lang=en-us";
    QTest::addRow("baidu") << "baidu"
                           << "suggest.baidu"
                           << "/su"
                           << "wd=caf%C3%A9%20au&cb=window.bdsug.sug";
    // An engine without a request form of its own falls back to the Google one, as the custom id
    // below also does.
    QTest::addRow("kagi") << "kagi"
                          << "suggest.google"
                          << "/complete/search"
                          << "client=firefox&hl=en-us&q=caf%C3%A9%20au";
    QTest::addRow("custom") << "custom_x_1"
                            << "suggest.google"
                            << "/complete/search"
                            << "client=firefox&hl=en-us&q=caf%C3%A9%20au";
}

void SearchSuggestionsTest::requestForms()
{
    QFETCH(QString, engine);
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, query);
    const QUrl url = SearchSuggestions::suggestUrl(engine, QStringLiteral("café au"), QStringLiteral("en-us"));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    // The expected host is looked up by service key, so this test does not fix the host name
    // itself.
    QCOMPARE(url.host(), platform::ServiceHosts::instance().baseUrl(service).host());
    QCOMPARE(url.path(), path);
    // The fully encoded form is needed because the default one would show the accented letter
    // decoded and hide an encoding mistake.
    QCOMPARE(url.query(QUrl::FullyEncoded), query);
    // The app's own locale comes first, in lowercase and joined by a hyphen. Without one the
    // second argument is used, and if that is empty too the result is "en".
    QCOMPARE(SearchSuggestions::languageCode(i18n::AppLocale(QStringLiteral("pt"), QStringLiteral("BR")), {}),
             QStringLiteral("pt-br"));
    QCOMPARE(SearchSuggestions::languageCode(i18n::AppLocale(QString()), QStringLiteral("de")), QStringLiteral("de"));
    QCOMPARE(SearchSuggestions::languageCode(i18n::AppLocale(QString()), QString()), QStringLiteral("en"));
}

void SearchSuggestionsTest::mostVisited()
{
    QCOMPARE(SearchSuggestions::topVisited({}, {}, false).size(), 0);
    const QVariantList history{
        visit(QStringLiteral("https://www.google.com/search?q=x")),
        visit(QStringLiteral("https://b.test/2"), QStringLiteral("  ")),
        visit(QStringLiteral("https://www.a.test/1"), QStringLiteral("A newest")),
        visit(QStringLiteral("https://google.com/")),
        visit(QStringLiteral("https://c.test/"), QStringLiteral("C")),
        visit(QStringLiteral("https://www.a.test/2"), QStringLiteral("A older")),
        visit(QStringLiteral("https://b.test/1"), QStringLiteral("B title")),
        visit(QStringLiteral("https://www.google.com/maps")),
        visit(QStringLiteral("https://www.a.test/3")),
        visit(QStringLiteral("https://www.a.test/4")),
        visit(QStringLiteral("https://c.test/2")),
        visit(QStringLiteral("not a url")),
    };
    const auto top = SearchSuggestions::topVisited(history, {}, false);
    QCOMPARE(top.size(), 3);
    // Four visits, then two and two in the order of their newest visits; Google's search pages left out.
    QCOMPARE(top.at(0).host, QStringLiteral("www.a.test"));
    // The label and the address both come from the newest visit to the host, not from the most
    // recent title of any site.
    QCOMPARE(top.at(0).label, QStringLiteral("A newest"));
    QCOMPARE(top.at(0).url, QStringLiteral("https://www.a.test/1"));
    QCOMPARE(top.at(1).host, QStringLiteral("b.test"));
    // The newest b.test visit has a blank title, so the label is taken from the older visit that
    // has one.
    QCOMPARE(top.at(1).label, QStringLiteral("B title"));
    QCOMPARE(top.at(2).host, QStringLiteral("c.test"));
    // The full host is kept for matching, and only the shown form loses its www prefix.
    QCOMPARE(top.at(0).toVariant().value(QStringLiteral("shownHost")).toString(), QStringLiteral("a.test"));

    // Google's other pages count; in edit mode a shortcut's site is left out.
    const QList<Shortcut> shortcuts{{QStringLiteral("A"), QStringLiteral("https://www.a.test/"), {}, {}}};
    const auto editing = SearchSuggestions::topVisited(history, shortcuts, true);
    QCOMPARE(editing.at(0).host, QStringLiteral("b.test"));
    QCOMPARE(editing.at(2).host, QStringLiteral("www.google.com"));
    QCOMPARE(editing.at(2).label, QStringLiteral("google.com"));
    QCOMPARE(SearchSuggestions::topVisited(history, shortcuts, false).at(0).host, QStringLiteral("www.a.test"));
}

void SearchSuggestionsTest::badges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("badge");
    // No tabs gives an empty badge text instead of a zero.
    QTest::addRow("none") << 0 << QString();
    QTest::addRow("one") << 1 << QStringLiteral("1");
    QTest::addRow("nine") << 9 << QStringLiteral("9");
    // Nine is the last exact count. From ten on the text stays the same, so the badge never grows
    // past two characters.
    QTest::addRow("ten") << 10 << QStringLiteral("9+");
    QTest::addRow("many") << 120 << QStringLiteral("9+");
}

void SearchSuggestionsTest::badges()
{
    QFETCH(int, count);
    QFETCH(QString, badge);
    QCOMPARE(SearchSuggestions::badgeText(count), badge);
}

// No GUI application is needed, because these rules work on strings, lists and URLs alone.
QTEST_GUILESS_MAIN(SearchSuggestionsTest)
#include "searchsuggestionstest.moc"
