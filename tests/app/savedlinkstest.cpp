#include "downloads/pagestreamdownloads.h"
#include "storage/storageservice.h"
#include "downloads/downloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/backgrounddownloadservice.h"
#include "installedbrowser.h"
#include "webview/webenginetestmain.h"

#include "assistant/install.h"
#include "assistant/osselintentdispatcher.h"
#include "browser/browsertab.h"
#include "browser/tablistmodel.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/install.h"
#include "navigation/navigatorrequests.h"
#include "downloadsui/linkstorageservice.h"
#include "i18n/applocale.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/appnavigator.h"
#include "quickdl/install.h"
#include "support/fakedesktop.h"
#include "support/programquickdownload.h"
#include "support/logcapture.h"
#include "webview/browsersettingsservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>


using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// The app navigator's stack over the browser page, as the root element carries out its requests.
// The quick-download screen is not made: what it was handed is kept.
const QByteArray kNavigator = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
StackView {
    id: nav
    property var quickDownload: null
    initialItem: Item {}
    Component { id: quickScreen; Item { objectName: "quickDownloadScreen" } }
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) {
            if (page.toString().indexOf("QuickDownloadPage.qml") >= 0) {
                nav.quickDownload = properties
                AppNavigator.reportPushed(nav.push(quickScreen, {}))
                return
            }
            AppNavigator.reportPushed(nav.push(page, properties))
        }
        function onPopRequested() { if (nav.depth > 1) nav.pop() }
        function onPopToRootRequested() { nav.pop(null) }
    }
}
)";

} // namespace

// The saved-links screen as the assistant opens it (inside its screen host on the app navigator,
// over an open browser page): a saved link opens in a tab of that browser page, and a link the
// quick downloader serves goes to the quick-download screen.
class SavedLinksTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linkOpensInABrowserTab();
    void linkGoesToTheQuickDownloader();

private:
    void storeLink(const QString &url, const QString &title);
    // The assistant's "open saved links", as its dispatcher carries it out in the program; answers
    // the screen inside the host.
    QObject *openSavedLinksAsTheAssistant();
    QObject *stackTop() const { return m_stack->property("currentItem").value<QObject *>(); }
    int depth() const { return m_stack->property("depth").toInt(); }
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !m_stack->property("busy").toBool(); });
    }
    // Taps the card with this title and then the open sheet's option.
    bool openVia(QObject *screen, const QString &title, const QString &option);

    QQuickItem *m_stack = nullptr;
    platform::HttpClient m_http;
    const platform::FfmpegRunner m_ffmpeg;
    downloads::PageStreamDownloads m_streams{{.http = m_http, .ffmpeg = m_ffmpeg, .notifier = testsupport::quietDesktop().notifier, .tempDir = testsupport::installedTemporaries()}};
    std::unique_ptr<testsupport::ProgramQuickDownload> m_quickDownload;
};

void SavedLinksTest::initTestCase()
{
    setUp();
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    m_server.serve("/linked", ScriptedResponse::ok(html("Linked", "<p>a saved link</p>"), "text/html"));
    // As the composition root: the assistant's screen route, the quick-download screen's route, the
    // download screens' routes and the downloads router's quick downloader.
    assistant::registerScreenHost();
    m_quickDownload = testsupport::installProgramQuickDownload(m_streams, *m_queue, *m_storage);
    downloadsui::install({.router = *m_router,
                          .navigator = m_navigator,
                          .quickDownload = [](const QString &url) { quickdl::openQuickDownload(url); }});
}

void SavedLinksTest::init()
{
    testsupport::failOnComponentWarnings();
    reset();
    QVERIFY(openPage(url("/plain")));
    QTRY_VERIFY(page() && page()->isMounted());
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    QQmlComponent component(m_engine.get());
    component.setData(kNavigator, QUrl(u"qrc:/test/Navigator.qml"_s));
    m_stack = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(m_stack, qPrintable(component.errorString()));
    m_stack->setParentItem(m_window->contentItem());
    m_stack->setSize(m_window->size());
    m_stack->setZ(10);
}

void SavedLinksTest::cleanup()
{
    delete m_stack;
    m_stack = nullptr;
    closePage();
    m_prefs->remove(downloadsui::LinkStorageService::prefsKey);
}

