// The extension library's state against a loopback web store: the 320 / 150 ms debounce in virtual
// time, a stale answer dropped, store switching, errors, user counts, and installs through the
// review with their marks and messages.
#include "extensions/extensionlibrarypagestate.h"

#include "filtering/userscriptservice.h"
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/quiethttp.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::ExtensionInstallError;
using filtering::ExtensionPermissionPreview;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// Gives an id of one repeated letter: 0 is 32 times a, 1 is 32 times b. Chrome's ids use the
// letters a to p, so n stays within 0 to 15.
QString extId(int n) { return QString(32, QChar(u'a' + n)); }

// Builds a store page with one card per pair, in the order given. An empty list gives an empty
// body.
QByteArray page(const QList<std::pair<int, QString>> &cards)
{
    QByteArray html;
    // Id and name are filled in by one arg call, so a percent sign in a name is not taken for a
    // place to fill. The name is not escaped for HTML and must be plain text.
    for (const auto &[n, name] : cards)
        html += QStringLiteral("<div data-item-id=\"%1\"><h2 class=\"CiI2if\">%2</h2></div>").arg(extId(n), name).toUtf8();
    return html;
}

// What a test and the fake installer share. calls counts installs that were started, whatever the
// review says later; completing result is how the test lets an accepted install end.
struct PendingInstall {
    platform::Completion<InstallResult> result;
    int calls = 0;
};

// Stands in for a real install: it asks for the review, ends as declined on a no, and after a yes
// waits until the test completes the result. Both parameters are taken by value, because the
// coroutine's frame must own them once it has been suspended and its caller has returned.
QCoro::Task<InstallResult> reviewThenInstall(std::shared_ptr<PendingInstall> p, UserScriptService::ConfirmInstall confirm)
{
    ExtensionPermissionPreview preview;
    preview.name = u"Pkg"_s;
    preview.permissions = {u"tabs"_s};
    // QCoro tasks start at once, so the review has been asked for by the time install() returns.
    // The test counts on that when it looks at the review signal without running the event loop.
    QCoro::Task<bool> review = confirm(preview);
    const bool yes = co_await review;
    // A declined install never touches the result, so the same PendingInstall serves the accepted
    // install that follows.
    if (!yes)
        co_return ExtensionInstallError::declined();
    auto wait = p->result.wait();
    co_return co_await wait;
}

// Everything the page state needs, with two kinds of time: the typing delay runs on the fake clock
// and moves only through advance(), while requests to the loopback server take real time and need
// the event loop, which settle() runs.
struct Library {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    platform::Paths paths{testsupport::makeScratchDir(QStringLiteral("extensionlibrary"))};
    UserScriptService scripts{testsupport::quietHttp()};
    ScriptedHttpServer server;
    std::unique_ptr<ExtensionLibraryPageState> state;
    std::shared_ptr<PendingInstall> pending = std::make_shared<PendingInstall>();

    explicit Library(const QList<UserScript> &entries = {})
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        QStringList items;
        for (const UserScript &e : entries)
            items.append(QString::fromUtf8(e.toJson()));
        // The stored form is a JSON array of the entries, and without entries it is the text [].
        // It is written before the state is made, so a test can start with an extension already
        // installed.
        prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + items.join(u',') + u']');
        // Ends the whole run, since without a listening server the base URLs set below would lead
        // nowhere.
        if (!server.listen())
            qFatal("cannot listen");
        // Both stores share one server, so a request's path tells which store was asked: /category
        // and /search belong to the Chrome store, /api/v5 to Firefox Add-ons.
        for (const char *service : {UserScriptService::kWebStoreService, UserScriptService::kAddonsApiService})
            platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), server.url("/"));
        server.serve("/category/extensions", ScriptedResponse::ok(page({{1, u"Front one"_s}, {2, u"Front two"_s}}), "text/html"));
        state = std::make_unique<ExtensionLibraryPageState>(scripts);
        ExtensionLibraryPageState::Installers in;
        // The installer captures its own reference. A test may put a new PendingInstall into the
        // member later, and installs started here still use the first one.
        auto p = pending;
        in.fromExtensionId = [p](QString, UserScriptService::ConfirmInstall confirm, QString, UserScriptService::InstallProgress) {
            ++p->calls;
            return reviewThenInstall(p, confirm);
        };
        state->setInstallers(in);
    }
    ~Library()
    {
        // The state goes first, while the hosts and paths it was made under are still set. Left to
        // the members' own order it would go after both had been cleared.
        state.reset();
        // The hosts are process-wide and would otherwise keep pointing at this server's port after
        // it has closed.
        platform::ServiceHosts::instance().clear();
        platform::Paths::setInstance(nullptr);
    }
    // On a timeout the macro returns from settle() and not from the test, so the failure is
    // recorded and the test's next lines still run.
    void settle() { QTRY_VERIFY(!state->loading()); }
    QStringList names() const
    {
        QStringList out;
        for (const ExtensionCatalogItem &item : state->results())
            out.append(item.name);
        return out;
    }
};

} // namespace

class ExtensionLibraryPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void opensOnTheFrontPage();
    void typingIsDebounced();
    void staleAnswerDropped();
    void pullSpinnerWaitsForItsSearch();
    void switchingStores();
    void failedSearchShowsTheError_data();
    void failedSearchShowsTheError();
    void formatUsers_data();
    void formatUsers();
    void installThroughTheReview();
};

void ExtensionLibraryPageStateTest::opensOnTheFrontPage()
{
    Library l;
    // The state already says it is loading before start() is called, so the empty list before the
    // first answer does not read as a finished search without results.
    QVERIFY(l.state->loading());
    l.state->start();
    l.settle();
    QCOMPARE(l.names(), (QStringList{u"Front one"_s, u"Front two"_s}));
    QCOMPARE(l.state->resultHeader(), u"Featured extensions"_s);
    QCOMPARE(l.state->trustFooter(), u"Catalog from Chrome Web Store · installs in Corvane"_s);
}

void ExtensionLibraryPageStateTest::typingIsDebounced()
{
    Library l;
    l.server.serve("/search/abc", ScriptedResponse::ok(page({{3, u"Abc"_s}}), "text/html"));
    l.state->start();
    l.settle();
    // Each key restarts the 320 ms delay. The keys come 200 ms apart, so "a" and "ab" are never
    // searched, and when the loop ends 200 ms of the delay for "abc" have passed.
    for (const char *text : {"a", "ab", "abc"}) {
        l.state->onSearchChanged(QString::fromLatin1(text));
        l.clock.advance(200);
    }
    QCOMPARE(l.server.requests().size(), 1); // only the front page so far
    // 200 + 119 = 319 ms since the last key, one short of the delay. The next millisecond starts
    // the search, and loading() turns true within that advance().
    l.clock.advance(119);
    QCOMPARE(l.server.requests().size(), 1);
    l.clock.advance(1);
    QVERIFY(l.state->loading());
    l.settle();
    QCOMPARE(l.server.requests().size(), 2);
    QCOMPARE(l.server.requests().last().path, QByteArray("/search/abc?hl=en"));
    QCOMPARE(l.state->resultHeader(), u"Search results"_s);

    // Clearing the field asks for the front page 150 ms later.
    l.state->onSearchChanged(QString());
    l.clock.advance(149);
    QCOMPARE(l.server.requests().size(), 2);
    l.clock.advance(1);
    l.settle();
    QCOMPARE(l.server.requests().size(), 3);
    QCOMPARE(l.state->resultHeader(), u"Featured extensions"_s);
}

void ExtensionLibraryPageStateTest::staleAnswerDropped()
{
    // start() is not called, so the front page is not asked for and the server's count of two
    // below means just the two searches.
    Library l;
    ScriptedResponse slow = ScriptedResponse::ok(page({{4, u"Old answer"_s}}), "text/html");
    // Holds the first answer back in real time, long enough for the second search to be answered
    // and shown before it.
    slow.headerDelayMs = 400;
    l.server.serve("/search/old", slow);
    l.server.serve("/search/new", ScriptedResponse::ok(page({{5, u"New answer"_s}}), "text/html"));
    l.state->search(u"old"_s);
    l.state->search(u"new"_s);
    l.settle();
    QCOMPARE(l.names(), QStringList{u"New answer"_s});
    // The older search finishes last and changes nothing.
    QTRY_COMPARE(l.server.requests().size(), 2);
    QTRY_COMPARE(l.server.openConnections(), 0); // the slow answer has gone out
    QTest::qWait(50);                            // quiet window: its late arrival changes nothing
    QCOMPARE(l.names(), QStringList{u"New answer"_s});
    QCOMPARE(l.state->query(), u"new"_s);
}

