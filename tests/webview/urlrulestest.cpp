#include "webview/urlrules.h"

#include <QTest>

using namespace corvane::webview;

class UrlRulesTest : public QObject {
    Q_OBJECT
private slots:
    void toNavigableUrl_data();
    void toNavigableUrl();
    void normaliseTypedAddress_data();
    void normaliseTypedAddress();
    void languageHeaders();
    void escapeHtml();
};

void UrlRulesTest::toNavigableUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString s = QStringLiteral("https://search.test/?q=");
    const QString home = QStringLiteral("https://search.test/");
    QTest::addRow("empty is home") << QStringLiteral("   ") << home;
    QTest::addRow("about:blank stays") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
    QTest::addRow("newtab is home") << QStringLiteral("corvane://newtab") << home;
    QTest::addRow("other internal page searches") << QStringLiteral("corvane://settings") << s + QStringLiteral("corvane%3A%2F%2Fsettings");
    QTest::addRow("social deep link") << QStringLiteral("instagram://user?username=x") << QStringLiteral("https://www.instagram.com/");
    QTest::addRow("javascript searches") << QStringLiteral("javascript:alert(1)") << s + QStringLiteral("javascript%3Aalert(1)");
    QTest::addRow("javascript any case") << QStringLiteral("JavaScript:alert(1)") << s + QStringLiteral("JavaScript%3Aalert(1)");
    QTest::addRow("data searches") << QStringLiteral("data:text/html,hi") << s + QStringLiteral("data%3Atext%2Fhtml%2Chi");
    QTest::addRow("file stays") << QStringLiteral("file:///tmp/a.html") << QStringLiteral("file:///tmp/a.html");
    QTest::addRow("http stays") << QStringLiteral("http://127.0.0.1:8080/page") << QStringLiteral("http://127.0.0.1:8080/page");
    QTest::addRow("https without host searches") << QStringLiteral("https://") << s + QStringLiteral("https%3A%2F%2F");
    QTest::addRow("intent becomes https") << QStringLiteral("intent://example.com/x") << QStringLiteral("https://example.com/x");
    QTest::addRow("bare domain") << QStringLiteral("example.com") << QStringLiteral("https://example.com");
    QTest::addRow("domain with path") << QStringLiteral("a.example.co.uk/p?q=1#f") << QStringLiteral("https://a.example.co.uk/p?q=1#f");
    QTest::addRow("two words search") << QStringLiteral("cute cats") << s + QStringLiteral("cute%20cats");
    QTest::addRow("one word search") << QStringLiteral("localhost") << s + QStringLiteral("localhost");
    QTest::addRow("label starting with hyphen searches") << QStringLiteral("-a.com") << s + QStringLiteral("-a.com");
    QTest::addRow("double dot searches") << QStringLiteral("a..com") << s + QStringLiteral("a..com");
    QTest::addRow("unicode query") << QStringLiteral("café ü") << s + QStringLiteral("caf%C3%A9%20%C3%BC");
}

void UrlRulesTest::toNavigableUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const SearchEngineRef engine{QStringLiteral("https://search.test/?q="), QStringLiteral("https://search.test/")};
    QCOMPARE(UrlRules::toNavigableUrl(text, engine), expected);
}

void UrlRulesTest::normaliseTypedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::addRow("bare") << QStringLiteral(" example.com ") << QStringLiteral("https://example.com");
    QTest::addRow("vignette") << QStringLiteral("https://a.com/x#google_vignette") << QStringLiteral("https://a.com/x");
    QTest::addRow("sign-out fragment") << QStringLiteral("a.com#google_sigout") << QStringLiteral("https://a.com");
    QTest::addRow("file") << QStringLiteral("file:///x.html") << QStringLiteral("file:///x.html");
    QTest::addRow("about") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
}

void UrlRulesTest::normaliseTypedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(UrlRules::normaliseTypedAddress(address), expected);
}

void UrlRulesTest::languageHeaders()
{
    const auto h = UrlRules::languageHeadersForLoad(QStringLiteral("https://a.com/"), QStringLiteral("de-DE,de;q=0.9"));
    QCOMPARE(h.value(QByteArrayLiteral("Accept-Language")), QByteArrayLiteral("de-DE,de;q=0.9"));
    QVERIFY(UrlRules::languageHeadersForLoad(QStringLiteral("file:///a"), QStringLiteral("de")).isEmpty());
}

void UrlRulesTest::escapeHtml()
{
    QCOMPARE(UrlRules::escapeHtml(QStringLiteral("<a href=\"x\">'&")),
             QStringLiteral("&lt;a href=&quot;x&quot;&gt;&#39;&amp;"));
}

QTEST_GUILESS_MAIN(UrlRulesTest)
#include "urlrulestest.moc"
