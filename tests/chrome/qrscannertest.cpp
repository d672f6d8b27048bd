#include "../settingsui/settingsfakes.h"
#include "browserpagefixture.h"

#include "chrome/browsermenu.h"
#include "chrome/neighbours.h"
#include "chrome/qrscanner.h"
#include "platform/camerapermission.h"
#include "platform/launcher.h"
#include "platform/messagebarhost.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/urlrules.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

using namespace corvane;

namespace {

// What the fake camera shows: a QR code of a web link written in capital letters.
constexpr char cameraCode[] = "HTTPS://QR.TEST/Found";

// A video file for the engine's fake camera: the code made by qrencode, centred on white, as a
// 640 by 480 YUV 4:2:0 stream of a few frames.
bool writeCameraFile(const QString &dir, QString *path)
{
    const QString png = dir + QStringLiteral("/code.png");
    if (QProcess::execute(QStringLiteral("qrencode"),
                          {QStringLiteral("-s"), QStringLiteral("8"), QStringLiteral("-m"), QStringLiteral("4"),
                           QStringLiteral("-o"), png, QString::fromLatin1(cameraCode)})
        != 0)
        return false;
    const QImage code(png);
    if (code.isNull())
        return false;
    QImage frame(640, 480, QImage::Format_Grayscale8);
    frame.fill(Qt::white);
    {
        QPainter painter(&frame);
        const QImage scaled = code.scaled(400, 400, Qt::KeepAspectRatio, Qt::FastTransformation);
        painter.drawImage((640 - scaled.width()) / 2, (480 - scaled.height()) / 2, scaled);
    }
    *path = dir + QStringLiteral("/camera.y4m");
    QFile out(*path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("YUV4MPEG2 W640 H480 F10:1 Ip A1:1 C420jpeg\n");
    const QByteArray chroma(320 * 240, char(128));
    for (int n = 0; n < 4; ++n) {
        out.write("FRAME\n");
        for (int y = 0; y < 480; ++y)
            out.write(reinterpret_cast<const char *>(frame.constScanLine(y)), 640);
        out.write(chroma);
        out.write(chroma);
    }
    return true;
}

// text as a script's string literal.
QString jsLiteral(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The user's own search engines: one, on the loopback server, with a part after the query.
class OneCustomEngine : public settings::CustomEngineList {
public:
    QList<settings::CustomEngineEntry> engines() const override { return {entry}; }
    void add(const settings::CustomEngineEntry &) override {}
    void remove(const QString &) override {}
    settings::CustomEngineEntry entry;
};

} // namespace

class QrScannerTest : public BrowserPageFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // First: no page before it has gone to the camera code's address, so a late request of an
    // earlier page (an error page's reload) cannot pass for one of this case.
    void decoderPassesOnlyWithItsDigest_data();
    void decoderPassesOnlyWithItsDigest();
    void stripButtonScansTheCameraCode();
    void resultStepFollowsOnlyWebLinks_data();
    void resultStepFollowsOnlyWebLinks();
    void scannedAddressOpensTheMailProgram();
    void noOtherLinkLeavesForAnotherProgram_data();
    void noOtherLinkLeavesForAnotherProgram();
    void permissionDecidesWhatShows_data();
    void permissionDecidesWhatShows();
    void menuScanAsksTheCameraPermissionItIsHanded();

public:
    // The system's handler of mail links, in place of the mail program (the app must not reach it
    // except through its launcher).
    Q_INVOKABLE void mailOpened(const QUrl &url) { m_systemMail.append(url); }

private:
    // The scanner page loaded from the menu's callback, once the page is up.
    bool openScanner();
    // The engine's barcode detector replaced by one that finds rawValue in every frame (none: finds
    // no code), on the pages that load from now on; the script's id.
    QString fakeDetector(const std::optional<QString> &rawValue);
    // How the active view lets links for other programs through.
    int unknownSchemePolicy() const;
    QString evaluate(const QString &script);
    bool visited(const QString &url) const { return m_mainFrames.contains(url); }

    QStringList m_mainFrames;
    platform::FakeCameraPermission m_camera{m_launcher};
    QList<QUrl> m_systemMail;
    OneCustomEngine m_engines;
    std::optional<settingsuitest::Neighbours> m_neighbours;
};

void QrScannerTest::initTestCase()
{
    setUpPage(QSize(1280, 720));
    for (webview::WebProfile *profile : {m_profiles->ordinary(), m_profiles->offTheRecord()}) {
        profile->interceptor()->addHook([this](QWebEngineUrlRequestInfo &info) {
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
                m_mainFrames.append(info.requestUrl().toString(QUrl::FullyEncoded));
        });
    }
    m_server.setPage("/one", "<html><head><title>One</title></head><body>one</body></html>");
    // The fixed web search the scanner used to take is a loopback page too, so that a scan going
    // there stays on the machine and shows as the wrong page.
    platform::ServiceHosts::instance().setBaseUrl(QStringLiteral("search.web"), m_server.url("/"));
    m_engines.entry = {QStringLiteral("custom_find_1"), QStringLiteral("Find"),
                       m_server.url("/find").toString() + QStringLiteral("?q=%s&from=qr"), std::nullopt};
    m_neighbours.emplace(&m_engines);
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("custom_find_1"));
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "mailOpened");
    // The menu's scanner asks the camera permission this test hands it.
    chrome::ChromeNeighbours chrome;
    chrome.scanQr = [this](webview::IWebViewController *view, platform::MessageBarHost *messages) {
        chrome::QrScanner::ensureCameraAndScan(m_camera, view, messages);
    };
    chrome::ChromeNeighbours::install(chrome);
}

