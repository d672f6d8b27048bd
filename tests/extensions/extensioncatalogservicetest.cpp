// The extension catalog against loopback fakes of both stores: request forms, the Chrome page
// reader (40 of 55 cards, duplicate ids, skipped cards), reference decoding in its order, the
// add-on reader with reply-ordered localised names, and the errors the library shows.
#include "extensions/extensioncatalogservice.h"

#include "filtering/userscriptservice.h"
#include "platform/servicehosts.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"

#include <QTest>
#include <QThread>
#include <QTimer>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace corvane::extensions;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using filtering::UserScriptService;

namespace {

// The n-th distinct extension id (letters a to p).
QString extId(int n)
{
    QString id(32, u'a');
    // The index is written in base 16 over the first two letters: n = 39 gives 39 / 16 = 2 and 39
    // % 16 = 7, so the id starts "ch" and ends in thirty a's. Ids stay distinct for n from 0 to
    // 255; 256 wraps round to the id of 0.
    id[0] = QChar(u'a' + (n / 16) % 16);
    id[1] = QChar(u'a' + n % 16);
    return id;
}

QString card(const QString &id, const QString &name, const QString &extra = {})
{
    // The heading's class sits between two others, so a reader must match one class out of a list,
    // and the image address carries an escaped ampersand that must be decoded. The name and the
    // extra go in as raw markup. The three-argument arg() fills all places in one pass, so a
    // percent sign in a name is not taken for a placeholder.
    return QStringLiteral("<div data-item-id=\"%1\"><img alt=\"\" src=\"https://img.test/i.png?a=1&amp;b=2\">"
                          "<h2 class=\"x CiI2if y\">%2</h2>%3</div>\n")
        .arg(id, name, extra);
}

QString card(const QString &id, const char *name, const char *extra = "")
{
    // Both texts are QString by now, so this picks the overload above and does not call itself.
    return card(id, QString::fromUtf8(name), QString::fromUtf8(extra));
}

// Both stores share one loopback server and are told apart by path alone. The redirect lives in
// the shared ServiceHosts instance, so two of these alive at once would overwrite each other's
// addresses. The catalog is declared after the server and is therefore destroyed before it.
struct Stores {
    ScriptedHttpServer server;
    ExtensionCatalogService catalog{testsupport::quietHttp()};
    Stores()
    {
        // A QVERIFY here would only return from the constructor and let the test run on without a
        // server, so the whole run is aborted instead.
        if (!server.listen())
            qFatal("cannot listen");
        for (const char *service : {UserScriptService::kWebStoreService, UserScriptService::kAddonsApiService})
            platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), server.url("/"));
    }
    // The body runs before the members are destroyed, so the redirect is gone before the server it
    // points at.
    ~Stores() { platform::ServiceHosts::instance().clear(); }
};

