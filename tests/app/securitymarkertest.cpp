#include "installedbrowser.h"
#include "uikit/platformglyphs.h"

#include "chrome/browserpagechromestate.h"
#include "settings/browserprefs.h"
#include "support/tlsidentity.h"
#include "webview/webprofiles.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <optional>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using browser::BrowserTab;

namespace {

// The certificate of the trusted server: made before the engine starts, which is told to trust its
// key (and no other) for this run only.
std::optional<TlsIdentity> &trustedIdentity()
{
    static std::optional<TlsIdentity> identity;
    return identity;
}

} // namespace

// The security marker of the browser as the program installs it, in its window, over loopback
// servers: one over TLS with a certificate the engine trusts, one whose certificate it does not, and
// one in the clear. The bar, the menu's site chip and the site sheet all say what the tab's view
// says of the shown page, never what its address suggests.
class SecurityMarkerTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { reset(); }
    void cleanup() { closePage(); }
    void markerTellsWhatThePageReallyIs_data();
    void markerTellsWhatThePageReallyIs();
    void somethingInTheClearLaterTakesTheLock();

private:
    QString secure(const QByteArray &path) const { return m_tls.url(path).toString(); }
    // The marker as the window shows it: "secure", "not secure" or "" (nothing).
    QString shownMarker() const;
    void expectMarker(const QString &marker);

    ScriptedHttpServer m_tls;
    ScriptedHttpServer m_untrusted;
    // A port nothing listens on.
    quint16 m_closedPort = 0;
    std::shared_ptr<ResponseGate> m_neverAnswers = std::make_shared<ResponseGate>();
};

void SecurityMarkerTest::initTestCase()
{
    setUp();
    QVERIFY2(trustedIdentity(), "openssl made no certificate");
    m_tls.useTls(trustedIdentity()->serverConfiguration());
    QVERIFY(m_tls.listen());
    const std::optional<TlsIdentity> other = TlsIdentity::make(m_root.path());
    QVERIFY(other);
    m_untrusted.useTls(other->serverConfiguration());
    QVERIFY(m_untrusted.listen());
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_closedPort = probe.serverPort();
    }
    const QByteArray page = html("Secure", "<p>over TLS</p>");
    m_tls.serve("/page", ScriptedResponse::ok(page, "text/html"));
    m_untrusted.serve("/page", ScriptedResponse::ok(page, "text/html"));
    // A script from the plain server, which the engine lets a secure page run (this machine's
    // addresses are not held to the mixed-content rules).
    m_server.serve("/script.js", ScriptedResponse::ok("document.title = 'Ran';", "text/javascript"));
    m_server.serve("/picture.png", ScriptedResponse::ok(QByteArray("not really"), "image/png"));
    m_tls.serve("/mixed", ScriptedResponse::ok(html("Mixed", "<script src='" + url("/script.js").toUtf8() + "'></script>"),
                                               "text/html"));
    auto held = ScriptedResponse::ok(page, "text/html");
    held.gate = m_neverAnswers;
    m_tls.serve("/held", held);
}

QString SecurityMarkerTest::shownMarker() const
{
    const bool lock = itemNamed(u"addressShield"_s) != nullptr;
    const bool warning = itemNamed(u"addressNotSecure"_s) != nullptr;
    if (lock && warning)
        return u"both"_s;
    return lock ? u"secure"_s : warning ? u"not secure"_s
                                        : QString();
}

void SecurityMarkerTest::expectMarker(const QString &marker)
{
    QTRY_COMPARE_WITH_TIMEOUT(shownMarker(), marker, 20000);
    if (!marker.isEmpty())
        QCOMPARE(itemNamed(u"addressShield"_s) ? itemNamed(u"addressShield"_s)->property("secure").toBool() : false,
                 marker == u"secure"_s);
    // The menu's site chip and the site sheet say the same.
    auto *chrome = m_page->property("chromeState").value<chrome::BrowserPageChromeState *>();
    QVERIFY(chrome);
    QCOMPARE(chrome->menuSnapshot().isSecure, marker == u"secure"_s);
    QSignalSpy sheet(page(), &browser::BrowserPageSignals::siteInfoSheetRequested);
    page()->pageTools()->showSiteInfoSheet();
    if (page()->activeTab()->url().startsWith("http"_L1)) {
        QTRY_COMPARE(sheet.size(), 1);
        QCOMPARE(sheet.first().first().toMap().value(u"secure"_s).toBool(), marker == u"secure"_s);
        // The sheet as drawn: a closed padlock only beside "secure", an open one otherwise.
        QQuickItem *connection = nullptr;
        QTRY_VERIFY((connection = itemNamed(u"siteInfoConnection"_s)) != nullptr);
        QCOMPARE(connection->property("glyph").value<uikit::Glyph>().name,
                 marker == u"secure"_s ? u"lock"_s : u"lock_open"_s);
        QObject *shown = m_page->findChild<QObject *>(u"siteInfoSheet"_s);
        QVERIFY(shown);
        QMetaObject::invokeMethod(shown, "close");
        QTRY_VERIFY(!itemNamed(u"siteInfoConnection"_s));
    }
}

