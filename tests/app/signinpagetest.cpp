#include "installedbrowser.h"

#include "webview/webenginetestmain.h"

#include "platform/appnavigator.h"
#include "platform/servicehosts.h"
#include "app/startupsteps.h"
#include "shell/shellslots.h"
#include "quickdl/floatingquickdownloaderstate.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloadpagestate.h"
#include "webview/cookiejar.h"
#include "support/fakedesktop.h"
#include "support/queueservices.h"

#include <QQmlComponent>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

// The browser page as the quick downloader opens it to sign in: pushed on the app navigator with a
// capture key, it closes itself with the session it captured, through its completion control or
// back, and the waiting caller gets the Cookie header, which the secure store keeps. And as the
// overlay opens it for a shared picture: the image-search page gets the picture through its upload.
class SignInPageTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { reset(); }
    void cleanup();
    void completionControlHandsBackTheSession_data();
    void completionControlHandsBackTheSession();
    void pageWithoutCookiesHandsBackNone();
    void imageSearchPageGetsTheSharedPicture();

private:
    // Lets the app navigator's pushes and pops land in the test window.
    void serveNavigator();
    QQuickItem *m_pushed = nullptr;
};

void SignInPageTest::initTestCase()
{
    setUp();
    m_server.serve("/signed-in", ScriptedResponse::ok(html("Signed in", "<script>document.cookie = 'sessionid=abc123; path=/';"
                                                                        "document.cookie = 'ds_user_id=42; path=/';</script>"),
                                                      "text/html"));
    m_server.serve("/anonymous", ScriptedResponse::ok(html("Anonymous", "nothing kept"), "text/html"));
    m_server.serve("/lens/upload",
                   ScriptedResponse::ok(html("Upload", "<input type=\"file\" onchange=\"document.title = 'got ' + "
                                                       "this.files[0].name + ' ' + this.files[0].size\">"),
                                        "text/html"));
    serveNavigator();
}

void SignInPageTest::cleanup()
{
    delete m_pushed;
    m_pushed = nullptr;
}

void SignInPageTest::serveNavigator()
{
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    connect(&navigator, &platform::AppNavigator::pushRequested, this, [this](const QVariant &, const QVariantMap &properties) {
        const QString address = properties.value(u"initialUrl"_s).toString();
        QVariantMap rest = properties;
        rest.remove(u"initialUrl"_s);
        m_pushed = openPage(address, rest);
        m_page = nullptr; // the navigator owns it now
        platform::AppNavigator::instance().reportPushed(m_pushed);
    });
    connect(&navigator, &platform::AppNavigator::popRequested, this, [this] {
        QQuickItem *page = std::exchange(m_pushed, nullptr);
        if (page)
            page->deleteLater();
    });
}

void SignInPageTest::completionControlHandsBackTheSession_data()
{
    QTest::addColumn<bool>("byBack");
    QTest::addRow("completion control") << false;
    QTest::addRow("back") << true;
}

void SignInPageTest::completionControlHandsBackTheSession()
{
    QFETCH(bool, byBack);
    quickdl::BrowserPageRequest request{url("/signed-in"), u"instagram"_s, {}};
    std::optional<std::optional<QString>> answer;
    auto waiting = [](quickdl::BrowserPageRequest r, std::optional<std::optional<QString>> *out) -> QCoro::Task<void> {
        *out = co_await quickdl::navigatorBrowserOpener().openBrowserPage(std::move(r));
    }(request, &answer);
    QVERIFY(m_pushed);
    auto *state = m_pushed->property("page").value<browser::PlatformBrowserPageState *>();
    QVERIFY(state);
    QVERIFY(waitForPage(state->activeTab(), u"Signed in"_s));
    QQuickItem *done = itemNamed(u"signInCompletionControl"_s);
    QVERIFY(done);
    if (byBack)
        state->navigation()->goBackOrLeaveBrowser();
    else
        QVERIFY(clickItem(done));
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 15000);
    QVERIFY(answer->has_value());
    QVERIFY2(answer->value().contains(u"sessionid=abc123"_s), qPrintable(answer->value()));
    QTRY_VERIFY(!m_pushed);
    const QMap<QString, QString> stored = QCoro::waitFor(webview::CookieJar::getAllStored(m_secrets));
    QVERIFY(stored.value(u"instagram"_s).contains(u"sessionid=abc123"_s));
}