void QrScannerTest::init()
{
    m_mainFrames.clear();
    m_camera.statusAnswer = platform::CameraPermission::Status::Granted;
    m_camera.requestAnswer = platform::CameraPermission::Status::Granted;
    m_camera.requests = 0;
    m_launcher.launched.clear();
    m_launcher.cameraSettingsOpened = 0;
    m_systemMail.clear();
    QVERIFY(openPage(m_server.url("/one").toString()));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
}

void QrScannerTest::cleanup()
{
    closePage();
    platform::ServiceHosts::instance().setBaseUrl(QStringLiteral("qr.decoder"), QUrl(QStringLiteral("corvane-asset://web")));
    platform::MessageBarHost::instance().dismiss();
}

bool QrScannerTest::openScanner()
{
    chromeState()->menuCallbacks(true).scanQr();
    return QTest::qWaitFor([&] { return activeView()->url() == webview::UrlRules::internalScannerUrl(); }, 60000);
}

QString QrScannerTest::fakeDetector(const std::optional<QString> &rawValue)
{
    const QString codes = rawValue ? QStringLiteral("[{ rawValue: %1 }]").arg(jsLiteral(*rawValue))
                                   : QStringLiteral("[]");
    const QString detector = QStringLiteral("window.BarcodeDetector = function () {};"
                                            "window.BarcodeDetector.prototype.detect = function () {"
                                            "  return Promise.resolve(%1); };")
                                 .arg(codes);
    return activeView()->addDocumentCreationScript(detector);
}

int QrScannerTest::unknownSchemePolicy() const
{
    auto *view = qobject_cast<webview::QuickWebViewController *>(activeView());
    QObject *settings = view && view->viewItem() ? view->viewItem()->property("settings").value<QObject *>() : nullptr;
    return settings ? settings->property("unknownUrlSchemePolicy").toInt() : -1;
}

QString QrScannerTest::evaluate(const QString &script)
{
    QFuture<webview::ScriptResult> result = activeView()->runScript(script);
    if (!QTest::qWaitFor([&] { return result.isFinished(); }, 10000))
        return QStringLiteral("(no answer)");
    return QJsonDocument::fromJson("[" + result.result().json.toUtf8() + "]").array().at(0).toString();
}