ExtensionCatalogItem firstAmo(const QByteArray &addon)
{
    const auto node = JsonNode::parse(addon);
    // A broken literal in the test itself aborts the run, so it can't pass for a reader that
    // refused an add-on.
    if (!node.ok())
        qFatal("bad fixture");
    const auto item = ExtensionCatalogService::fromAmo(*node);
    // The reader's answer has two layers: a result that may be an error, holding an optional that
    // is empty for a dropped add-on. Both cases come back as a default item here, so callers see
    // them as an empty id and not as a distinct failure.
    return item.ok() && *item ? **item : ExtensionCatalogItem{};
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which fills its table. The slots that search build their own Stores; the others call the
// static readers directly.
class ExtensionCatalogServiceTest : public QObject {
    Q_OBJECT
private slots:
    void requestForms();
    void chromePageReader();
    void chromeErrors();
    void decoding_data();
    void decoding();
    void plainTextOfASpan();
    void amoReader();
    void amoDropsAndTypeErrors();
    void firefoxSearch();
    void answersAreReadOffTheCallersThread_data();
    void answersAreReadOffTheCallersThread();
};

void ExtensionCatalogServiceTest::requestForms()
{
    Stores s;
    // Replies are keyed by the escaped path without its query, while the recorded request keeps
    // the query, which is what gets compared further down.
    s.server.serve("/search/dark%20reader", ScriptedResponse::ok(card(extId(1), "Dark Reader").toUtf8(), "text/html"));
    s.server.serve("/category/extensions", ScriptedResponse::ok(card(extId(2), "Front").toUtf8(), "text/html"));
    s.server.serve("/api/v5/addons/search/", ScriptedResponse::ok(R"({"results": []})", "application/json"));

    QCOMPARE(testsupport::awaitTask(s.catalog.searchChrome(u" dark reader "_s))->size(), 1);
    // An empty query has no search page to ask for and goes to the general extensions category.
    QCOMPARE(testsupport::awaitTask(s.catalog.search(ExtensionCatalogSource::chrome, QString()))->first().name, u"Front"_s);
    QVERIFY(testsupport::awaitTask(s.catalog.searchFirefox(u"dark reader"_s)).ok());
    QVERIFY(testsupport::awaitTask(s.catalog.search(ExtensionCatalogSource::firefox, u"  "_s)).ok());

    const auto chrome = s.server.requests("/search/dark%20reader");
    QCOMPARE(chrome.size(), 1);
    // The blanks round the query are trimmed and the inner one becomes %20, because here it is
    // part of the path. In the add-on query string below, the same blank becomes a plus sign.
    QCOMPARE(chrome.first().path, QByteArray("/search/dark%20reader?hl=en"));
    QVERIFY(chrome.first().header("User-Agent").contains("Chrome/136.0.0.0"));
    QCOMPARE(s.server.requests("/category/extensions").first().path, QByteArray("/category/extensions?hl=en"));
    const auto firefox = s.server.requests("/api/v5/addons/search/");
    QCOMPARE(firefox.size(), 2);
    QCOMPARE(firefox.at(0).path,
             QByteArray("/api/v5/addons/search/?q=dark+reader&app=firefox&type=extension&page_size=30&sort=users&lang=en-US"));
    // The query of two blanks counts as empty, so the q parameter is left out altogether and not
    // sent without a value.
    QCOMPARE(firefox.at(1).path, QByteArray("/api/v5/addons/search/?app=firefox&type=extension&page_size=30&sort=users&lang=en-US"));
    QCOMPARE(firefox.at(0).header("Accept"), QByteArray("application/json"));
    QVERIFY(firefox.at(0).header("User-Agent").startsWith("Mozilla/5.0 (compatible; Corvane/1.0; +"));
}

void ExtensionCatalogServiceTest::chromePageReader()
{
    QString page;
    for (int n = 0; n < 55; ++n)
        page += card(extId(n), QStringLiteral("Ext %1").arg(n));
    const QList<ExtensionCatalogItem> many = ExtensionCatalogService::parseChromeStoreHtml(page);
    // Reading stops at 40 cards and keeps page order: of Ext 0 to Ext 54, the last one kept is Ext
    // 39.
    QCOMPARE(many.size(), 40);
    QCOMPARE(many.last().name, u"Ext 39"_s);
    QCOMPARE(many.first().iconUrl, u"https://img.test/i.png?a=1&b=2"_s);
    QCOMPARE(many.first().installKey(), u"chrome:"_s + extId(0));

    // An unnamed first card marks its id seen: its named duplicate later is not read either. The
    // chunk of a card ends where the next occurrence (a duplicate too) begins.
    const QString tricky = QStringLiteral("<div data-item-id=\"%1\"><p>no name</p></div>").arg(extId(1))
                           + card(extId(1), "Late duplicate")
                           + card(extId(2), "Full", "<span class=\"Vq0ZA\">4.56</span><span class=\"cJI8ee\">Maker &amp; Co</span>"
                                                    "<p class=\"g3IrHd\">Does <b>things</b></p><span aria-label=\"Featured badge\"></span>")
                           + QStringLiteral("<div data-item-id=\"%1\"><span class=\"Vq0ZA\">4.0</span></div>").arg(extId(2))
                           + card(extId(3), "Comma", "<span class=\"Vq0ZA\">4,5</span>")
                           + QStringLiteral("<div data-item-id=\"%1\"><h3 class=\"GzKZcb\">Second marker</h3></div>").arg(extId(4));
    // Six markers carry four ids. Id 1 is lost with its unnamed first card, and the second card of
    // id 2 is ignored, which leaves ids 2, 3 and 4 in page order.
    const QList<ExtensionCatalogItem> items = ExtensionCatalogService::parseChromeStoreHtml(tricky);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).id, extId(2));
    // A value of 4.0 here would mean the duplicate's chunk had been read into the first card.
    QCOMPARE(items.at(0).rating, 4.56);
    QCOMPARE(items.at(0).author, u"Maker & Co"_s);
    QCOMPARE(items.at(0).summary, u"Does things"_s);
    QVERIFY(items.at(0).featured);
    QCOMPARE(items.at(0).users, 0);
    // A decimal comma is not read as a number: "4,5" gives 0, not 4 or 4.5, and the card itself is
    // kept.
    QCOMPARE(items.at(1).rating, 0.0);
    QVERIFY(!items.at(1).featured);
    // A card without the usual heading class can still take its name from the other marker, so id
    // 4 is not dropped as unnamed.
    QCOMPARE(items.at(2).name, u"Second marker"_s);
    QCOMPARE(items.at(2).iconUrl, QString());
}

