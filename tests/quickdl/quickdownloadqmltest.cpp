#include "runservices.h"

#include "downloads/downloadtask.h"
#include "i18n/applocale.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/linkstorageservice.h"
#include "uikit/platformglyphs.h"
#include "downloads/youtubedownloadservice.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/sharesheet.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "platform/videoplayer.h"
#include "platform/wholeanswer.h"
#include "quickdl/floatingquickdownloaderstate.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "quickdl/quickdownloadpagestate.h"
#include "quickdl/quickdownloadscreens.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "support/fakedesktop.h"
#include "support/heldhtmlreader.h"
#include "support/mpvplayers.h"
#include "support/mediafixtures.h"
#include "support/queueservices.h"
#include "support/quickitems.h"
#include "support/testsupport.h"
#include "support/scriptedhttpserver.h"
#include "support/sitefake.h"
#include "support/videositefake.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

#include <deque>


using namespace Qt::StringLiterals;
using namespace corvane;
using quickdl::QuickDownloadPageState;
using testsupport::findItem;

namespace {

// The screen's extractor: one scripted result per analysis.
class ScriptedExtractor : public quickdl::IPageExtractor {
public:
    std::deque<QVariantMap> results;
    int calls = 0;
    QCoro::Task<std::optional<QVariantMap>> fetchVideoUrl(QString) override
    {
        ++calls;
        if (results.empty())
            co_return std::nullopt;
        QVariantMap next = results.front();
        results.pop_front();
        co_return next;
    }
    void dispose() override {}
};

class NoBrowser : public quickdl::IBrowserOpener {
public:
    QStringList opened;
    QCoro::Task<std::optional<QString>> openBrowserPage(quickdl::BrowserPageRequest request) override
    {
        opened << request.initialUrl;
        co_return std::nullopt;
    }
};

// The pictures the screen shows have the real sites' addresses: the engine's requests go to a
// closed loopback port instead of looking them up.
class LoopbackOnly : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *manager = new QNetworkAccessManager(parent);
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return manager;
    }
};

bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0;
}

QString text(QQuickItem *root, const QString &name)
{
    QQuickItem *item = findItem(root, name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// The icon name of a screen button's glyph.
QString glyphName(QQuickItem *button)
{
    return button ? button->property("glyph").value<uikit::Glyph>().name : QStringLiteral("<none>");
}

// What the download area shows at one moment, read off the window's items.
struct DownloadArea {
    bool card = false;
    bool indeterminate = false;
    double bar = -1;
    bool itemLine = false;
    QString itemText;
    QString progressLine;
    QString status;
    bool startEnabled = false;
    QString startText;
    QString startGlyph;
    QString cancelText;
    bool cancelEnabled = false;

    static DownloadArea read(QQuickItem *root)
    {
        DownloadArea a;
        a.card = shown(findItem(root, u"quickDownloadProgressCard"_s));
        QQuickItem *bar = findItem(root, u"quickDownloadProgress"_s);
        a.indeterminate = bar->property("indeterminate").toBool();
        a.bar = bar->property("value").toDouble();
        a.itemLine = shown(findItem(root, u"quickDownloadItemLine"_s));
        a.itemText = text(root, u"quickDownloadItemLine"_s);
        a.progressLine = text(root, u"quickDownloadProgressLine"_s);
        a.status = shown(findItem(root, u"quickDownloadStatus"_s)) ? text(root, u"quickDownloadStatus"_s) : QString();
        QQuickItem *start = findItem(root, u"quickDownloadStart"_s);
        a.startEnabled = start->isEnabled();
        a.startText = start->property("text").toString();
        a.startGlyph = glyphName(start);
        QQuickItem *cancel = findItem(root, u"quickDownloadCancel"_s);
        a.cancelText = cancel->property("text").toString();
        a.cancelEnabled = cancel->isEnabled();
        return a;
    }
};

// The in-app video site's player page: its streams at 720 and 360 on a made-up host.
QByteArray vimeoPlayerPage()
{
    return "<html><script>window.playerConfig = {\"request\":{\"files\":{\"progressive\":["
           "{\"height\":720,\"url\":\"https://vod.example.test/720.mp4\"},"
           "{\"height\":360,\"url\":\"https://vod.example.test/360.mp4\"}]}}};</script></html>";
}

// A page of a site without an extractor of its own that names no title: two renditions on the same host.
QByteArray untitledPage()
{
    return "<html><head><title></title></head><body><script>player.setup({sources: ["
           "{file: \"https://vod.example.test/360.mp4\", label: \"360p\", type: \"video/mp4\"},"
           "{file: \"https://vod.example.test/720.mp4\", label: \"720p\", type: \"video/mp4\"}]});</script></body></html>";
}

// The screen in a window of its own.
// The extraction service on the loopback address. Its answer to every analysis trickles sixteen
// bytes every 20 ms without end: the answer cap is hours away and the body never stalls.
struct TricklingExtraction {
    testsupport::ScriptedHttpServer service;

    bool start()
    {
        if (!service.listen())
            return false;
        platform::HttpClient::mapTestHost(QStringLiteral("extraction.example.test"), service.port());
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(downloads::DownloadService::kApiService),
                                                      QUrl(QStringLiteral("https://extraction.example.test/api")));
        testsupport::ScriptedResponse trickle = testsupport::ScriptedResponse::ok(QByteArray(" ").repeated(16), "application/json");
        trickle.sendContentLength = false;
        trickle.repeatBodyTo = qint64(1) << 40;
        trickle.chunkBytes = 16;
        trickle.chunkDelayMs = 20;
        service.serve("/api/download", trickle);
        return true;
    }
};

// The program's own run services and extraction backend for the screens loaded next, with the
// extraction service on the loopback address.
struct ServedExtraction {
    RunServices run;
    quickdl::ServiceBackend backend{run.transfers};
    TricklingExtraction extraction;
};

struct OpenScreen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> page;
    QQuickItem *root = nullptr;
    QuickDownloadPageState *quick = nullptr;
};

// The page reader's helpers this test has started and not yet reaped.
QList<int> pageReaders()
{
    QList<int> readers;
    for (const QString &task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(u"/proc/self/task/%1/children"_s.arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &field : children.readAll().split(' ')) {
            const int pid = field.trimmed().toInt();
            if (pid > 0 && QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget().endsWith(u"/corvane-html-reader"_s))
                readers.append(pid);
        }
    }
    return readers;
}

bool isBlue(const QColor &c) { return c.blue() > 160 && c.red() < 80 && c.green() < 80; }
bool isRed(const QColor &c) { return c.red() > 160 && c.green() < 80 && c.blue() < 80; }

} // namespace

// The quick-download screen and the floating overlay under the test display: the states of the
// screen with their texts and enabled buttons (a screenshot of each is kept in the test's output
// folder), and the overlay's cards, widths and taps beside the card.
class QuickDownloadQmlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenStates();
    void overlayCards_data();
    void overlayCards();
    void overlayWidthAndTapsBeside();
    void completedDownloadThroughTheScreen_data();
    void completedDownloadThroughTheScreen();
    void heldAnswersFreezeAnalysisAndDownload();
    void heldItemOfSeveralShowsTheItemLine();
    void textsInTheAppLanguage_data();
    void textsInTheAppLanguage();
    void analysisTextsInTheAppLanguage();
    void previewShowsItsFirstFramePausedThroughLibmpv();
    void storeLinkTwiceMakesTwoSavedLinks();
    void downloadsButtonAsksItsEnginesRouter();
    void ownerEndsThePageReadOfItsAnalysis_data();
    void ownerEndsThePageReadOfItsAnalysis();
    void ownerEndsTheBackendReadOfItsAnalysis_data();
    void ownerEndsTheBackendReadOfItsAnalysis();
    void answerTricklingWhileTheScreenStaysOpenEndsAtItsDeadline();
    void resultListsAnswerTheKeys();