void SavedLinksTest::storeLink(const QString &url, const QString &title)
{
    const QJsonObject link{{u"id"_s, u"1"_s}, {u"url"_s, url}, {u"title"_s, title}, {u"createdAt"_s, u"2026-01-01T10:00:00"_s}, {u"updatedAt"_s, u"2026-01-01T10:00:00"_s}};
    m_prefs->setString(downloadsui::LinkStorageService::prefsKey,
                       QString::fromUtf8(QJsonDocument(QJsonArray{link}).toJson(QJsonDocument::Compact)));
}

QObject *SavedLinksTest::openSavedLinksAsTheAssistant()
{
    assistant::DispatcherServices services = assistant::dispatcherServices({});
    // The program takes the language from the start-up state, which this test does not run.
    services.context = [] { return assistant::OptionalContext(assistant::OsselContext{i18n::AppLocale(u"en"_s)}); };
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    assistant::OsselIntentDispatcherImpl dispatcher(services, browserSettings);
    std::optional<assistant::OsselIntentResult> result;
    [](assistant::OsselIntentDispatcher &d, std::optional<assistant::OsselIntentResult> &out) -> QCoro::Task<> {
        out = co_await d.dispatch(assistant::OsselIntent::openSavedLinks, assistant::IntentParams());
    }(dispatcher, result);
    if (!QTest::qWaitFor([&] { return result.has_value(); }) || !result->success)
        return nullptr;
    QObject *host = stackTop();
    if (!host || host->objectName() != u"osselScreenHost"_s || !settled())
        return nullptr;
    QObject *screen = host->property("screen").value<QObject *>();
    return screen && screen->objectName() == u"linkStoragePage"_s ? screen : nullptr;
}

bool SavedLinksTest::openVia(QObject *screen, const QString &title, const QString &option)
{
    QQuickItem *card = nullptr;
    if (!QTest::qWaitFor([&] {
            card = itemNamed(u"linkTitle"_s);
            return card && card->property("text").toString() == title;
        }))
        return false;
    if (!clickItem(card))
        return false;
    QObject *sheet = screen->property("openSheet").value<QObject *>();
    QQuickItem *choice = nullptr;
    if (!sheet || !QTest::qWaitFor([&] {
            choice = itemNamed(option);
            return choice && sheet->property("opened").toBool();
        }))
        return false;
    return clickItem(choice);
}

void SavedLinksTest::linkOpensInABrowserTab()
{
    const QString link = url("/linked");
    storeLink(link, u"Linked page"_s);
    const int tabsBefore = page()->tabs()->count();
    QObject *screen = openSavedLinksAsTheAssistant();
    QVERIFY(screen);
    QCOMPARE(depth(), 2);
    QVERIFY(openVia(screen, u"Linked page"_s, u"browserOption"_s));
    // The screen and its host are gone; the browser page below has the link in a new tab, on top.
    QTRY_COMPARE(depth(), 1);
    QTRY_COMPARE(page()->tabs()->count(), tabsBefore + 1);
    browser::BrowserTab *tab = page()->activeTab();
    QVERIFY(tab);
    QVERIFY(waitForPage(tab, u"Linked"_s));
    QCOMPARE(tab->url(), link);
    QVERIFY(m_stack->property("quickDownload").toMap().isEmpty());
}

void SavedLinksTest::linkGoesToTheQuickDownloader()
{
    const QString link = u"https://www.youtube.com/watch?v=abc"_s;
    storeLink(link, u"A video"_s);
    const int tabsBefore = page()->tabs()->count();
    QObject *screen = openSavedLinksAsTheAssistant();
    QVERIFY(screen);
    QVERIFY(openVia(screen, u"A video"_s, u"quickDownloadOption"_s));
    // The quick-download screen opens over the saved links with the link; no tab opens.
    QTRY_COMPARE(depth(), 3);
    QCOMPARE(stackTop()->objectName(), u"quickDownloadScreen"_s);
    const QVariantMap handed = m_stack->property("quickDownload").toMap();
    QCOMPARE(handed.value(u"url"_s).toString(), link);
    QCOMPARE(handed.value(u"startInAudioMode"_s).toBool(), false);
    QCOMPARE(page()->tabs()->count(), tabsBefore);
}

CORVANE_WEBENGINE_TEST_MAIN(SavedLinksTest)
#include "savedlinkstest.moc"