void ExtensionCatalogServiceTest::chromeErrors()
{
    Stores s;
    s.server.serve("/search/busy", ScriptedResponse::withStatus(429, "slow down"));
    // The status is 200 here, so only the content tells this page from the next one: a link to
    // /unsupported is an error, while a page with neither that link nor cards is a valid empty
    // result.
    s.server.serve("/search/gone", ScriptedResponse::ok("<a href=\"/unsupported\">", "text/html"));
    s.server.serve("/search/none", ScriptedResponse::ok("<html>nothing</html>", "text/html"));
    const auto busy = testsupport::awaitTask(s.catalog.searchChrome(u"busy"_s));
    QVERIFY(!busy.ok());
    QCOMPARE(busy.error().detail, u"Chrome Web Store returned HTTP 429."_s);
    const auto gone = testsupport::awaitTask(s.catalog.searchChrome(u"gone"_s));
    QCOMPARE(gone.error().detail, u"Chrome Web Store did not return a supported catalog page."_s);
    const auto none = testsupport::awaitTask(s.catalog.searchChrome(u"none"_s));
    QVERIFY(none.ok());
    QVERIFY(none->isEmpty());
    s.catalog.dispose();
    // The same query succeeded just before, so the failure can only come from the closed catalog.
    QVERIFY(!testsupport::awaitTask(s.catalog.searchChrome(u"none"_s)).ok());
}

void ExtensionCatalogServiceTest::decoding_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The ampersand is decoded before the named references that follow it: "&amp;lt;" becomes
    // "&lt;" and then "<". With the order reversed the result would stay at "&lt;".
    QTest::addRow("escaped ampersand then lt") << u"&amp;lt;"_s << u"<"_s;
    QTest::addRow("named") << u"&quot;a&#39;&gt;&nbsp;b"_s << u"\"a'> b"_s;
    QTest::addRow("hex lower x") << u"&#x41;"_s << u"A"_s;
    QTest::addRow("decimal") << u"&#65;"_s << u"A"_s;
    QTest::addRow("upper X stays") << u"&#X41;"_s << u"&#X41;"_s;
    QTest::addRow("decimal mixed with letters stays") << u"&#6a5;"_s << u"&#6a5;"_s;
    // Hex 110000 is one past 10FFFF, the highest Unicode code point, so no character exists for it
    // and the text is left as it was.
    QTest::addRow("beyond the last code stays") << u"&#x110000;"_s << u"&#x110000;"_s;
    // This code point lies above FFFF and takes two UTF-16 units in a QString, so a decoder that
    // builds a single QChar would fail here.
    QTest::addRow("astral") << u"&#x1F600;"_s << QString::fromUcs4(U"\U0001F600", 1);
    QTest::addRow("other named stay") << u"&copy;"_s << u"&copy;"_s;
}