// A pull's spinner stays until the search it started has finished, even when a newer search was
// answered first; that newer answer is the one shown.
void ExtensionLibraryPageStateTest::pullSpinnerWaitsForItsSearch()
{
    Library l;
    ScriptedResponse slow = ScriptedResponse::ok(page({{4, u"Pulled"_s}}), "text/html");
    // Leaves time to see the typed search answered and its cards checked while the pulled one is
    // still waiting.
    slow.headerDelayMs = 1500;
    l.server.serve("/search/pulled", slow);
    l.server.serve("/search/typed", ScriptedResponse::ok(page({{5, u"Typed"_s}}), "text/html"));
    l.state->start();
    l.settle();
    // Emptied again once the typed answer is shown, so what it holds at the end was sent after
    // that, when the pull finished.
    QSignalSpy changes(l.state.get(), &ExtensionLibraryPageState::changed);
    l.state->refresh(u"pulled"_s);
    QVERIFY(l.state->refreshing());
    QVERIFY(l.state->loading());
    l.state->search(u"typed"_s);
    l.settle();
    QCOMPARE(l.names(), QStringList{u"Typed"_s});
    QVERIFY(l.state->refreshing());
    changes.clear();
    QTRY_VERIFY(!l.state->refreshing());
    QVERIFY(!changes.isEmpty()); // the screen hears of it
    QCOMPARE(l.names(), QStringList{u"Typed"_s});
    // A pull answered at once ends its spinner with the answer.
    l.state->refresh(u"typed"_s);
    QVERIFY(l.state->refreshing());
    l.settle();
    QVERIFY(!l.state->refreshing());
    // One request came from the typed search and one from the pull: pulling on a query that was
    // just answered asks the store again.
    QCOMPARE(l.server.requests("/search/typed?hl=en").size(), 2);
}

void ExtensionLibraryPageStateTest::switchingStores()
{
    Library l;
    l.server.serve("/api/v5/addons/search/", ScriptedResponse::ok(R"({"results": [{"slug": "fox", "name": "Fox"}]})", "application/json"));
    l.state->start();
    l.settle();
    l.state->onSearchChanged(u"fox"_s);
    l.state->selectSource(u"firefox"_s); // cancels the pending search and searches the field's text at once
    // The old store's cards are gone at once, before the new store has answered, so they are never
    // shown under its name.
    QVERIFY(l.state->results().isEmpty());
    QVERIFY(l.state->loading());
    l.settle();
    QCOMPARE(l.names(), QStringList{u"Fox"_s});
    QVERIFY(l.server.requests().last().path.startsWith("/api/v5/addons/search/?q=fox&"));
    const qsizetype asked = l.server.requests().size();
    // Well past the 320 ms typing delay, so the search that was pending when the store was
    // switched would have started by now had it not been cancelled.
    l.clock.advance(1000);
    l.state->selectSource(u"firefox"_s);
    QCOMPARE(l.server.requests().size(), asked);
    QCOMPARE(l.state->trustFooter(), u"Catalog from Firefox Add-ons · installs in Corvane"_s);
}

// A failed search is told as what happened, in the user's words and language, never as the
// store's status line.
void ExtensionLibraryPageStateTest::failedSearchShowsTheError_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    // The message depends on the kind of failure: 429 and 503 both say the store is busy, other
    // error statuses such as 500 and 403 say it did not answer, and a 200 whose body holds no
    // catalog has a text of its own.
    QTest::addRow("too many requests") << u"en"_s << 429 << u"Chrome Web Store is busy. Try again in a few minutes."_s;
    QTest::addRow("unavailable") << u"en"_s << 503 << u"Chrome Web Store is busy. Try again in a few minutes."_s;
    QTest::addRow("server fault") << u"en"_s << 500 << u"Chrome Web Store did not answer the search."_s;
    QTest::addRow("forbidden, in German") << u"de"_s << 403 << u"Chrome Web Store hat die Suche nicht beantwortet."_s;
    QTest::addRow("no catalog page") << u"en"_s << 200 << u"Chrome Web Store sent a page Corvane could not read."_s;
}

void ExtensionLibraryPageStateTest::failedSearchShowsTheError()
{
    QFETCH(QString, locale);
    QFETCH(int, status);
    QFETCH(QString, shown);
    Library l;
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // The locale is process-wide, and a failing check returns early. The guard puts English back
    // on that way out too, so a German row cannot spill into the next one.
    const auto restore = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    // The row with status 200 needs a body, and this one has a link but no cards. The error rows
    // need the status alone.
    l.server.serve("/search/busy", status == 200 ? ScriptedResponse::ok("<a href=\"/unsupported\">", "text/html") : ScriptedResponse::withStatus(status));
    l.state->search(u"busy"_s);
    l.settle();
    QCOMPARE(l.state->error(), shown);
    QVERIFY(!l.state->error().contains(QString::number(status)));
    // Back to English by hand before the guard runs, because the texts compared below are the
    // English ones in each row.
    i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s);
    QVERIFY(l.state->results().isEmpty());
    QCOMPARE(l.state->trustFooter(), QString());
    QCOMPARE(ExtensionLibraryPageState::t(u"ext_store_error"_s), u"Couldn't load results. Check your connection."_s);
    // A key without a text comes back as itself.
    QCOMPARE(ExtensionLibraryPageState::t(u"no_such_key_here"_s), u"no_such_key_here"_s);
}