// The strip's scan button closes the menu, loads the scanner page in the tab, the page gets the
// camera without a prompt, decodes the code from the app's own copy of the decoder and follows it.
void QrScannerTest::stripButtonScansTheCameraCode()
{
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::QuickActionIds,
                                           QStringList{QStringLiteral("qr_scan")});
    QVERIFY(openMenu());
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = visibleItem(QStringLiteral("qa-qr_scan"))) && button->width() > 0);
    click(button);
    QTRY_VERIFY(!m_page->property("menuSidePanel").value<QObject *>()->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(activeView()->url(), webview::UrlRules::internalScannerUrl(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(visited(QStringLiteral("https://qr.test/Found")), 20000);
    QCOMPARE(m_camera.requests, 0);
}

void QrScannerTest::resultStepFollowsOnlyWebLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    // The search is the user's chosen engine's page (here their own engine, with a part after the
    // query), never a fixed one.
    const QString search = m_server.url("/find").toString() + QStringLiteral("?q=%1&from=qr");
    QTest::addRow("https link") << QStringLiteral("https://qr.test/page?a=1&b=2") << QStringLiteral("https://qr.test/page?a=1&b=2");
    QTest::addRow("http link in capitals") << QStringLiteral("HTTP://QR.TEST/Up") << QStringLiteral("http://qr.test/Up");
    QTest::addRow("plain words") << QStringLiteral("harbour lights & more") << search.arg(QStringLiteral("harbour%20lights%20%26%20more"));
    QTest::addRow("javascript scheme") << QStringLiteral("javascript://%0Aalert(1)") << search.arg(QStringLiteral("javascript%3A%2F%2F%250Aalert(1)"));
    QTest::addRow("file scheme") << QStringLiteral("file:///etc/passwd") << search.arg(QStringLiteral("file%3A%2F%2F%2Fetc%2Fpasswd"));
    QTest::addRow("address without a domain") << QStringLiteral("ann@localhost") << search.arg(QStringLiteral("ann%40localhost"));
}

// A scan's text (here from a stand-in for the engine's barcode detector) opens in the tab:
// only http and https links as they are, anything else (other schemes included) a search.
void QrScannerTest::resultStepFollowsOnlyWebLinks()
{
    QFETCH(QString, text);
    QFETCH(QString, target);
    const QString id = fakeDetector(text);
    QVERIFY(openScanner());
    QTRY_VERIFY_WITH_TIMEOUT(visited(target), 10000);
    // Besides the first page and the scanner page itself, the tab went nowhere else.
    const QStringList others = m_mainFrames.filter(QRegularExpression(QStringLiteral("^(?!data:)")));
    const QString first = m_server.url("/one").toString();
    QVERIFY2(others == (QStringList{first, target}), qPrintable(others.join(QStringLiteral(" | "))));
    activeView()->removeDocumentCreationScript(id);
}

// A scanned e-mail address goes to the mail program through the app's launcher, once, while the
// tab stays on the scanner page and goes on working; the page's next document lets no link for
// another program through without the user.
void QrScannerTest::scannedAddressOpensTheMailProgram()
{
    const QString id = fakeDetector(QStringLiteral("ann@example.org"));
    QVERIFY(openScanner());
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.launched, QList<QUrl>{QUrl(QStringLiteral("mailto:ann@example.org"))}, 10000);
    activeView()->removeDocumentCreationScript(id);
    QCOMPARE(unknownSchemePolicy(), int(QWebEngineSettings::AllowAllUnknownUrlSchemes));
    // The tab is still the scanner's, not loading, with no error, and its page still answers.
    QCOMPARE(activeView()->url(), webview::UrlRules::internalScannerUrl());
    QCOMPARE(evaluate(QStringLiteral("document.title")), QStringLiteral("Scan QR code"));
    QTRY_VERIFY(!activeView()->isLoading());
    QVERIFY(!activeView()->hasPageError());
    // One mail link per scanner page: a second one is refused (and the engine reports it gone).
    QSignalSpy finished(activeView(), &webview::IWebViewController::pageFinished);
    evaluate(QStringLiteral("location.href = 'mailto:bob@example.org'; 'sent'"));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QCOMPARE(finished.first().at(0).toUrl(), QUrl(QStringLiteral("mailto:bob@example.org")));
    QCOMPARE(m_launcher.launched.size(), 1);
    QVERIFY(m_systemMail.isEmpty()); // the engine never opened it itself
    QVERIFY(m_mainFrames.filter(QStringLiteral("mailto:")).isEmpty());
    // The tab goes on to a page as usual, where the ordinary rule holds again.
    activeView()->load(m_server.url("/one"));
    QVERIFY(waitForLoad(m_server.url("/one").toString()));
    QCOMPARE(unknownSchemePolicy(), int(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction));
}