private:
    std::unique_ptr<QObject> load(QQmlEngine &engine, QQuickWindow &window, const QString &file);
    // The screen's services over the quiet desktop, with clipboard for its paste.
    static QuickDownloadPageState::Services quietOver(platform::Clipboard &clipboard)
    {
        return {.storage = testsupport::quietStorage(), .notifier = testsupport::quietDesktop().notifier, .launcher = testsupport::quietDesktop().launcher, .http = testsupport::quietDesktop().http, .clipboard = clipboard, .secrets = testsupport::quietDesktop().secrets};
    }
    // The quiet services with this test's clipboard, browser, players and scripted extractor.
    QuickDownloadPageState::Services scripted()
    {
        QuickDownloadPageState::Services services = quietOver(*m_clipboard);
        services.browser = m_browser.get();
        services.makePlayer = platform::FakeMediaPlayer::videoFactory(m_players, nullptr);
        services.makeExtractor = [this] { return m_extractor; };
        return services;
    }
    // What the screens loaded next are made with, as the route hands them over.
    QuickDownloadPageState::Services m_pageServices = quietOver(testsupport::quietDesktop().clipboard);
    // Shows the screen in a 520 wide window; false when it did not load.
    bool open(OpenScreen &screen, int height, QQmlNetworkAccessManagerFactory *network = nullptr);
    void snap(QQuickWindow &window, const QString &name);
    // Shows the screen and pastes a link the extraction service is asked about; true once the
    // service's answer to it is trickling.
    bool startTricklingAnalysis(OpenScreen &screen, LoopbackOnly &loopback, testsupport::ScriptedHttpServer &service)
    {
        if (!open(screen, 1600, &loopback))
            return false;
        m_clipboard->setText(QStringLiteral("https://www.pinterest.com/pin/1234567890/"));
        testsupport::click(&screen.window, findItem(screen.root, QStringLiteral("quickDownloadPaste")));
        m_clock->advance(600);
        return QTest::qWaitFor(
            [&] {
                m_clock->advance(50);
                return service.requestCount("/api/download") == 1 && service.openConnections() == 1;
            },
            20000);
    }
    void settle();
    // The screens loaded next are made over served's services; false when its service did not start.
    bool serve(ServedExtraction &served)
    {
        m_pageServices = composed(served.run, served.backend);
        return served.extraction.start();
    }

    QString m_shots;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClipboard> m_clipboard;
    std::shared_ptr<ScriptedExtractor> m_extractor;
    std::unique_ptr<NoBrowser> m_browser;
    std::shared_ptr<platform::FakeMediaPlayer::Script> m_players;
    // The screen's services as the program composes them: the same adapters over run's services,
    // the extraction service reached through backend.
    QuickDownloadPageState::Services composed(RunServices &run, quickdl::ServiceBackend &backend) const
    {
        QuickDownloadPageState::Services services = quietOver(*m_clipboard);
        services.browser = m_browser.get();
        services.makePlayer = platform::FakeMediaPlayer::videoFactory(m_players, nullptr);
        services.backend = &backend;
        services.makeExtractor = [&ffmpeg = run.ffmpeg] { return std::make_shared<quickdl::OnDeviceExtractor>(ffmpeg); };
        run.fill(services);
        return services;
    }
};

void QuickDownloadQmlTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The site icons come from the loopback address, where nothing answers.
    platform::ServiceHosts::instance().setBaseUrl(u"favicons"_s, QUrl(u"http://127.0.0.1:9"_s));
    m_shots = QDir::currentPath() + u"/quickdownload-screens"_s;
    QDir().mkpath(m_shots);
}

void QuickDownloadQmlTest::init()
{
    // The screen and what it opens bind without a loop (a popup placed by its own height was one).
    QTest::failOnWarning(QRegularExpression(u"Binding loop"_s));
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_clipboard = std::make_unique<platform::FakeClipboard>();
    m_extractor = std::make_shared<ScriptedExtractor>();
    m_browser = std::make_unique<NoBrowser>();
    m_players = std::make_shared<platform::FakeMediaPlayer::Script>();
    m_players->fallback.videoSize = QSize(640, 360);
    m_pageServices = scripted();
}

void QuickDownloadQmlTest::cleanup()
{
    m_pageServices = quietOver(testsupport::quietDesktop().clipboard);
    platform::PrefsStore::setInstance(nullptr);
    m_clock.reset();
}

std::unique_ptr<QObject> QuickDownloadQmlTest::load(QQmlEngine &engine, QQuickWindow &window, const QString &file)
{
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine, QUrl(u"qrc:/Corvane/Quickdl/qml/"_s + file));
    QVariantMap properties;
    if (file == u"QuickDownloadPage.qml")
        properties.insert(u"screens"_s, QVariant::fromValue(new quickdl::QuickDownloadScreens(m_pageServices, &engine)));
    std::unique_ptr<QObject> page(component.createWithInitialProperties(properties));
    if (!page)
        qWarning() << component.errors();
    if (auto *item = qobject_cast<QQuickItem *>(page.get())) {
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
    }
    return page;
}

bool QuickDownloadQmlTest::open(OpenScreen &screen, int height, QQmlNetworkAccessManagerFactory *network)
{
    if (network)
        screen.engine.setNetworkAccessManagerFactory(network);
    screen.window.resize(520, height);
    screen.window.show();
    if (!QTest::qWaitForWindowExposed(&screen.window))
        return false;
    screen.page = load(screen.engine, screen.window, u"QuickDownloadPage.qml"_s);
    screen.root = qobject_cast<QQuickItem *>(screen.page.get());
    screen.quick = screen.page ? screen.page->property("quick").value<QuickDownloadPageState *>() : nullptr;
    return screen.root && screen.quick;
}

void QuickDownloadQmlTest::settle()
{
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::processEvents();
        const qint64 next = m_clock->msToNextTimer();
        if (next < 0)
            break;
        m_clock->advance(next);
    }
    QCoreApplication::processEvents();
}

void QuickDownloadQmlTest::snap(QQuickWindow &window, const QString &name)
{
    // The picture is taken once the window has drawn what the test just changed (the render
    // thread's swap is told on this thread: a spy on it would be written from the render thread).
    QVERIFY2(testsupport::waitForFrame(&window), qPrintable(name));
    window.grabWindow().save(m_shots + u'/' + name + u".png"_s);
}