void ExtensionLibraryPageStateTest::formatUsers_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    // 1234567 / 1000000 is 1.23, shown with one decimal as 1.2M.
    QTest::addRow("millions") << qint64(1234567) << u"1.2M"_s;
    QTest::addRow("tens of thousands") << qint64(45600) << u"45.6K"_s;
    // From 100000 up the thousands have no decimals, so this is 250K and not 250.0K.
    QTest::addRow("hundreds of thousands") << qint64(250000) << u"250K"_s;
    // The unit is chosen before rounding. 999999 is below a million and stays in thousands, where
    // 999.999 rounds to 1000K and not to 1.0M.
    QTest::addRow("just under a million") << qint64(999999) << u"1000K"_s;
    // The same at the other border: 99999 is below 100000 and keeps its decimal, so 99.999 becomes
    // 100.0K.
    QTest::addRow("just under 100K") << qint64(99999) << u"100.0K"_s;
    QTest::addRow("a thousand") << qint64(1000) << u"1.0K"_s;
    QTest::addRow("under a thousand") << qint64(999) << u"999"_s;
}

void ExtensionLibraryPageStateTest::formatUsers()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(ExtensionLibraryPageState::formatUsers(n), text);
}

void ExtensionLibraryPageStateTest::installThroughTheReview()
{
    // Has the id of the front page's second card but another name, so that card can be marked
    // installed only by matching the id.
    UserScript have{.id = u"crx_%1_cs0"_s.arg(extId(2)), .name = u"Have"_s, .content = u"1;"_s};
    have.sourceType = u"crx"_s;
    Library l({have});
    QSignalSpy reviews(l.state.get(), &ExtensionLibraryPageState::permissionReviewRequested);
    QSignalSpy messages(l.state.get(), &ExtensionLibraryPageState::messageRequested);
    l.state->start();
    l.settle();
    const QString one = u"chrome:"_s + extId(1);
    QCOMPARE(l.state->resultRows().at(1).toMap().value(u"state"_s).toString(), u"installed"_s);
    l.state->install(u"chrome:"_s + extId(2)); // already installed: nothing
    QCOMPARE(l.pending->calls, 0);

    // Declined: the button comes back, no message.
    l.state->install(one);
    l.state->install(one); // a second press while it runs
    // One call for two presses: an install that is waiting for its review blocks another of the
    // same extension.
    QCOMPARE(l.pending->calls, 1);
    QCOMPARE(reviews.size(), 1);
    // The review signal carries a request number first and the name second. The name is the
    // card's, not the "Pkg" of the package preview.
    QCOMPARE(reviews.last().at(1).toString(), u"Front one"_s);
    l.state->answerPermissionReview(reviews.last().at(0).toInt(), false);
    QVERIFY(!l.state->installs().contains(one));
    QCOMPARE(messages.size(), 0);

    // Accepted: the spinner, then the installed chip and the message.
    l.state->install(one);
    // A declined extension can be tried again, and the mark is back before the new review has been
    // answered.
    QCOMPARE(l.state->resultRows().at(0).toMap().value(u"state"_s).toString(), u"installing"_s);
    l.state->answerPermissionReview(reviews.last().at(0).toInt(), true);
    // Completing resumes the waiting coroutine directly, so the mark and the message are checked
    // on the next lines without running the event loop.
    l.pending->result.complete(UserScript{.id = u"x"_s, .name = u"Front one"_s, .content = u"1;"_s});
    QCOMPARE(l.state->resultRows().at(0).toMap().value(u"state"_s).toString(), u"installed"_s);
    QCOMPARE(messages.last().at(0).toString(), u"Front one installed"_s);
    l.state->install(one);
    // Two calls in all, the declined one and the accepted one. The press after the install
    // finished added none.
    QCOMPARE(l.pending->calls, 2);

    // A screen that closed while the install ran shows nothing afterwards.
    l.pending = std::make_shared<PendingInstall>();
    // A second library while the first still lives: its constructor takes over the process-wide
    // prefs, paths and hosts. The first one makes no request after this, and the second is
    // destroyed before it.
    Library other;
    other.state->start();
    other.settle();
    QSignalSpy late(other.state.get(), &ExtensionLibraryPageState::messageRequested);
    other.state->install(one);
    QCOMPARE(other.pending->calls, 1);
    other.state->dispose(); // answers the open review no
    QCOMPARE(late.size(), 0);
    QVERIFY(other.state->installs().contains(one)); // untouched once gone
}

QTEST_GUILESS_MAIN(ExtensionLibraryPageStateTest)
#include "extensionlibrarypagestatetest.moc"