void QrScannerTest::noOtherLinkLeavesForAnotherProgram_data()
{
    // The page the link comes from: "ordinary" a loopback page, "scanner" the app's scanner page
    // (finding no code), "network scanner" the scanner's address asked of the network.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("link");
    QTest::addRow("ordinary page, mail link") << QStringLiteral("ordinary") << QStringLiteral("mailto:ann@example.org");
    QTest::addRow("scanner, phone link") << QStringLiteral("scanner") << QStringLiteral("tel:+15550100");
    QTest::addRow("scanner, mail with a body") << QStringLiteral("scanner") << QStringLiteral("mailto:ann@example.org?body=hello");
    QTest::addRow("scanner, two addresses") << QStringLiteral("scanner") << QStringLiteral("mailto:ann@example.org,bob@example.org");
    QTest::addRow("network scanner, mail link") << QStringLiteral("network scanner") << QStringLiteral("mailto:ann@example.org");
}

// Script navigations to other programs' links open nothing: on any page but the app's scanner the
// engine's rule holds (only the user's own action), and the scanner passes its e-mail result only.
void QrScannerTest::noOtherLinkLeavesForAnotherProgram()
{
    QFETCH(QString, page);
    QFETCH(QString, link);
    QSignalSpy finished(activeView(), &webview::IWebViewController::pageFinished);
    const auto triedLink = [&] {
        for (const QList<QVariant> &call : finished) {
            if (call.at(0).toUrl() == QUrl(link))
                return true;
        }
        return false;
    };
    const QString script = QStringLiteral("location.href = %1;").arg(jsLiteral(link));
    if (page == QLatin1StringView("ordinary")) {
        // Once its document has loaded: a link tried while the document is still being read is, on a
        // busy machine, now and then never reported by the engine at all.
        m_server.setPage("/leaves", "<html><head><title>Leaves</title></head><body><script>"
                                    "addEventListener('load', function () { setTimeout(function () { "
                                        + script.toUtf8() + " }, 0); });</script></body></html>");
        activeView()->load(m_server.url("/leaves"));
        QTRY_VERIFY_WITH_TIMEOUT(triedLink(), 10000);
        QCOMPARE(unknownSchemePolicy(), int(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction));
    } else {
        const QString id = fakeDetector(std::nullopt);
        QVERIFY(openScanner());
        activeView()->removeDocumentCreationScript(id);
        if (page == QLatin1StringView("network scanner")) {
            // Refused by the profile's rule for the pseudo-origin: the engine's error page at its address.
            finished.clear();
            activeView()->load(webview::UrlRules::internalScannerUrl());
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
            QCOMPARE(finished.first(), (QList<QVariant>{webview::UrlRules::internalScannerUrl(), false}));
            QCOMPARE(activeView()->url(), webview::UrlRules::internalScannerUrl());
            QCOMPARE(unknownSchemePolicy(), int(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction));
            finished.clear();
        } else {
            QCOMPARE(unknownSchemePolicy(), int(QWebEngineSettings::AllowAllUnknownUrlSchemes));
        }
        evaluate(script);
        QTRY_VERIFY_WITH_TIMEOUT(triedLink(), 10000);
    }
    QVERIFY(m_launcher.launched.isEmpty());
    QVERIFY(m_systemMail.isEmpty());
}

void QrScannerTest::decoderPassesOnlyWithItsDigest_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addRow("a changed copy") << true;
    QTest::addRow("the pinned copy") << false;
}

// The decoder served from elsewhere (with the headers a shared host sends) runs only when it is
// byte for byte the pinned file; a changed copy is refused like a failed load.
void QrScannerTest::decoderPassesOnlyWithItsDigest()
{
    QFETCH(bool, changed);
    QFile bundled(QStringLiteral(":/corvane/assets/jsQR.js"));
    QVERIFY(bundled.open(QIODevice::ReadOnly));
    QByteArray script = bundled.readAll();
    if (changed)
        script.replace("jsQR", "jsQr"); // still a valid script, defining a differently named function
    // Each row its own address, so that no cached copy of the other row's file can answer.
    const QByteArray base = changed ? QByteArrayLiteral("/changed") : QByteArrayLiteral("/pinned");
    m_server.setPage(base + "/jsQR.js", script, "text/javascript",
                     {QByteArrayLiteral("Access-Control-Allow-Origin: *")});
    platform::ServiceHosts::instance().setBaseUrl(QStringLiteral("qr.decoder"), m_server.url(base));
    QVERIFY(openScanner());
    if (changed) {
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("document.getElementById('msg').textContent")),
                                  QStringLiteral("Could not load QR library. Check your connection."), 10000);
        QCOMPARE(evaluate(QStringLiteral("typeof jsQr + ',' + typeof jsQR")), QStringLiteral("undefined,undefined"));
        // The camera keeps showing the code; nothing decodes it.
        QTest::qWait(1500); // quiet window: the code stays in view, undecoded
        QCOMPARE(activeView()->url(), webview::UrlRules::internalScannerUrl());
        QVERIFY(!visited(QStringLiteral("https://qr.test/Found")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(visited(QStringLiteral("https://qr.test/Found")), 20000);
    }
}