void QuickDownloadQmlTest::screenStates()
{
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(520, 1600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = load(engine, window, u"QuickDownloadPage.qml"_s);
    QVERIFY(page);
    auto *root = qobject_cast<QQuickItem *>(page.get());
    auto *quick = page->property("quick").value<QuickDownloadPageState *>();
    QVERIFY(quick);

    // Empty: no clear button, no preview, no download area; the browser action is off.
    QVERIFY(!shown(findItem(root, u"quickDownloadClear"_s)));
    QVERIFY(!shown(findItem(root, u"quickDownloadStart"_s)));
    QVERIFY(!shown(findItem(root, u"quickDownloadVideoCard"_s)));
    QVERIFY(!findItem(root, u"quickDownloadBrowserAction"_s)->isEnabled());
    QCOMPARE(text(root, u"quickDownloadSearch"_s), u"SEARCH VIDEO"_s);
    snap(window, u"1-empty"_s);

    // Spaces only: the clear button shows, the browser actions stay off.
    quick->field()->edit(u"   "_s);
    QVERIFY(shown(findItem(root, u"quickDownloadClear"_s)));
    QVERIFY(!findItem(root, u"quickDownloadBrowserAction"_s)->isEnabled());

    // A pasted link: the paste button fills, the preview card shows, the analysis runs 600 ms on.
    m_extractor->results.push_back({{u"url"_s, u"http://127.0.0.1:9/a.mp4"_s},
                                    {u"title"_s, u"Clip"_s},
                                    {u"formats"_s, QVariantList{QVariantMap{{u"url"_s, u"http://127.0.0.1:9/720.mp4"_s}, {u"height"_s, 720}},
                                                                QVariantMap{{u"url"_s, u"http://127.0.0.1:9/360.mp4"_s}, {u"height"_s, 360}}}}});
    m_clipboard->setText(u"https://vimeo.com/123"_s);
    testsupport::click(&window, findItem(root, u"quickDownloadPaste"_s));
    QCOMPARE(quick->field()->text(), u"https://vimeo.com/123"_s);
    QVERIFY(findItem(root, u"quickDownloadPaste"_s)->property("filled").toBool());
    QVERIFY(shown(findItem(root, u"quickDownloadLinkPreview"_s)));
    QCOMPARE(text(root, u"linkPreviewPlatform"_s), u"VIMEO"_s);
    snap(window, u"2-link"_s);
    m_clock->advance(599);
    QCOMPARE(m_extractor->calls, 0);
    m_clock->advance(1);
    settle();
    QCOMPARE(m_extractor->calls, 1);

    // One item: the preview's first frame, paused; qualities; download, RESET and Browser enabled.
    QTRY_VERIFY(findItem(root, u"previewFrame"_s)->property("ready").toBool());
    QVERIFY(shown(findItem(root, u"quickDownloadVideoCard"_s)));
    QVERIFY(!quick->preview()->player()->playing());
    QVERIFY(shown(findItem(root, u"previewPlayButton"_s)));
    QVERIFY(findItem(root, u"quickDownloadStart"_s)->isEnabled());
    QCOMPARE(text(root, u"quickDownloadStart"_s), u"DOWNLOAD NOW"_s);
    QCOMPARE(text(root, u"quickDownloadCancel"_s), u"RESET"_s);
    QVERIFY(findItem(root, u"quickDownloadBrowser"_s)->isEnabled());
    QVERIFY(!shown(findItem(root, u"quickDownloadProgressCard"_s)));
    QCOMPARE(quick->choice()->selectedQuality(), u"720p"_s);
    snap(window, u"3-result"_s);

    // A chip tap changes the choice.
    QQuickItem *chip360 = findItem(root, u"quickDownloadOption"_s, [](QQuickItem *i) {
        return i->property("label").toString() == u"360p"_s;
    });
    QVERIFY(chip360);
    testsupport::click(&window, chip360);
    QCOMPARE(quick->choice()->selectedQuality(), u"360p"_s);
    QTRY_VERIFY(chip360->property("selected").toBool());

    // A tap on the frame plays; the button fades out.
    testsupport::click(&window, findItem(root, u"previewTapLayer"_s));
    QVERIFY(quick->preview()->player()->playing());

    // Audio mode: no preview player card, the audio texts. (The found result scrolled the screen
    // down to the preview; back to the top.)
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    testsupport::click(&window, findItem(root, u"modeAudio"_s));
    QVERIFY(quick->choice()->isAudioMode());
    QVERIFY(!shown(findItem(root, u"quickDownloadVideoCard"_s)));
    QCOMPARE(text(root, u"quickDownloadSearch"_s), u"EXTRACT AUDIO"_s);
    snap(window, u"4-audio"_s);

    // Several items: the carousel, and no download while nothing is selected.
    testsupport::click(&window, findItem(root, u"modeVideo"_s));
    m_extractor->results.push_back({{u"url"_s, u"http://127.0.0.1:9/a.jpg"_s},
                                    {u"mediaItems"_s, QVariantList{QVariantMap{{u"url"_s, u"http://127.0.0.1:9/1.jpg"_s}, {u"type"_s, u"image"_s}},
                                                                   QVariantMap{{u"url"_s, u"http://127.0.0.1:9/2.mp4"_s}}}}});
    quick->field()->edit(u"https://vimeo.com/456"_s);
    m_clock->advance(600);
    settle();
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    QVERIFY(quick->choice()->isMultiItem());
    QVERIFY(shown(findItem(root, u"quickDownloadCarousel"_s)));
    QCOMPARE(text(root, u"carouselCount"_s), u"2 / 2 selected"_s);
    // The count in the footer takes the catalog's plural form.
    QCOMPARE(text(root, u"carouselFooterText"_s), u"2 items will be downloaded"_s);
    QVERIFY(!shown(findItem(root, u"quickDownloadVideoCard"_s)));
    snap(window, u"5-items"_s);
    testsupport::click(&window, findItem(root, u"carouselSelectAll"_s));
    QCOMPARE(text(root, u"carouselCount"_s), u"0 / 2 selected"_s);
    QVERIFY(!shown(findItem(root, u"carouselFooter"_s)));
    QVERIFY(!findItem(root, u"quickDownloadStart"_s)->isEnabled());
    QCOMPARE(text(root, u"quickDownloadStart"_s), u"Select items above"_s);

    // The maintenance sheet opens on the state's request and its browser button takes the link.
    emit quick->maintenanceSheetRequested(u"https://vimeo.com/789"_s);
    QTRY_VERIFY(page->property("maintenance").value<QObject *>()->property("visible").toBool());
    snap(window, u"6-maintenance"_s);
    QQuickItem *openBrowser = nullptr;
    QTRY_VERIFY((openBrowser = findItem(window.contentItem(), u"maintenanceOpenBrowser"_s)) && openBrowser->isVisible());
    testsupport::click(&window, openBrowser);
    settle();
    QCOMPARE(m_browser->opened.last(), u"https://vimeo.com/789"_s);

    // Clearing the field empties the screen at once.
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    testsupport::click(&window, findItem(root, u"quickDownloadClear"_s));
    QVERIFY(!shown(findItem(root, u"quickDownloadStart"_s)));
    QVERIFY(!shown(findItem(root, u"quickDownloadLinkPreview"_s)));
}

void QuickDownloadQmlTest::overlayCards_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("offer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    const QStringList four{u"floatingBrowser"_s, u"floatingSave"_s, u"floatingDownload"_s, u"floatingAudio"_s};
    const QStringList two{u"floatingOpenBrowser"_s, u"floatingSaveShared"_s};
    QTest::addRow("social link") << u"url"_s << u"https://www.tiktok.com/@a/video/1"_s << u"Download Options"_s << four;
    QTest::addRow("watch link") << u"url"_s << u"https://www.youtube.com/watch?v=abcdefghijk"_s << u"Download Options"_s << four;
    QTest::addRow("in-app link") << u"url"_s << u"https://vimeo.com/1"_s << u"Download Options"_s << four;
    QTest::addRow("search page") << u"url"_s << u"https://www.google.com/search?q=a"_s << u"Shared Link"_s << two;
    QTest::addRow("text") << u"text"_s << QString(81, u'w') << QString() << QStringList{u"floatingSearchText"_s, u"floatingCopyText"_s};
}

void QuickDownloadQmlTest::overlayCards()
{
    QFETCH(QString, kind);
    QFETCH(QString, offer);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    // A favicon service that records what it is asked: the links offered to the card are the
    // user's, and none of their hosts may reach it.
    testsupport::ScriptedHttpServer icons;
    QVERIFY(icons.listen());
    platform::ServiceHosts::instance().setBaseUrl(u"favicons"_s, icons.url());
    // The overlay copies through its service's actions, into the clipboard the program hands them.
    quickdl::OverlayActions actions;
    actions.copyText = [this](const QString &text) { m_clipboard->setText(text); };
    quickdl::QuickDownloaderService service(actions, m_prefs.get());
    quickdl::QuickDownloaderOffer::instance().offer(&service);
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto overlay = load(engine, window, u"FloatingQuickDownloader.qml"_s);
    QVERIFY(overlay);
    auto *root = qobject_cast<QQuickItem *>(overlay.get());
    if (kind == u"url")
        service.showDownloader(offer, true);
    else
        service.showTextSearch(offer);
    if (!title.isEmpty())
        QTRY_COMPARE(text(root, u"floatingTitle"_s), title);
    else
        QTRY_COMPARE(text(root, u"floatingQuote"_s), QString(77, u'w') + u"…"_s);
    const QStringList all{u"floatingBrowser"_s, u"floatingSave"_s, u"floatingDownload"_s, u"floatingAudio"_s,
                          u"floatingOpenBrowser"_s, u"floatingSaveShared"_s, u"floatingSearchText"_s, u"floatingCopyText"_s};
    for (const QString &name : all) {
        QQuickItem *button = findItem(root, name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->isVisible(), buttons.contains(name));
    }
    // A filled chip is drawn as the kit's accent button: the accent's fill, lettered in the ink
    // that reads on it; the others on the card's own overlay.
    const uikit::ThemeColorService &colours = uikit::ThemeColorService::instance();
    int filled = 0;
    for (const QString &name : buttons) {
        QQuickItem *button = findItem(root, name);
        auto *ground = button->property("background").value<QQuickItem *>();
        QVERIFY2(ground, qPrintable(name));
        if (!button->property("filled").toBool()) {
            QVERIFY2(ground->property("color").value<QColor>() != colours.accentFillColor(), qPrintable(name));
            continue;
        }
        ++filled;
        QCOMPARE(ground->property("color").value<QColor>(), colours.accentFillColor());
        QCOMPARE(button->property("textColor").value<QColor>(), colours.textOn(colours.accentFillColor()));
    }
    QVERIFY(filled > 0);
    snap(window, u"overlay-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    if (kind == u"text") {
        // The card shows the text cut short; its copy button copies all of it.
        testsupport::click(&window, findItem(root, u"floatingCopyText"_s));
        QCOMPARE(m_clipboard->text(), offer);
        QVERIFY(!service.isVisible());
    }
    overlay.reset();
    platform::ServiceHosts::instance().setBaseUrl(u"favicons"_s, QUrl(u"http://127.0.0.1:9"_s));
    QCOMPARE(icons.requests().size(), 0);
    quickdl::QuickDownloaderOffer::instance().offer(nullptr);
}

void QuickDownloadQmlTest::overlayWidthAndTapsBeside()
{
    quickdl::QuickDownloaderService service(m_prefs.get());
    quickdl::QuickDownloaderOffer::instance().offer(&service);
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The app below the overlay counts the taps that reach it.
    QQmlComponent counter(&engine);
    counter.setData("import QtQuick\nMouseArea { property int taps: 0; onClicked: taps++ }", QUrl());
    auto *below = qobject_cast<QQuickItem *>(counter.create());
    QVERIFY(below);
    below->setParentItem(window.contentItem());
    below->setSize(window.size());
    auto overlay = load(engine, window, u"FloatingQuickDownloader.qml"_s);
    auto *root = qobject_cast<QQuickItem *>(overlay.get());
    // The card is made when an offer first shows.
    QVERIFY(!findItem(root, u"floating_share_card"_s) && !findItem(root, u"floating_search_card"_s));
    service.showDownloader(u"https://vimeo.com/1"_s, true);
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = findItem(root, u"floating_share_card"_s)) && shown(card));
    QTRY_COMPARE(card->width(), 600.0);
    QTRY_COMPARE(card->x(), 100.0);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(below->property("taps").toInt(), 1);
    window.resize(799, 600);
    root->setSize(window.size());
    QTRY_COMPARE(card->width(), 767.0);
    QCOMPARE(card->x(), 16.0);
    // The close button forgets the offer.
    testsupport::click(&window, findItem(root, u"floatingClose"_s));
    QVERIFY(!service.isVisible());
    QTRY_VERIFY(!card->isVisible());
    delete below;
    overlay.reset();
    quickdl::QuickDownloaderOffer::instance().offer(nullptr);
}

