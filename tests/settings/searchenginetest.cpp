/*
 * Checks how search text is percent-encoded, which URL a search gives for the stored preferences,
 * what an engine's home page is, and what the built-in engine and AI provider tables hold. Each
 * _data slot fills the rows for the slot of the same name, which Qt Test runs once per row. The
 * search test builds its own PrefsStore and BrowserPrefs for a row, assigns the settings there and
 * reads the result through buildSearchUrl. The table test pins the shape of the templates that the
 * URL building rests on.
 */
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"

#include <QTest>
#include <QUrl>

using namespace corvane::settings;
using corvane::platform::PrefsStore;
using Setting = BrowserPrefs::Setting;

class SearchEngineTest : public QObject {
    Q_OBJECT

private slots:
    void encodeUriComponent_data();
    void encodeUriComponent();
    void searchUrl_data();
    void searchUrl();
    void homeUrl_data();
    void homeUrl();
    void tablesAreComplete();
};

void SearchEngineTest::encodeUriComponent_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("space and ampersand") << QStringLiteral("cats & dogs") << QStringLiteral("cats%20%26%20dogs");
    // The same marks that JavaScript's encodeURIComponent leaves alone. QUrl::toPercentEncoding
    // with its defaults would escape ! * ' ( and ), so it cannot stand in without an exclusion
    // list.
    QTest::newRow("kept marks") << QStringLiteral("a-b_c.d!e~f*g'h(i)") << QStringLiteral("a-b_c.d!e~f*g'h(i)");
    // The plus has to become %2B because form decoding reads a bare + as a space, and the percent
    // sign becomes %25 so that one decoding gives the text back.
    QTest::newRow("query syntax") << QStringLiteral("a=1+2?#/%") << QStringLiteral("a%3D1%2B2%3F%23%2F%25");
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("caf\u00e9 \u20ac") << QStringLiteral("caf%C3%A9%20%E2%82%AC");
    // This character lies outside the basic plane, so QString holds it as two surrogates. They
    // must be joined into one code point, giving four UTF-8 bytes, not encoded one by one.
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x90\x88") << QStringLiteral("%F0%9F%90%88");
    QTest::newRow("nothing trimmed") << QStringLiteral(" x ") << QStringLiteral("%20x%20");
}

void SearchEngineTest::encodeUriComponent()
{
    QFETCH(QString, query);
    QFETCH(QString, encoded);
    // The full qualification is needed: inside the class the slot of the same name hides the free
    // function.
    QCOMPARE(corvane::settings::encodeUriComponent(query), encoded);
}

void SearchEngineTest::searchUrl_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<bool>("aiEnabled");
    QTest::addColumn<QString>("providerId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kagi") << QStringLiteral("kagi") << false << QString()
                          << QStringLiteral("https://kagi.com/search?q=red%20%26%20blue");
    // The parameter name is part of the engine's template, so nothing may assume that it is q.
    QTest::newRow("yahoo uses p") << QStringLiteral("yahoo") << false << QString()
                                  << QStringLiteral("https://search.yahoo.com/search?p=red%20%26%20blue");
    QTest::newRow("unknown engine falls back") << QStringLiteral("custom_7") << false << QString()
                                               << QStringLiteral("https://www.google.com/search?q=red%20%26%20blue");
    // Ids are compared exactly: "Bing" does not find "bing" and ends at the Google fallback like
    // any unknown id.
    QTest::newRow("engine id is case-sensitive") << QStringLiteral("Bing") << false << QString()
                                                 << QStringLiteral("https://www.google.com/search?q=red%20%26%20blue");
    QTest::newRow("AI provider wins over engine") << QStringLiteral("kagi") << true << QStringLiteral("claude")
                                                  << QStringLiteral("https://claude.ai/new?q=red%20%26%20blue");
    // With AI on, an unknown provider falls back to another provider, Perplexity, and not to the
    // stored engine kagi.
    QTest::newRow("unknown provider falls back") << QStringLiteral("kagi") << true << QStringLiteral("gone")
                                                 << QStringLiteral("https://www.perplexity.ai/search?q=red%20%26%20blue");
}

void SearchEngineTest::searchUrl()
{
    QFETCH(QString, engineId);
    QFETCH(bool, aiEnabled);
    QFETCH(QString, providerId);
    QFETCH(QString, expected);
    PrefsStore store;
    BrowserPrefs prefs(&store);
    prefs.assign(Setting::SearchEngineId, engineId);
    prefs.assign(Setting::AiEnabled, aiEnabled);
    // Rows with AI off leave the provider unassigned instead of storing an empty id.
    if (!providerId.isEmpty())
        prefs.assign(Setting::AiProviderId, providerId);
    const QString url = prefs.buildSearchUrl(QStringLiteral("red & blue"));
    QCOMPARE(url, expected);
    // The result must be a URL whose query gives the text back unchanged.
    const QUrl parsed(url, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    // Only the end is compared because the parameter name before the equals sign differs, q for
    // most rows and p for Yahoo.
    QVERIFY(parsed.query(QUrl::FullyDecoded).endsWith(QStringLiteral("=red & blue")));
}

void SearchEngineTest::homeUrl_data()
{
    QTest::addColumn<QString>("engineId");
    QTest::addColumn<QString>("home");
    QTest::newRow("duckduckgo") << QStringLiteral("duckduckgo") << QStringLiteral("https://duckduckgo.com/");
    QTest::newRow("yandex drops its search path") << QStringLiteral("yandex") << QStringLiteral("https://yandex.com/");
    QTest::newRow("unknown gives google") << QStringLiteral("nope") << QStringLiteral("https://www.google.com/");
}

void SearchEngineTest::homeUrl()
{
    QFETCH(QString, engineId);
    QFETCH(QString, home);
    QCOMPARE(SearchEngine::byId(engineId).homeUrl(), home);
    // A template without a usable host gives Google's home page instead of a broken link. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((SearchEngine{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("not a url"), QString()}.homeUrl()),
             QStringLiteral("https://www.google.com/"));
}

void SearchEngineTest::tablesAreComplete()
{
    QStringList engines;
    for (const SearchEngine &engine : SearchEngine::builtIn()) {
        engines.append(engine.id);
        QVERIFY(engine.searchUrl.startsWith(QStringLiteral("https://")));
        // The encoded query goes straight after the template, so the equals sign must be its last
        // character.
        QVERIFY(engine.searchUrl.endsWith(QLatin1Char('=')));
        QVERIFY(QUrl(engine.faviconUrl).isValid());
    }
    // The comparison covers order as well as content: adding, removing or moving an engine means
    // changing this list too.
    QCOMPARE(engines, QStringLiteral("google,bing,duckduckgo,brave,ecosia,yahoo,startpage,yandex,kagi").split(QLatin1Char(',')));
    QStringList providers;
    for (const AiProvider &provider : AiProvider::builtIn()) {
        providers.append(provider.id);
        QVERIFY(provider.searchUrl.endsWith(QStringLiteral("q=")));
        QVERIFY(!provider.description.isEmpty());
    }
    QCOMPARE(providers, QStringLiteral("perplexity,chatgpt,gemini,claude,copilot,you,phind").split(QLatin1Char(',')));
}

QTEST_GUILESS_MAIN(SearchEngineTest)
#include "searchenginetest.moc"