void SecurityMarkerTest::markerTellsWhatThePageReallyIs_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title"); // empty: the page never loads
    QTest::addColumn<QString>("marker");
    QTest::addRow("a trusted certificate") << u"tls:/page"_s << u"Secure"_s << u"secure"_s;
    QTest::addRow("in the clear") << u"plain:/plain"_s << u"Plain"_s << u"not secure"_s;
    QTest::addRow("a secure page running a script sent in the clear") << u"tls:/mixed"_s << u"Ran"_s << u"not secure"_s;
    QTest::addRow("a certificate the engine refuses") << u"untrusted:/page"_s << QString() << u"not secure"_s;
    QTest::addRow("https that never loaded") << u"closed:/page"_s << QString() << QString();
    QTest::addRow("https still loading") << u"tls:/held"_s << QString() << QString();
    QTest::addRow("a blank page") << u"about:blank"_s << QString() << QString();
    // HTTPS-only sends a plain page of a host elsewhere to https://, which fails (this suite lets
    // nothing leave the machine): the fallback page offers http, and says nothing secure.
    QTest::addRow("the HTTPS-only fallback") << u"http://far.test/page"_s << QString() << QString();
}

void SecurityMarkerTest::markerTellsWhatThePageReallyIs()
{
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(QString, marker);
    const QString path = address.section(u':', 1);
    if (address.startsWith("tls:"_L1))
        address = secure(path.toUtf8());
    else if (address.startsWith("plain:"_L1))
        address = url(path.toUtf8());
    else if (address.startsWith("untrusted:"_L1))
        address = m_untrusted.url(path.toUtf8()).toString();
    else if (address.startsWith("closed:"_L1))
        address = u"https://127.0.0.1:%1%2"_s.arg(m_closedPort).arg(path);
    const bool fallback = address.startsWith("http://far"_L1);
    settings::BrowserPrefs::instance().setHttpsOnly(fallback);
    const auto plainAgain = qScopeGuard([] { settings::BrowserPrefs::instance().setHttpsOnly(false); });
    QVERIFY(openPage(address));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(tab);
    if (fallback) {
        QTRY_COMPARE_WITH_TIMEOUT(viewOf(tab) ? viewOf(tab)->pageErrorKind() : webview::PageErrorKind::None,
                                  webview::PageErrorKind::HttpsUnavailable, 30000);
    } else if (!title.isEmpty()) {
        QVERIFY(waitForPage(tab, title));
    } else if (address.startsWith("https"_L1) && !address.endsWith("/held"_L1)) {
        // The engine's failure, not a page: the error shows instead.
        QTRY_VERIFY_WITH_TIMEOUT(viewOf(tab) && viewOf(tab)->hasPageError(), 30000);
    } else if (address.endsWith("/held"_L1)) {
        QTRY_VERIFY_WITH_TIMEOUT(m_tls.requestCount("/held") > 0, 30000);
        QVERIFY(viewOf(tab)->isLoading());
    }
    expectMarker(marker);
}

// A secure page that later fetches something in the clear (a picture added by its script) loses its
// lock at once, and the next secure document has it again.
void SecurityMarkerTest::somethingInTheClearLaterTakesTheLock()
{
    QVERIFY(openPage(secure("/page")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Secure"_s));
    expectMarker(u"secure"_s);
    const int before = m_server.requestCount("/picture.png");
    evaluate(viewOf(tab), u"var i = new Image(); i.src = '%1'; document.body.appendChild(i); 1"_s.arg(url("/picture.png")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/picture.png"), before + 1, 20000);
    expectMarker(u"not secure"_s);
    viewOf(tab)->load(QUrl(secure("/page?again")));
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(tab)->url().toString().endsWith("again"_L1) && !viewOf(tab)->isLoading(), 30000);
    expectMarker(u"secure"_s);
}

// The engine reads its switches when its first view is made, after the application object: the
// trusted server's key joins them first.
int main(int argc, char *argv[])
{
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir made;
    trustedIdentity() = TlsIdentity::make(made.path());
    if (trustedIdentity()) {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --ignore-certificate-errors-spki-list="
                                 + trustedIdentity()->publicKeyHash();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
    SecurityMarkerTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "securitymarkertest.moc"