void QuickDownloadQmlTest::completedDownloadThroughTheScreen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("language");
    // An in-app site: the screen's own extractor finds the streams, the transfer service fetches one.
    QTest::addRow("in-app site") << u"https://vimeo.com/76979871"_s << u"360p"_s << u"Vimeo Video.mp4"_s << u"en"_s;
    // The video site: its service resolves the formats and downloads the chosen one on the device.
    QTest::addRow("video site") << u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s << u"720p"_s << u"A video.mp4"_s << u"en"_s;
    // A page that names no title: the file is named in the app's language.
    QTest::addRow("untitled page, French") << u"https://clips.example.test/watch/1"_s << u"720p"_s << u"Vidéo.mp4"_s << u"fr"_s;
}

void QuickDownloadQmlTest::completedDownloadThroughTheScreen()
{
    QFETCH(QString, link);
    QFETCH(QString, chip);
    QFETCH(QString, saved);
    QFETCH(QString, language);
    i18n::AppLocaleSource::instance().setLocaleTag(language);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    using testsupport::ScriptedHttpServer;
    using testsupport::ScriptedResponse;
    const QByteArray clip360 = ScriptedHttpServer::makeBody(48 * 1024);
    const QByteArray clip720 = ScriptedHttpServer::makeBody(64 * 1024);
    // The screen's services as the program composes them (the same adapters over these services).
    RunServices run;
    quickdl::ServiceBackend backend(run.transfers);
    QuickDownloadPageState::Services services = composed(run, backend);
    std::unique_ptr<testsupport::SiteFake> sites;
    std::unique_ptr<testsupport::VideoSiteFake> videoSite;
    std::unique_ptr<downloads::YoutubeDownloadService> youtube;
    std::unique_ptr<quickdl::YoutubeSource> youtubeSource;
    if (link.contains(u"vimeo"_s) || link.contains(u"clips."_s)) {
        sites = std::make_unique<testsupport::SiteFake>();
        QVERIFY(sites->start());
        sites->addHost(u"vod.example.test"_s);
        sites->addHost(u"clips.example.test"_s);
        sites->serve({u"player.vimeo.com"_s, "/video/76979871"},
                     ScriptedResponse::ok(vimeoPlayerPage(), "text/html"));
        sites->serve({u"clips.example.test"_s, "/watch/1"}, ScriptedResponse::ok(untitledPage(), "text/html"));
        sites->serve({u"vod.example.test"_s, "/360.mp4"}, ScriptedResponse::ok(clip360, "video/mp4"));
        sites->serve({u"vod.example.test"_s, "/720.mp4"}, ScriptedResponse::ok(clip720, "video/mp4"));
    } else {
        videoSite = std::make_unique<testsupport::VideoSiteFake>();
        QVERIFY(videoSite->start());
        // Links keep the site's own domain; the requests go to the fake's hosts.
        platform::ServiceHosts::instance().setBaseUrl(u"videosite.linkDomain"_s, QUrl(u"https://youtube.com"_s));
        const QString web = QString::fromLatin1(testsupport::VideoSiteFake::kWebHost);
        const QString cdn = QString::fromLatin1(testsupport::VideoSiteFake::kCdnHost);
        videoSite->serve(web, "/oembed", ScriptedResponse::withStatus(404));
        const auto stream = [](int itag, int height, const QByteArray &path, qint64 length) {
            return testsupport::VideoSiteFake::format(itag, "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\"",
                                                      testsupport::VideoSiteFake::cdnUrl(path),
                                                      "\"contentLength\":\"" + QByteArray::number(length)
                                                          + "\",\"bitrate\":500000,\"qualityLabel\":\"" + QByteArray::number(height)
                                                          + "p\",\"width\":" + QByteArray::number(height * 16 / 9)
                                                          + ",\"height\":" + QByteArray::number(height));
        };
        videoSite->serveVideo(u"dQw4w9WgXcQ"_s,
                              testsupport::VideoSiteFake::playerResponse(
                                  u"dQw4w9WgXcQ"_s, stream(18, 360, "/m360", clip360.size()) + "," + stream(22, 720, "/m720", clip720.size()), {}));
        videoSite->serve(cdn, "/m360", ScriptedResponse::ok(clip360, "video/mp4"));
        videoSite->serve(cdn, "/m720", ScriptedResponse::ok(clip720, "video/mp4"));
        youtube = std::make_unique<downloads::YoutubeDownloadService>(
            downloads::YoutubeDownloadService::Options{.connectivity = nullptr, .prewarm = false, .tempDir = run.tempDir, .ffmpeg = run.ffmpeg});
        youtubeSource = std::make_unique<quickdl::YoutubeSource>(*youtube);
        services.videoSite = youtubeSource.get();
    }
    m_pageServices = services;

    LoopbackOnly loopback;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&loopback);
    QQuickWindow window;
    window.resize(520, 1600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = load(engine, window, u"QuickDownloadPage.qml"_s);
    QVERIFY(page);
    auto *root = qobject_cast<QQuickItem *>(page.get());
    auto *quick = page->property("quick").value<QuickDownloadPageState *>();
    m_clipboard->setText(link);
    testsupport::click(&window, findItem(root, u"quickDownloadPaste"_s));
    m_clock->advance(600);
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(100), quick->choice()->hasResult() && !quick->analysis()->isFetching()), 30000);
    QQuickItem *option = findItem(root, u"quickDownloadOption"_s, [&](QQuickItem *i) { return i->property("label").toString() == chip; });
    QVERIFY2(option, qPrintable(quick->choice()->qualityOptions().isEmpty() ? u"no qualities"_s : quick->choice()->selectedQuality()));
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    QTRY_VERIFY(option->isVisible());
    testsupport::click(&window, option);
    QCOMPARE(quick->choice()->selectedQuality(), chip);
    QQuickItem *start = findItem(root, u"quickDownloadStart"_s);
    QVERIFY(start->isEnabled());
    testsupport::click(&window, start);
    QObject *popup = page->findChild<QObject *>(u"downloadCompletePopup"_s);
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(100), popup->property("visible").toBool()), 30000);
    if (language == u"en"_s)
        QCOMPARE(popup->property("message").toString(), u"Download completed! View in Downloads?"_s);
    const QString path = popup->property("filePath").toString();
    QCOMPARE(QFileInfo(path).fileName(), saved);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(run.videosFolder()).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == (chip == u"720p"_s ? clip720 : clip360));
    QCOMPARE(run.queue.tasks().value(0).status, downloads::DownloadStatus::Complete);
    QCOMPARE(run.notices.activeCount(), 0);
    QVERIFY(!quick->runs()->isDownloading());
    // The bar offers sharing the saved file.
    QTRY_COMPARE(popup->property("opacity").toDouble(), 1.0);
    QVERIFY(popup->property("hasFile").toBool());
    snap(window, u"7-completed-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// The states that last while a server has not answered, frozen by holding the loopback answers:
// the analysis while the site's page is held; the download's start; the transfer held halfway.
void QuickDownloadQmlTest::heldAnswersFreezeAnalysisAndDownload()
{
    using testsupport::ResponseGate;
    using testsupport::ScriptedHttpServer;
    using testsupport::ScriptedResponse;
    RunServices run;
    quickdl::ServiceBackend backend(run.transfers);
    QuickDownloadPageState::Services services = composed(run, backend);
    m_pageServices = services;
    testsupport::SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"vod.example.test"_s);
    auto pageGate = std::make_shared<ResponseGate>();
    ScriptedResponse page = ScriptedResponse::ok(vimeoPlayerPage(), "text/html");
    page.gate = pageGate;
    sites.serve({u"player.vimeo.com"_s, "/video/76979871"}, page);
    // Each clip stops halfway until its gate opens (no ranges: one transfer).
    const QByteArray clip = ScriptedHttpServer::makeBody(64 * 1024);
    const auto held = [&](const std::shared_ptr<ResponseGate> &gate) {
        ScriptedResponse r = ScriptedResponse::ok(clip, "video/mp4");
        r.rangesSupported = false;
        r.stallAfterBytes = clip.size() / 2;
        r.gate = gate;
        return r;
    };
    auto clipGate = std::make_shared<ResponseGate>();
    sites.serve({u"vod.example.test"_s, "/360.mp4"}, held(clipGate));
    sites.serve({u"vod.example.test"_s, "/720.mp4"}, held(clipGate));

    LoopbackOnly loopback;
    OpenScreen screen;
    QVERIFY(open(screen, 1600, &loopback));
    QQuickWindow &window = screen.window;
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;
    QSignalSpy toasts(quick, &QuickDownloadPageState::toastRequested);

    // Analysing: the site's page is asked for and held; the analyse button is off and shows only
    // its progress circle; the link preview stays.
    m_clipboard->setText(u"https://vimeo.com/76979871"_s);
    testsupport::click(&window, findItem(root, u"quickDownloadPaste"_s));
    m_clock->advance(600);
    QTRY_VERIFY((m_clock->advance(50), sites.requestCount(u"player.vimeo.com"_s) > 0));
    QCoreApplication::processEvents();
    QVERIFY(quick->analysis()->isFetching());
    QQuickItem *search = findItem(root, u"quickDownloadSearch"_s);
    QVERIFY(!search->isEnabled());
    QVERIFY(shown(findItem(search, u"buttonProgress"_s)));
    QVERIFY(findItem(search, u"buttonProgress"_s)->property("running").toBool());
    QVERIFY(!shown(findItem(search, u"buttonLabel"_s)));
    QVERIFY(shown(findItem(root, u"quickDownloadLinkPreview"_s)));
    QVERIFY(!shown(findItem(root, u"quickDownloadStart"_s)));
    snap(window, u"8-analysing"_s);
    QVERIFY(quick->analysis()->isFetching());
    pageGate->open();
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(50), quick->choice()->hasResult() && !quick->analysis()->isFetching()), 30000);
    QVERIFY(search->isEnabled());
    QVERIFY(!shown(findItem(search, u"buttonProgress"_s)));
    QCOMPARE(text(root, u"quickDownloadSearch"_s), u"SEARCH VIDEO"_s);

    // Preparing a download lasts only while the start runs (it waits for nothing): the screen is
    // read when the start's "Quick Download" toast goes out, before the transfer is begun.
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    std::optional<DownloadArea> preparing;
    bool preparingFlag = false;
    const auto seen = connect(quick, &QuickDownloadPageState::toastRequested, quick, [&](const QString &message, bool) {
        if (message == u"Quick Download"_s && !preparing) {
            preparingFlag = quick->runs()->isPreparingDownload() && quick->runs()->isDownloading();
            preparing = DownloadArea::read(root);
            window.grabWindow().save(m_shots + u"/9-preparing.png"_s);
        }
    });
    QQuickItem *start = findItem(root, u"quickDownloadStart"_s);
    QVERIFY(start->isEnabled());
    QCOMPARE(glyphName(start), u"download"_s);
    testsupport::click(&window, start);
    disconnect(seen);
    QVERIFY(preparing);
    QVERIFY(preparingFlag);
    QVERIFY(preparing->card);
    QVERIFY(preparing->indeterminate);
    QCOMPARE(preparing->progressLine, u"Quick Download"_s);
    QVERIFY(!preparing->itemLine);
    QVERIFY(!preparing->startEnabled);
    QCOMPARE(preparing->startGlyph, u"hourglass_empty"_s);
    QCOMPARE(preparing->startText, u"Downloading…"_s);
    QCOMPARE(preparing->cancelText, u"CANCEL"_s);
    QVERIFY(preparing->cancelEnabled);

    // Downloading: the clip's first half has come and the rest is held.
    QTRY_VERIFY_WITH_TIMEOUT(quick->runs()->downloadProgress() >= 0.5, 20000);
    QCoreApplication::processEvents();
    QVERIFY(quick->runs()->isDownloading());
    QCOMPARE(quick->runs()->downloadProgress(), 0.5);
    DownloadArea downloading = DownloadArea::read(root);
    QVERIFY(downloading.card);
    QVERIFY(!downloading.indeterminate);
    QCOMPARE(downloading.bar, 0.5);
    QVERIFY(!downloading.itemLine);
    QCOMPARE(downloading.progressLine, u"Downloading... 50%"_s);
    QVERIFY(!downloading.startEnabled);
    QCOMPARE(downloading.startText, u"Downloading…"_s);
    QCOMPARE(downloading.startGlyph, u"hourglass_empty"_s);
    QCOMPARE(downloading.cancelText, u"CANCEL"_s);
    snap(window, u"10-downloading"_s);

    // CANCEL stops it: the progress card goes, the buttons are back.
    testsupport::click(&window, findItem(root, u"quickDownloadCancel"_s));
    QTRY_VERIFY(!quick->runs()->isDownloading());
    QTRY_VERIFY(!shown(findItem(root, u"quickDownloadProgressCard"_s)));
    QCOMPARE(text(root, u"quickDownloadCancel"_s), u"RESET"_s);
    QVERIFY(start->isEnabled());
    QCOMPARE(glyphName(start), u"download"_s);
    QTRY_VERIFY(!toasts.isEmpty() && toasts.last().at(0).toString() == u"Download cancelled"_s);

    // Audio mode: the same transfer held halfway reads as audio, its share of the run's progress.
    auto audioGate = std::make_shared<ResponseGate>();
    sites.serve({u"vod.example.test"_s, "/360.mp4"}, held(audioGate));
    sites.serve({u"vod.example.test"_s, "/720.mp4"}, held(audioGate));
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    testsupport::click(&window, findItem(root, u"modeAudio"_s));
    QVERIFY(quick->choice()->isAudioMode());
    QTRY_VERIFY(start->isVisible() && start->isEnabled());
    testsupport::click(&window, start);
    QTRY_VERIFY_WITH_TIMEOUT(quick->runs()->downloadProgress() > 0, 20000);
    QCoreApplication::processEvents();
    const double audioShare = quick->runs()->downloadProgress();
    QVERIFY2(audioShare > 0 && audioShare < 1, qPrintable(QString::number(audioShare)));
    const DownloadArea audio = DownloadArea::read(root);
    QVERIFY(audio.card);
    QCOMPARE(audio.progressLine, u"Downloading audio… %1%"_s.arg(int(std::floor(audioShare * 100))));
    QCOMPARE(audio.cancelText, u"CANCEL"_s);
    snap(window, u"11-downloading-audio"_s);
    testsupport::click(&window, findItem(root, u"quickDownloadCancel"_s));
    QTRY_VERIFY(!quick->runs()->isDownloading());
    clipGate->open();
    audioGate->open();
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// A run of several items held inside its first item: the item line, the progress line, the
// status line and the button's count; once the answers go on, the run ends with the buttons back.
void QuickDownloadQmlTest::heldItemOfSeveralShowsTheItemLine()
{
    using testsupport::ResponseGate;
    using testsupport::ScriptedHttpServer;
    using testsupport::ScriptedResponse;
    RunServices run;
    QuickDownloadPageState::Services services = scripted();
    run.fill(services);
    m_pageServices = services;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray first = ScriptedHttpServer::makeBody(40 * 1024, 1);
    const QByteArray second = ScriptedHttpServer::makeBody(30 * 1024, 2);
    auto gate = std::make_shared<ResponseGate>();
    ScriptedResponse heldFirst = ScriptedResponse::ok(first, "video/mp4");
    heldFirst.rangesSupported = false;
    heldFirst.stallAfterBytes = first.size() / 4;
    heldFirst.gate = gate;
    server.serve("/1.mp4", heldFirst);
    ScriptedResponse plainSecond = ScriptedResponse::ok(second, "video/mp4");
    plainSecond.rangesSupported = false;
    server.serve("/2.mp4", plainSecond);
    m_extractor->results.push_back({{u"url"_s, server.url("/1.mp4").toString()},
                                    {u"title"_s, u"Post"_s},
                                    {u"mediaItems"_s, QVariantList{QVariantMap{{u"url"_s, server.url("/1.mp4").toString()}, {u"type"_s, u"video"_s}},
                                                                   QVariantMap{{u"url"_s, server.url("/2.mp4").toString()}, {u"type"_s, u"video"_s}}}}});

    OpenScreen screen;
    QVERIFY(open(screen, 1600));
    QQuickWindow &window = screen.window;
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;
    quick->field()->edit(u"https://vimeo.com/555"_s);
    m_clock->advance(600);
    settle();
    QVERIFY(quick->choice()->isMultiItem());
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    QCOMPARE(text(root, u"carouselCount"_s), u"2 / 2 selected"_s);
    QQuickItem *start = findItem(root, u"quickDownloadStart"_s);
    QVERIFY(start->isEnabled());
    testsupport::click(&window, start);

    QTRY_VERIFY_WITH_TIMEOUT(quick->runs()->downloadProgress() >= 0.25, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(quick->runs()->downloadProgress(), 0.25);
    const DownloadArea area = DownloadArea::read(root);
    QVERIFY(area.card);
    QVERIFY(!area.indeterminate);
    QCOMPARE(area.bar, 0.25);
    QVERIFY(area.itemLine);
    QCOMPARE(area.itemText, u"Item 1 of 2"_s);
    QCOMPARE(area.progressLine, u"Downloading... 25%"_s);
    QCOMPARE(area.status, u"Item 1 of 2…"_s);
    QVERIFY(!area.startEnabled);
    QCOMPARE(area.startText, u"Downloading (1/2)…"_s);
    QCOMPARE(area.startGlyph, u"hourglass_empty"_s);
    QCOMPARE(area.cancelText, u"CANCEL"_s);
    snap(window, u"12-downloading-items"_s);
    const auto fetched = [&server](const QByteArray &path) {
        int n = 0;
        for (const testsupport::RecordedRequest &r : server.requests(path))
            n += r.method == "GET" && !r.hasHeader("Range");
        return n;
    };
    QCOMPARE(fetched("/2.mp4"), 0);

    // The answers go on: both items are saved, and the screen is back to its buttons.
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(100), !quick->runs()->isDownloading()), 30000);
    QCOMPARE(fetched("/2.mp4"), 1);
    int complete = 0;
    for (const downloads::DownloadTask &task : run.queue.tasks())
        complete += task.status == downloads::DownloadStatus::Complete;
    QCOMPARE(complete, 2);
    QTRY_VERIFY(!shown(findItem(root, u"quickDownloadProgressCard"_s)));
    QVERIFY(start->isEnabled());
    QCOMPARE(glyphName(start), u"download"_s);
    QCOMPARE(text(root, u"quickDownloadCancel"_s), u"RESET"_s);
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// The screen's history and item texts in the app's language, the chosen-items count through the
// language's own plural forms (Arabic's dual, Russian's few and many).
void QuickDownloadQmlTest::textsInTheAppLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clearAll");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("allChosen");
    QTest::addColumn<QString>("deselectAll");
    QTest::addColumn<QString>("twoChosen");
    QTest::addColumn<QString>("oneChosen");
    QTest::addColumn<QString>("startTwo");
    QTest::addColumn<QString>("startOne");
    QTest::addRow("de") << u"de"_s << u"Gesamten Verlauf löschen"_s << u"URL kopieren"_s << u"2 / 2 ausgewählt"_s << u"Auswahl aufheben"_s
                        << u"2 Elemente werden heruntergeladen"_s << u"1 Element wird heruntergeladen"_s << u"2 Elemente herunterladen"_s
                        << u"1 Element herunterladen"_s;
    QTest::addRow("ar") << u"ar"_s << u"مسح السجل بالكامل"_s << u"نسخ عنوان URL"_s << u"تم تحديد 2 / 2"_s << u"إلغاء تحديد الكل"_s
                        << u"سيتم تنزيل عنصرين"_s << u"سيتم تنزيل عنصر واحد"_s << u"تنزيل عنصرين"_s << u"تنزيل عنصر واحد"_s;
    QTest::addRow("ru") << u"ru"_s << u"Очистить всю историю"_s << u"Копировать URL"_s << u"Выбрано: 2 / 2"_s << u"Снять выделение"_s
                        << u"Будут скачаны 2 элемента"_s << u"Будет скачан 1 элемент"_s << u"Скачать 2 элемента"_s << u"Скачать 1 элемент"_s;
}