void ExtensionCatalogServiceTest::decoding()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ExtensionCatalogService::decodeHtml(in), out);
}

void ExtensionCatalogServiceTest::plainTextOfASpan()
{
    // Tags go, each run of blanks and line breaks shrinks to one space, and the ends are trimmed.
    QCOMPARE(ExtensionCatalogService::plainText(u"<span>  A <b>bold</b><br>\n   word  </span>"_s), u"A bold word"_s);
    // Tag and attribute names match in either case. The text ends at the closing span although a
    // paragraph was opened, so " two" is lost; a closing b, as in the page test's summary, does
    // not end it.
    QCOMPARE(ExtensionCatalogService::classText(u"<P CLASS=\"a g3IrHd\">One</span> two</p>"_s, u"g3IrHd"_s), u"One"_s);
}

void ExtensionCatalogServiceTest::amoReader()
{
    const ExtensionCatalogItem full = firstAmo(R"({"slug": " ublock-origin ", "type": "extension",
        "authors": [{"name": "Raymond"}], "ratings": {"average": 4.7}, "promoted": [{"category": "line"}],
        "name": {"de": "Deutsch", "en": "English"}, "summary": "Blocks", "icon_url": "https://i.test/u.png",
        "average_daily_users": 1234.9})");
    QCOMPARE(full.id, u"ublock-origin"_s);
    QCOMPARE(full.installKey(), u"firefox:ublock-origin"_s);
    // English wins although German is sent first; the order of the reply counts only when no
    // English name is usable.
    QCOMPARE(full.name, u"English"_s);
    QCOMPARE(full.author, u"Raymond"_s);
    QCOMPARE(full.rating, 4.7);
    QVERIFY(full.featured);
    // The fraction is cut off, not rounded: 1234.9 gives 1234.
    QCOMPARE(full.users, 1234);
    QCOMPARE(full.summary, u"Blocks"_s);

    // Reply order: the first locale as sent, not the alphabetically first.
    QCOMPARE(firstAmo(R"({"slug": "a", "name": {"fr": "Français", "de": "Deutsch"}})").name, u"Français"_s);
    QCOMPARE(firstAmo(R"({"slug": "a", "name": {"de": "Nur Deutsch"}})").name, u"Nur Deutsch"_s);
    // A locale that is present but null is passed over, and the search goes on to the next one.
    QCOMPARE(firstAmo(R"({"slug": "a", "name": {"en-US": null, "en": "Plain en"}})").name, u"Plain en"_s);
    const ExtensionCatalogItem bare = firstAmo(R"({"slug": "a", "promoted": {"category": "line"}})");
    QCOMPARE(bare.id, u"a"_s);
    QCOMPARE(bare.name, QString());
    // Only the list form marks an add-on as featured. An object in its place is tolerated and is
    // not a type error.
    QVERIFY(!bare.featured);
}

void ExtensionCatalogServiceTest::amoDropsAndTypeErrors()
{
    for (const QByteArray &dropped : {QByteArray(R"({"slug": "t", "type": "statictheme"})"), QByteArray(R"({"slug": "  "})"),
                                      QByteArray(R"({"name": "no slug"})")}) {
        const auto item = ExtensionCatalogService::fromAmo(*JsonNode::parse(dropped));
        // A theme, a blank slug and a missing slug are skipped without an error, so one such entry
        // doesn't fail the whole page.
        QVERIFY2(item.ok() && !*item, dropped.constData());
    }
    const auto bad = ExtensionCatalogService::fromAmo(*JsonNode::parse(R"({"slug": "a", "average_daily_users": "12"})"));
    // A count sent as a string is not converted; it is an error, unlike the skipped entries above.
    QVERIFY(!bad.ok());
}