void SignInPageTest::pageWithoutCookiesHandsBackNone()
{
    // The quick-download screen's sign-in road: a page that keeps no session gives nothing back,
    // and the screen says so.
    quickdl::QuickDownloadPageState::Services services{.storage = testsupport::quietStorage(), .notifier = testsupport::quietDesktop().notifier, .launcher = testsupport::quietDesktop().launcher, .http = testsupport::quietDesktop().http, .clipboard = testsupport::quietDesktop().clipboard, .secrets = m_secrets};
    services.browser = &quickdl::navigatorBrowserOpener();
    quickdl::QuickDownloadPageState screen(services, {});
    screen.initState();
    QSignalSpy toasts(&screen, &quickdl::QuickDownloadPageState::toastRequested);
    quickdl::BrowserPageRequest request{url("/anonymous", u"localhost"_s), u"instagram"_s, {}};
    std::optional<std::optional<QString>> answer;
    auto waiting = [](quickdl::BrowserPageRequest r, std::optional<std::optional<QString>> *out) -> QCoro::Task<void> {
        *out = co_await quickdl::navigatorBrowserOpener().openBrowserPage(std::move(r));
    }(request, &answer);
    QVERIFY(m_pushed);
    auto *state = m_pushed->property("page").value<browser::PlatformBrowserPageState *>();
    QVERIFY(waitForPage(state->activeTab(), u"Anonymous"_s));
    platform::FakeClock clock; // the capture's second try
    QVERIFY(clickItem(itemNamed(u"signInCompletionControl"_s)));
    // Other screens keep timers on the clock too: time moves on until the capture's second try answers.
    QTRY_VERIFY_WITH_TIMEOUT((clock.advance(600), answer.has_value()), 15000);
    QVERIFY(!answer->has_value());
    QTRY_VERIFY(!m_pushed);

    // The same road from the screen's sign-in prompt ends with its toast. The sign-in site itself
    // is out of reach here: its page is blocked and keeps no cookie.
    screen.dialogs()->openSignInBrowser(url("/anonymous", u"localhost"_s), u"instagram"_s);
    QVERIFY(m_pushed);
    state = m_pushed->property("page").value<browser::PlatformBrowserPageState *>();
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->activeTab() && !viewOf(state->activeTab())->isLoading(), 20000);
    state->navigation()->goBackOrLeaveBrowser();
    QTRY_VERIFY_WITH_TIMEOUT((clock.advance(600), !toasts.isEmpty()), 15000);
    QCOMPARE(toasts.last().at(0).toString(), u"No session detected. Make sure you finished signing in, then try again."_s);
}

void SignInPageTest::imageSearchPageGetsTheSharedPicture()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"shared picture.png"_s);
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("12345") == 5);
    file.close();
    platform::ServiceHosts::instance().setBaseUrl(u"image_search"_s, QUrl(url("/lens")));
    // The overlay's image card, with the services the program gives it.
    const quickdl::ServiceStartup startup = quickdl::installService(*m_router, testsupport::quietDesktop().clipboard);
    shell::ShellSlots shellSlots{nullptr};
    app::useQuickDownloader(startup, shellSlots);
    std::unique_ptr<QObject> service(startup.create());
    quickdl::FloatingQuickDownloaderState overlay;
    overlay.setService(qobject_cast<quickdl::QuickDownloaderService *>(service.get()));
    overlay.searchWithLens(picture, true);
    QTRY_VERIFY(m_pushed);
    auto *state = m_pushed->property("page").value<browser::PlatformBrowserPageState *>();
    QVERIFY(state);
    QCOMPARE(viewOf(state->activeTab()) ? viewOf(state->activeTab())->url().path() : QString(), u"/lens/upload"_s);
    QVERIFY2(waitForPage(state->activeTab(), u"got shared picture.png 5"_s),
             qPrintable(viewOf(state->activeTab())->title()));
    // A chooser the user opens on the page gets the picture too, once; another site's never.
    QVERIFY(viewOf(state->activeTab())->takeFileChooserAnswer(QUrl(url("/lens/upload", u"localhost"_s))).isEmpty());
    QCOMPARE(viewOf(state->activeTab())->takeFileChooserAnswer(QUrl(url("/lens/upload"))), QStringList{picture});
    platform::AppNavigator::instance().pop();
    QTRY_VERIFY(!m_pushed);
}

CORVANE_WEBENGINE_TEST_MAIN(SignInPageTest)
#include "signinpagetest.moc"