void QuickDownloadQmlTest::textsInTheAppLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, clearAll);
    QFETCH(QString, copy);
    QFETCH(QString, allChosen);
    QFETCH(QString, deselectAll);
    QFETCH(QString, twoChosen);
    QFETCH(QString, oneChosen);
    QFETCH(QString, startTwo);
    QFETCH(QString, startOne);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(locale));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    m_prefs->setStringList(QuickDownloadPageState::historyKey, {u"https://vimeo.com/1"_s});
    OpenScreen screen;
    QVERIFY(open(screen, 1600));
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;
    // A button's tool tip, as the pointer over it would show it.
    const auto tip = [root](const QString &name) {
        QQuickItem *button = findItem(root, name);
        for (const QObject *child : button ? button->children() : QObjectList())
            if (child->inherits("QQuickToolTipAttached"))
                return child->property("text").toString();
        return QString();
    };
    testsupport::click(&screen.window, findItem(root, u"quickDownloadHistoryAction"_s));
    QVERIFY(shown(findItem(root, u"quickDownloadHistory"_s)));
    QCOMPARE(tip(u"historyClearAll"_s), clearAll);
    QCOMPARE(tip(u"historyCopy"_s), copy);

    m_extractor->results.push_back({{u"url"_s, u"http://127.0.0.1:9/1.mp4"_s},
                                    {u"mediaItems"_s, QVariantList{QVariantMap{{u"url"_s, u"http://127.0.0.1:9/1.mp4"_s}},
                                                                   QVariantMap{{u"url"_s, u"http://127.0.0.1:9/2.mp4"_s}}}}});
    quick->field()->edit(u"https://vimeo.com/456"_s);
    m_clock->advance(600);
    settle();
    QVERIFY(quick->choice()->isMultiItem());
    findItem(root, u"quickDownloadScroll"_s)->setProperty("contentY", 0);
    QCOMPARE(text(root, u"carouselCount"_s), allChosen);
    QCOMPARE(text(root, u"carouselSelectAll"_s), deselectAll);
    QCOMPARE(text(root, u"carouselFooterText"_s), twoChosen);
    QCOMPARE(text(root, u"quickDownloadStart"_s), startTwo);
    snap(screen.window, u"15-items-"_s + locale);
    // A tap on the first item leaves one chosen.
    testsupport::click(&screen.window, findItem(root, u"carouselTile"_s));
    QCOMPARE(quick->choice()->selectedItems().size(), 1);
    QCOMPARE(text(root, u"carouselFooterText"_s), oneChosen);
    QCOMPARE(text(root, u"quickDownloadStart"_s), startOne);
    screen.page.reset();
}