void ExtensionCatalogServiceTest::firefoxSearch()
{
    Stores s;
    // Queued replies are used up one per request, in order, so the searches below must keep the
    // same sequence as these lines.
    s.server.enqueue("/api/v5/addons/search/", ScriptedResponse::ok(
                                                   R"({"results": [{"slug": "one"}, 7, {"slug": "theme", "type": "statictheme"}, {"slug": "two"}]})", "application/json"));
    s.server.enqueue("/api/v5/addons/search/", ScriptedResponse::withStatus(503));
    s.server.enqueue("/api/v5/addons/search/", ScriptedResponse::ok("not json", "application/json"));
    s.server.enqueue("/api/v5/addons/search/", ScriptedResponse::ok(R"({"results": {"slug": "x"}})", "application/json"));
    const auto ok = testsupport::awaitTask(s.catalog.searchFirefox(u"x"_s));
    // The bare number and the theme drop out of the four entries, leaving "one" and "two".
    QCOMPARE(ok->size(), 2);
    QCOMPARE(ok->at(1).id, u"two"_s);
    QCOMPARE(testsupport::awaitTask(s.catalog.searchFirefox(u"x"_s)).error().detail, u"Firefox Add-ons returned HTTP 503."_s);
    QVERIFY(!testsupport::awaitTask(s.catalog.searchFirefox(u"x"_s)).ok());
    // A results value that is an object and not a list reads as no results, whereas the malformed
    // reply before it is an error.
    QVERIFY(testsupport::awaitTask(s.catalog.searchFirefox(u"x"_s))->isEmpty());
    // Well under the size cap, but more values than any page of add-ons holds: refused, not built.
    s.server.enqueue("/api/v5/addons/search/",
                     ScriptedResponse::ok(R"({"results": [)" + QByteArray("[],").repeated(500000) + "[]]}", "application/json"));
    // The reply holds 500001 empty arrays at about three bytes each, roughly 1.5 MB, so it is the
    // count that refuses it and not the size.
    QCOMPARE(testsupport::awaitTask(s.catalog.searchFirefox(u"x"_s)).error().detail, u"FormatException: the reply holds too many values"_s);
}

namespace {
// Each store's answer as a hostile server would make it: the usable part, then megabytes the reader
// must walk through (junk entries, cards without an id).
QByteArray hostileAnswer(ExtensionCatalogSource source)
{
    QByteArray out;
    if (source == ExtensionCatalogSource::firefox) {
        out = R"({"results": [)";
        for (int i = 0; i < 200000; ++i)
            out += i < 30 ? QStringLiteral(R"({"slug": "s%1", "name": {"en-US": "n%1"}},)").arg(i).toUtf8() : QByteArray("[{}],");
        // Each entry before this ends in a comma, so a last element is needed to keep the JSON
        // valid. It has no slug and is dropped, leaving the 30 usable ones.
        out += "{}]}";
        return out;
    }
    for (int i = 0; i < 40; ++i)
        out += card(extId(i), QStringLiteral("n%1").arg(i)).toUtf8();
    // These cards have a name but an empty id, about 3 MB of them. The 40 good cards come first
    // and already fill the reader's limit.
    for (int i = 0; i < 60000; ++i)
        out += "<div data-item-id=\"\"><h2 class=\"CiI2if\">x</h2></div>\n";
    return out;
}
} // namespace