void QrScannerTest::permissionDecidesWhatShows_data()
{
    using Status = platform::CameraPermission::Status;
    // A status of -1: the facility's call fails.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scanner");
    const QString blocked = QStringLiteral("Camera access is blocked. Enable it for Corvane in system settings to scan QR codes.");
    QTest::addRow("permanently denied") << int(Status::Denied) << int(Status::PermanentlyDenied) << blocked << false;
    QTest::addRow("restricted") << int(Status::Restricted) << int(Status::Restricted) << blocked << false;
    QTest::addRow("denied") << int(Status::Denied) << int(Status::Denied)
                            << QStringLiteral("Camera permission is required to scan QR codes.") << false;
    QTest::addRow("granted on request") << int(Status::Denied) << int(Status::Granted) << QString() << true;
    QTest::addRow("failing facility") << -1 << -1 << QString() << true;
}

// The app's camera permission: blocked shows the message with its settings action, denied the
// short one, and neither loads the scanner; a grant or a facility that cannot answer loads it.
void QrScannerTest::permissionDecidesWhatShows()
{
    using Status = platform::CameraPermission::Status;
    QFETCH(int, status);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, scanner);
    const auto given = [](int value) { return value < 0 ? std::optional<Status>() : std::optional(Status(value)); };
    m_camera.statusAnswer = given(status);
    m_camera.requestAnswer = given(answer);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    const auto outcome = chrome::QrScanner::ensureCameraAndScan(m_camera, activeView(), &bars);
    QCOMPARE(outcome == chrome::QrScanner::Outcome::Loaded, scanner);
    QCOMPARE(bars.shown() ? bars.text() : QString(), message);
    if (scanner) {
        QTRY_COMPARE_WITH_TIMEOUT(activeView()->url(), webview::UrlRules::internalScannerUrl(), 10000);
        return;
    }
    const bool hasAction = answer == int(Status::PermanentlyDenied) || answer == int(Status::Restricted);
    QCOMPARE(bars.actionLabel(), hasAction ? chrome::BrowserPageChromeState::browserChromeLabel(QStringLiteral("open_settings"), QStringLiteral("Open settings"))
                                           : QString());
    if (hasAction) {
        // The system's camera settings, through the app's launcher.
        bars.triggerAction();
        QCOMPARE(m_launcher.cameraSettingsOpened, 1);
    }
    QCOMPARE(m_launcher.cameraSettingsOpened, hasAction ? 1 : 0);
}

// The menu's scan goes to the camera permission the chrome's table hands it: one the user denied
// is asked again, and its answer keeps the scanner away with the short message.
void QrScannerTest::menuScanAsksTheCameraPermissionItIsHanded()
{
    m_camera.statusAnswer = platform::CameraPermission::Status::Denied;
    m_camera.requestAnswer = platform::CameraPermission::Status::Denied;
    chromeState()->menuCallbacks(true).scanQr();
    QCOMPARE(m_camera.requests, 1);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    QCOMPARE(bars.shown() ? bars.text() : QString(), QStringLiteral("Camera permission is required to scan QR codes."));
    QCOMPARE(activeView()->url().toString(), m_server.url("/one").toString());
}

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    QString camera;
    if (!dir.isValid() || !writeCameraFile(dir.path(), &camera)) {
        qCritical("no camera file: qrencode is missing or failed");
        return 1;
    }
    corvane::webview::WebProfiles::registerSchemes();
    corvane::webview::WebProfiles::prepareEngine();
    // A fake camera playing the code; the permission stays the app's to give.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--use-fake-device-for-media-stream --use-file-for-fake-video-capture=" + camera.toUtf8());
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QStandardPaths::setTestModeEnabled(true);
    QrScannerTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "qrscannertest.moc"