// The analysis's own texts on the German screen, over the program's extraction service (a fake on
// 127.0.0.1): the link preview's title, worded anew when the language changes while it shows; the
// retry message for an answer that names no media (whose page title holds placeholders, markup and
// a right-to-left override: none of it reaches the message); the one for a site the screen does not
// download from.
void QuickDownloadQmlTest::analysisTextsInTheAppLanguage()
{
    i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    ServedExtraction served;
    QVERIFY(serve(served));
    testsupport::ScriptedHttpServer &service = served.extraction.service;
    service.serve("/api/download",
                  testsupport::ScriptedResponse::ok(R"({"success":true,"data":{"title":"{n} %1 <b>x</b> \u202Eevil"}})", "application/json"));
    LoopbackOnly loopback;
    OpenScreen screen;
    QVERIFY(open(screen, 1600, &loopback));
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;

    quick->field()->edit(u"https://www.pinterest.com/pin/1234567890/"_s);
    QCOMPARE(text(root, u"linkPreviewTitle"_s), u"Pinterest-Pin"_s);
    i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s);
    QCOMPARE(text(root, u"linkPreviewTitle"_s), u"Pinterest Pin"_s);
    i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
    QCOMPARE(text(root, u"linkPreviewTitle"_s), u"Pinterest-Pin"_s);

    m_clock->advance(600);
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(50), service.requestCount("/api/download") == 1), 30000);
    QTRY_COMPARE(text(root, u"quickDownloadToastText"_s), u"Versuch 2 von 3 — wird weiter versucht…"_s);
    snap(screen.window, u"16-retry-de"_s);
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(500), service.requestCount("/api/download") == 3 && !quick->analysis()->isFetching()), 30000);

    quick->field()->edit(u"https://music.apple.com/de/album/1"_s);
    m_clock->advance(600);
    settle();
    QTRY_COMPARE(text(root, u"quickDownloadToastText"_s), u"Diese Plattform wird für direkte Downloads nicht unterstützt."_s);
    QCOMPARE(service.requestCount("/api/download"), 3);
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// The preview over the program's video back-end (libmpv) on a clip served on 127.0.0.1: the
// window shows the clip's first picture (blue) and the player stays paused; a tap plays it on to
// its later pictures (red).
void QuickDownloadQmlTest::previewShowsItsFirstFramePausedThroughLibmpv()
{
    using testsupport::ScriptedHttpServer;
    using testsupport::ScriptedResponse;
    const QString clipPath = testsupport::makeScratchDir(u"quickdl-preview-clip"_s) + u"/clip.mp4"_s;
    QVERIFY(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=c=blue:size=320x180:rate=25:duration=3"_s, u"-vf"_s,
                                    u"drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='gte(t,0.4)'"_s, u"-c:v"_s,
                                    u"mpeg4"_s, u"-q:v"_s, u"2"_s, clipPath}));
    QFile clipFile(clipPath);
    QVERIFY(clipFile.open(QIODevice::ReadOnly));
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/clip.mp4", ScriptedResponse::ok(clipFile.readAll(), "video/mp4"));

    QuickDownloadPageState::Services services = scripted();
    // The preview plays on libmpv, as the program's does.
    services.makePlayer = testsupport::mpvPlayers().video;
    m_pageServices = services;
    m_extractor->results.push_back({{u"url"_s, server.url("/clip.mp4").toString()}, {u"title"_s, u"Clip"_s}});

    OpenScreen screen;
    QVERIFY(open(screen, 1000));
    QQuickWindow &window = screen.window;
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;
    quick->field()->edit(u"https://vimeo.com/321"_s);
    m_clock->advance(600);
    // Real time from here: the player's opening is not moved on by the test's clock.
    QTRY_VERIFY(quick->choice()->hasResult() && !quick->analysis()->isFetching());
    QQuickItem *frame = findItem(root, u"previewFrame"_s);
    QTRY_VERIFY_WITH_TIMEOUT(frame->property("ready").toBool(), 20000);
    QCOMPARE(server.requests("/clip.mp4").isEmpty(), false);
    QQuickItem *surface = findItem(root, u"previewSurface"_s);
    QVERIFY(shown(surface));
    // Beside the play button, inside the picture.
    const auto sample = [&] {
        const QPointF at = surface->mapToScene(QPointF(surface->width() * 0.2, surface->height() * 0.5));
        return window.grabWindow().pixelColor(at.toPoint());
    };
    // The same place as the display shows it: the X server's copy of the window, not a new render
    // of the scene, so a picture that reaches the scene but never the screen is seen black here.
    const auto onScreen = [&] {
        const QPointF at = surface->mapToScene(QPointF(surface->width() * 0.2, surface->height() * 0.5));
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        return shown.pixelColor((at * shown.devicePixelRatio()).toPoint());
    };
    QColor seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen = sample(), isBlue(seen)), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT((seen = onScreen(), isBlue(seen)), qPrintable(seen.name()), 20000);
    platform::VideoPlayer *player = quick->preview()->player();
    QVERIFY(player && player->initialized());
    QVERIFY(!player->playing());
    QVERIFY2(player->positionMs() < 400, qPrintable(QString::number(player->positionMs())));
    QVERIFY(shown(findItem(root, u"previewPlayButton"_s)));
    snap(window, u"13-preview-first-frame"_s);

    testsupport::click(&window, findItem(root, u"previewTapLayer"_s));
    QVERIFY(player->playing());
    QTRY_VERIFY_WITH_TIMEOUT((seen = sample(), isRed(seen)), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT((seen = onScreen(), isRed(seen)), qPrintable(seen.name()), 20000);
    testsupport::click(&window, findItem(root, u"previewTapLayer"_s));
    QVERIFY(!player->playing());
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// "Store Link" in the history section saves through the program's own link store (what the
// screen's install gives it): two taps on the same entry are two saved links (no
// de-duplication), newest first.
void QuickDownloadQmlTest::storeLinkTwiceMakesTwoSavedLinks()
{
    QuickDownloadPageState::Services services = scripted();
    // The program's store of saved links, with no cloud.
    static downloadsui::LinkStorageService links(nullptr);
    services.storeLink = [](QString url, QString title) { return quickdl::storeInSavedLinks(links, std::move(url), std::move(title)); };
    m_pageServices = services;
    m_prefs->setStringList(QuickDownloadPageState::historyKey, {u"https://vimeo.com/1"_s, u"https://vimeo.com/2"_s});

    OpenScreen screen;
    QVERIFY(open(screen, 1200));
    QQuickWindow &window = screen.window;
    QQuickItem *root = screen.root;
    QuickDownloadPageState *quick = screen.quick;
    QSignalSpy toasts(quick, &QuickDownloadPageState::toastRequested);
    testsupport::click(&window, findItem(root, u"quickDownloadHistoryAction"_s));
    QVERIFY(shown(findItem(root, u"quickDownloadHistory"_s)));
    QQuickItem *entry = findItem(root, u"historyEntry"_s, [](QQuickItem *i) {
        return i->property("modelData").toString() == u"https://vimeo.com/2"_s;
    });
    QVERIFY(entry);
    // The entries are remade whenever the list changes, so they sit in a plain column and never in
    // the card's layout (which, rearranging while an entry went, read the gone entry and crashed).
    // There they still take the card's width, one under the other.
    QQuickItem *card = findItem(root, u"quickDownloadHistory"_s);
    QQuickItem *newest = findItem(root, u"historyEntry"_s, [](QQuickItem *i) {
        return i->property("modelData").toString() == u"https://vimeo.com/1"_s;
    });
    QVERIFY(newest);
    QVERIFY(!entry->parentItem()->inherits("QQuickLayout"));
    QTRY_VERIFY(card->width() > 400);
    QTRY_COMPARE(entry->width(), card->width() - 2 * card->property("padding").toReal());
    QCOMPARE(newest->width(), entry->width());
    QVERIFY(entry->mapToItem(card, {}).y() >= newest->mapToItem(card, {}).y() + newest->height());
    QQuickItem *store = findItem(entry, u"historyStore"_s);
    QVERIFY(shown(store));
    testsupport::click(&window, store);
    settle();
    testsupport::click(&window, store);
    settle();
    const downloadsui::LinksResult saved = downloadsui::LinkStorageService::getAll();
    QVERIFY(saved);
    QCOMPARE(saved.value().size(), 2);
    QCOMPARE(saved.value().at(0).url, u"https://vimeo.com/2"_s);
    QCOMPARE(saved.value().at(1).url, u"https://vimeo.com/2"_s);
    QCOMPARE(saved.value().at(0).title, u"vimeo Content"_s);
    QVERIFY(saved.value().at(0).id != saved.value().at(1).id);
    int savedToasts = 0;
    for (const QList<QVariant> &toast : std::as_const(toasts))
        savedToasts += toast.at(0).toString() == u"Link saved to storage"_s;
    QCOMPARE(savedToasts, 2);
    snap(window, u"14-history-stored"_s);
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// A hostile page holds the parser for seconds per megabyte. The screen's analysis owns the parse:
// closing the screen, or pasting another link, ends it at once (its helper is gone with what it
// held); the other link's analysis then runs and shows its result. The page's helper holds at the gate
// beside this test until it is ended, so the parse is under way however fast the machine.
void QuickDownloadQmlTest::ownerEndsThePageReadOfItsAnalysis_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addRow("the screen is closed") << true;
    QTest::addRow("another link is pasted") << false;
}

void QuickDownloadQmlTest::ownerEndsThePageReadOfItsAnalysis()
{
    QFETCH(bool, closing);
    using testsupport::ScriptedResponse;
    RunServices run;
    quickdl::ServiceBackend backend(run.transfers);
    QuickDownloadPageState::Services services = composed(run, backend);
    m_pageServices = services;
    testsupport::SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"vod.example.test"_s);
    sites.addHost(u"video.example.test"_s);
    // End tags under thousands of open elements, on a link that looks like a file but answers a page.
    sites.serve({u"video.example.test"_s, "/hostile.mp4"},
                ScriptedResponse::ok(QByteArray("<html>").append(testsupport::kHoldTheReader).append("<body>").append(QByteArray("<span>").repeated(5'990)).append(QByteArray("</x>").repeated(1'600'000)),
                                     "text/html"));
    sites.serve({u"player.vimeo.com"_s, "/video/76979871"}, ScriptedResponse::ok(vimeoPlayerPage(), "text/html"));

    LoopbackOnly loopback;
    OpenScreen screen;
    QVERIFY(open(screen, 1600, &loopback));
    QuickDownloadPageState *quick = screen.quick;
    m_clipboard->setText(u"https://video.example.test/hostile.mp4"_s);
    testsupport::click(&screen.window, findItem(screen.root, u"quickDownloadPaste"_s));
    m_clock->advance(600);
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(50), testsupport::heldHtmlReaders().size() == 1), 20000);
    const int helper = testsupport::heldHtmlReaders().first();
    QCOMPARE(pageReaders(), QList<int>{helper});
    QVERIFY(quick->analysis()->isFetching());

    if (closing) {
        screen.page.reset();
        QTRY_VERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(helper)));
        QCOMPARE(pageReaders(), QList<int>());
        m_pageServices = quietOver(*m_clipboard);
        return;
    }
    m_clipboard->setText(u"https://vimeo.com/76979871"_s);
    testsupport::click(&screen.window, findItem(screen.root, u"quickDownloadPaste"_s));
    m_clock->advance(600);
    QTRY_VERIFY((m_clock->advance(50), !QFileInfo::exists(u"/proc/%1"_s.arg(helper))));
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(50), quick->choice()->hasResult() && !quick->analysis()->isFetching()), 30000);
    QVERIFY(!quick->choice()->qualityOptions().isEmpty());
    QCOMPARE(pageReaders(), QList<int>());
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// The extraction service's answer to an analysis trickles and never ends; closing the screen, or
// pasting another link, stops its request at once (the service sees its connection closed) and
// the other link's analysis shows its own result.
void QuickDownloadQmlTest::ownerEndsTheBackendReadOfItsAnalysis_data() { ownerEndsThePageReadOfItsAnalysis_data(); }