// Both stores' answers are read on a worker: held there, the caller's thread goes on with its events
// and the search has not ended; let go, it hands back what the reader gives on its own. An answer past
// the cap is refused unread, and closing the catalog while an answer is read hands back nothing of it.
void ExtensionCatalogServiceTest::answersAreReadOffTheCallersThread_data()
{
    QTest::addColumn<ExtensionCatalogSource>("source");
    QTest::addColumn<QByteArray>("path");
    QTest::addRow("add-on store") << ExtensionCatalogSource::firefox << QByteArray("/api/v5/addons/search/");
    QTest::addRow("web store") << ExtensionCatalogSource::chrome << QByteArray("/search/x");
}

void ExtensionCatalogServiceTest::answersAreReadOffTheCallersThread()
{
    QFETCH(ExtensionCatalogSource, source);
    QFETCH(QByteArray, path);
    Stores s;
    const QByteArray answer = hostileAnswer(source);
    s.server.serve(path, ScriptedResponse::ok(answer, source == ExtensionCatalogSource::firefox ? "application/json" : "text/html"));
    // Read directly on this thread, this is the reference that the search's answer is compared
    // with.
    const ExtensionCatalogService::SearchResult alone = source == ExtensionCatalogSource::firefox
                                                            ? ExtensionCatalogService::readFirefoxAnswer(answer)
                                                            : ExtensionCatalogService::readChromeAnswer(answer);
    QVERIFY(alone.ok());
    QCOMPARE(alone->size(), source == ExtensionCatalogSource::firefox ? 30 : 40);

    // This must exist before the search starts, since it is what holds the worker's read until
    // release().
    testsupport::HeldReads held;
    bool done = false;
    // It starts as a failure, so the later ok() can only come from the search itself.
    ExtensionCatalogService::SearchResult result = CatalogFailure::unreadable(QString());
    auto searching = s.catalog.search(source, u"x"_s);
    auto task = searching.then([&](ExtensionCatalogService::SearchResult value) {
        result = std::move(value);
        done = true;
    });
    QTRY_COMPARE(held.started(), 1);
    bool ticked = false;
    // A zero timer fires only when this thread's event loop turns. With the read still held, that
    // shows the caller is not blocked waiting for it.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!done);
    QVERIFY(held.thread() != QThread::currentThread());
    held.release();
    QTRY_VERIFY(done);
    QVERIFY(result.ok());
    QCOMPARE(result->size(), alone->size());
    for (qsizetype i = 0; i < result->size(); ++i) {
        QCOMPARE(result->at(i).id, alone->at(i).id);
        QCOMPARE(result->at(i).name, alone->at(i).name);
    }

    // A fresh holder starts its count at zero, so the check below can show that the oversized
    // reply reached no reader.
    testsupport::HeldReads again;
    // One byte past the limit is the smallest reply that must be refused.
    s.server.serve(path, ScriptedResponse::ok(QByteArray(ExtensionCatalogService::maxReplyBytes + 1, ' ')));
    const auto refused = testsupport::awaitTask(s.catalog.search(source, u"x"_s));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().detail, u"The reply is too large"_s);
    QCOMPARE(again.started(), 0);

    s.server.serve(path, ScriptedResponse::ok(answer));
    // Without this reset, the wait for the closed search would pass at once on the value left by
    // the first one.
    done = false;
    auto closing = s.catalog.search(source, u"x"_s);
    auto closed = closing.then([&](ExtensionCatalogService::SearchResult value) {
        result = std::move(value);
        done = true;
    });
    QTRY_COMPARE(again.started(), 1);
    // The order matters: the catalog closes while the read is held, and only then may the read
    // finish. The reply is the one that succeeded earlier, so the error comes from closing and not
    // from its content.
    s.catalog.dispose();
    again.release();
    QTRY_VERIFY(done);
    QVERIFY(!result.ok());
    QCOMPARE(result.error().detail, u"The catalog is closed."_s);
}

// No display is needed, but sockets, timers and the waits above need an event loop, which the core
// application provides. The moc include below is there because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(ExtensionCatalogServiceTest)
#include "extensioncatalogservicetest.moc"