void QuickDownloadQmlTest::ownerEndsTheBackendReadOfItsAnalysis()
{
    QFETCH(bool, closing);
    RunServices run;
    quickdl::ServiceBackend backend(run.transfers);
    QuickDownloadPageState::Services services = composed(run, backend);
    m_pageServices = services;
    testsupport::SiteFake sites;
    QVERIFY(sites.start());
    sites.addHost(u"vod.example.test"_s);
    sites.serve({u"player.vimeo.com"_s, "/video/76979871"}, testsupport::ScriptedResponse::ok(vimeoPlayerPage(), "text/html"));
    TricklingExtraction extraction;
    QVERIFY(extraction.start());
    testsupport::ScriptedHttpServer &service = extraction.service;

    LoopbackOnly loopback;
    OpenScreen screen;
    QVERIFY(startTricklingAnalysis(screen, loopback, service));
    QuickDownloadPageState *quick = screen.quick;
    QVERIFY(quick->analysis()->isFetching());

    if (closing) {
        screen.page.reset();
        QTRY_COMPARE(service.openConnections(), 0);
    } else {
        m_clipboard->setText(u"https://vimeo.com/76979871"_s);
        testsupport::click(&screen.window, findItem(screen.root, u"quickDownloadPaste"_s));
        m_clock->advance(600);
        QTRY_VERIFY((m_clock->advance(50), service.openConnections() == 0));
        QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(50), quick->choice()->hasResult() && !quick->analysis()->isFetching()), 30000);
        QVERIFY(!quick->choice()->qualityOptions().isEmpty());
        screen.page.reset();
    }
    QCOMPARE(service.requestCount("/api/download"), 1);
    m_pageServices = quietOver(*m_clipboard);
}

// The same trickling answer with the screen left open: each attempt's request is stopped when the
// whole answer has not come within its deadline (on the program's clock), and after the last
// attempt the screen shows the failed analysis as it shows any other, with the maintenance sheet.
void QuickDownloadQmlTest::answerTricklingWhileTheScreenStaysOpenEndsAtItsDeadline()
{
    ServedExtraction served;
    QVERIFY(serve(served));
    testsupport::ScriptedHttpServer &service = served.extraction.service;

    LoopbackOnly loopback;
    OpenScreen screen;
    QVERIFY(startTricklingAnalysis(screen, loopback, service));
    QuickDownloadPageState *quick = screen.quick;
    auto *maintenance = screen.page->property("maintenance").value<QObject *>();
    QVERIFY(maintenance);
    const qint64 asked = m_clock->nowMs();

    // Two seconds of the clock at each look: the answer keeps coming in real time all the while.
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(2000), maintenance->property("visible").toBool()), 60000);
    QVERIFY(!quick->analysis()->isFetching());
    QCOMPARE(service.requestCount("/api/download"), 3);
    QTRY_COMPARE(service.openConnections(), 0);
    // Every attempt ran to the deadline, not to some other limit first.
    QVERIFY(m_clock->nowMs() - asked >= 3 * platform::wholeAnswerMs());
    screen.page.reset();
    m_pageServices = quietOver(*m_clipboard);
}

// The screen's downloads button asks the router of the engine that made the screen (the one the
// composition root made and attached), so a screen of another engine never asks this one's.
void QuickDownloadQmlTest::downloadsButtonAsksItsEnginesRouter()
{
    platform::FakeLauncher launcher;
    platform::UnavailableShareSheet shareSheet;
    downloads::CentralDownloadManager queue(testsupport::queueServices());
    downloadsui::DownloadsRouter first(testsupport::quietStorage(), launcher, shareSheet);
    downloadsui::DownloadsRouter second(testsupport::quietStorage(), launcher, shareSheet);
    QSignalSpy firstAsked(&first, &downloadsui::DownloadsRouter::downloadsScreenRequested);
    QSignalSpy secondAsked(&second, &downloadsui::DownloadsRouter::downloadsScreenRequested);
    OpenScreen one;
    OpenScreen two;
    downloadsui::attachDownloadsViews(one.engine, {.queue = queue, .router = first});
    downloadsui::attachDownloadsViews(two.engine, {.queue = queue, .router = second});
    QVERIFY(open(one, 900));
    QVERIFY(open(two, 900));

    testsupport::click(&two.window, findItem(two.root, u"quickDownloadDownloadsAction"_s));
    QCOMPARE(secondAsked.size(), 1);
    QCOMPARE(firstAsked.size(), 0);
    testsupport::click(&one.window, findItem(one.root, u"quickDownloadDownloadsAction"_s));
    QCOMPARE(firstAsked.size(), 1);
    QCOMPARE(secondAsked.size(), 1);
}

// The found result's lists answer the keys as a tap does: Tab reaches each quality chip and each
// item of a post, with the keyboard's focus shown on it, and Space there chooses that quality or
// takes that item out of the download.
void QuickDownloadQmlTest::resultListsAnswerTheKeys()
{
    OpenScreen screen;
    QVERIFY(open(screen, 1600));
    screen.window.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    QuickDownloadPageState *quick = screen.quick;
    // Tab until the keys are on (or inside) the item wanted; none after going round the screen.
    const auto tabTo = [&](const std::function<bool(QQuickItem *)> &wanted) -> QQuickItem * {
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(&screen.window, Qt::Key_Tab);
            QQuickItem *focused = screen.window.activeFocusItem();
            for (QQuickItem *up = focused; up; up = up->parentItem())
                if (wanted(up))
                    return focused;
        }
        return nullptr;
    };

    m_extractor->results.push_back({{u"url"_s, u"http://127.0.0.1:9/a.mp4"_s},
                                    {u"title"_s, u"Clip"_s},
                                    {u"formats"_s, QVariantList{QVariantMap{{u"url"_s, u"http://127.0.0.1:9/720.mp4"_s}, {u"height"_s, 720}},
                                                                QVariantMap{{u"url"_s, u"http://127.0.0.1:9/360.mp4"_s}, {u"height"_s, 360}}}}});
    quick->field()->edit(u"https://vimeo.com/123"_s);
    m_clock->advance(600);
    settle();
    QCOMPARE(quick->choice()->selectedQuality(), u"720p"_s);
    QQuickItem *key = tabTo([](QQuickItem *item) { return item->objectName() == "quickDownloadOption"_L1 && item->property("label").toString() == "360p"_L1; });
    QVERIFY(key);
    QVERIFY(key->property("visualFocus").toBool());
    QTest::keyClick(&screen.window, Qt::Key_Space);
    QCOMPARE(quick->choice()->selectedQuality(), u"360p"_s);

    // A post of two items, both chosen: the second one taken out from the keys.
    m_extractor->results.push_back({{u"url"_s, u"http://127.0.0.1:9/1.mp4"_s},
                                    {u"mediaItems"_s, QVariantList{QVariantMap{{u"url"_s, u"http://127.0.0.1:9/1.mp4"_s}},
                                                                   QVariantMap{{u"url"_s, u"http://127.0.0.1:9/2.mp4"_s}}}}});
    quick->field()->edit(u"https://vimeo.com/456"_s);
    m_clock->advance(600);
    settle();
    QVERIFY(quick->choice()->isMultiItem());
    QCOMPARE(quick->choice()->selectedItems().size(), 2);
    key = tabTo([](QQuickItem *item) { return item->objectName() == "carouselTile"_L1 && item->property("index").toInt() == 1; });
    QVERIFY(key);
    QVERIFY(key->property("visualFocus").toBool());
    QTest::keyClick(&screen.window, Qt::Key_Space);
    QCOMPARE(quick->choice()->selectedItems(), QSet<int>{0});
}

QTEST_MAIN(QuickDownloadQmlTest)
#include "quickdownloadqmltest.moc"
