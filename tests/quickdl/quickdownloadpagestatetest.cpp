#include "quickdl/quickdownloadnames.h"
#include "quickdl/quickdownloadpagestate.h"
#include "quickdl/quickdownloadscreens.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/downloadtask.h"
#include "downloads/failures.h"
#include "downloads/youtubedownloadservice.h"
#include "downloads/services.h"
#include "downloads/storagefilesaver.h"
#include "i18n/applocale.h"
#include "i18n/downloadpagestrings.h"
#include "platform/fakemediaplayer.h"
#include "platform/notifier.h"
#include "platform/videoplayer.h"
#include "platform/paths.h"
#include "storage/storageservice.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "videosite/errors.h"
#include "webview/cookiejar.h"
#include "support/logcapture.h"
#include "support/scriptedhttpserver.h"
#include "platform/httpclient.h"
#include <QBuffer>
#include <QImage>

#include <QRegularExpression>

#include "runservices.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvane;
using quickdl::QuickDownloadNames;
using quickdl::QuickDownloadNotices;
using quickdl::QuickDownloadPageState;
using Dialog = quickdl::QuickDownloadDialogs::Kind;

namespace {

// Opens when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// One scripted answer of a fake: a map, nothing, an error text or a sign-in demand.
struct Answer {
    std::optional<QVariantMap> map;
    std::optional<QString> error;
    std::optional<QString> login;
    static Answer of(QVariantMap m) { return {std::move(m), {}, {}}; }
    static Answer none() { return {}; }
    static Answer fail(QString text) { return {{}, std::move(text), {}}; }
    static Answer signIn(QString platform) { return {{}, {}, std::move(platform)}; }
};

QVariantMap take(std::deque<Answer> &answers)
{
    if (answers.empty())
        throw downloads::ExtractionError(QStringLiteral("no scripted answer"));
    Answer a = answers.front();
    answers.pop_front();
    if (a.login)
        throw downloads::LoginRequiredException(*a.login, std::nullopt);
    if (a.error)
        throw downloads::ExtractionError(*a.error);
    return a.map.value_or(QVariantMap{});
}

class FakeVideoSite : public quickdl::IVideoSiteSource {
public:
    std::optional<QVariantMap> preview;
    QVariantMap full;
    bool holdFull = false;
    Gate fullGate;
    int resets = 0;
    std::optional<QVariantMap> playlistPreview;
    QVariantList playlist;

    // What the full information fails with, when it does.
    std::exception_ptr fullFailure;
    int restarts = 0;

    QCoro::Task<QVariantMap> fetchVideoInfo(QString) override
    {
        if (fullFailure)
            std::rethrow_exception(fullFailure);
        if (holdFull)
            co_await qCoro(&fullGate, &Gate::opened);
        co_return full;
    }
    QCoro::Task<std::optional<QVariantMap>> fetchInstantPreview(QString) override { co_return preview; }
    QCoro::Task<std::optional<QVariantMap>> previewPlaylist(QString) override { co_return playlistPreview; }
    QCoro::Task<QVariantList> resolvePlaylist(QString) override { co_return playlist; }
    void reset() override { ++resets; }
    QCoro::Task<void> reinitialize() override
    {
        ++restarts;
        co_return;
    }
    int warmUps = 0;
    void warmUp() override { ++warmUps; }
    // Fresh preview streams, one per refresh; none left answers none.
    std::deque<QString> freshStreams;
    QStringList refreshedIds;
    QCoro::Task<std::optional<QString>> refreshPreviewUrl(QString videoId) override
    {
        refreshedIds.append(videoId);
        if (freshStreams.empty())
            co_return std::nullopt;
        const QString next = freshStreams.front();
        freshStreams.pop_front();
        co_return next;
    }
};

class FakeBackend : public quickdl::IExtractionBackend {
public:
    std::deque<Answer> answers;
    QList<QMap<QString, QString>> cookiesSent;
    QCoro::Task<QVariantMap> fetchVideoUrl(QString, QMap<QString, QString> cookies, platform::CancelToken) override
    {
        cookiesSent.append(cookies);
        co_return take(answers);
    }
    // The type every item's link is found to be; none: the declared type stands.
    std::optional<QString> detected;
    int detections = 0;
    QCoro::Task<std::optional<QString>> detectMediaType(QString) override
    {
        ++detections;
        std::optional<QString> type = detected;
        co_return type;
    }
};

class FakeExtractor : public quickdl::IPageExtractor {
public:
    std::deque<Answer> answers;
    int calls = 0;
    bool disposed = false;
    QCoro::Task<std::optional<QVariantMap>> fetchVideoUrl(QString) override
    {
        ++calls;
        if (answers.empty())
            co_return std::nullopt;
        Answer a = answers.front();
        answers.pop_front();
        co_return a.map;
    }
    void dispose() override { disposed = true; }
};

class FakeBrowser : public quickdl::IBrowserOpener {
public:
    QList<quickdl::BrowserPageRequest> opened;
    std::optional<QString> header;
    QCoro::Task<std::optional<QString>> openBrowserPage(quickdl::BrowserPageRequest request) override
    {
        opened.append(request);
        co_return header;
    }
};

class FakeReporter : public downloads::IFailureReporter {
public:
    struct Report {
        QString error;
        QVariantMap meta;
        QString platform;
        QString url;
    };
    QList<Report> reports;
    void report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url) override
    {
        reports.append({error, meta, platform, url});
    }
};

QVariantMap format(const QString &url, int height)
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("height"), height}};
}

} // namespace

// The analysis of a link on the quick-download screen, over fakes of the video-site service, the
// extraction backend, the screen's extractor and the browser page whose answers the test scripts,
// on virtual time, with the sign-in cookies in a fake secure store.
class QuickDownloadPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void screensMakeAPageForAViewWithTheirServices();

    void videoSiteShowsPreviewThenFullInformation();
    void playlistCountsInTheAppLanguage_data();
    void playlistCountsInTheAppLanguage();
    void backendRouteFailingThreeTimesReportsOnceAndAsksForMaintenance();
    void inAppRouteFailingTwiceOpensTheBrowser();
    void loginRequired_data();
    void loginRequired();
    void signInPageHandsBackSessionOrNone();
    void sessionSitesGoToTheBrowserFirst();
    void editingTheLinkDuringTheRetryWaitEndsSilently();
    void autoStart_data();
    void autoStart();
    void torrentHandOff_data();
    void torrentHandOff();
    void intake_data();
    void intake();
    void multiItemResultSelectsEveryItemWithoutPreview();
    void eachChangeTellsOnlyItsReaders_data();
    void eachChangeTellsOnlyItsReaders();
    void twoViewsAndAReaderThatClears();
    void aThousandCorrectedItemsAreOneChange();
    void historyKeepsNewestFirstWithoutRepeats();
    void notificationsAreThrottledAndShortened();
    void bannerKeepsItsOwnDuration();
    void friendlyErrors_data();
    void friendlyErrors();
    void keptFailuresFollowTheLanguage_data();
    void keptFailuresFollowTheLanguage();
    void clientFailuresGoByTheirCode_data();
    void clientFailuresGoByTheirCode();
    void aBrokenWayToTheSiteStartsItAgain_data();
    void aBrokenWayToTheSiteStartsItAgain();
    void frameGeometry_data();
    void frameGeometry();
    void previewRefreshesTwiceThenToastsOnce();
    void previewShowsItsFirstFramePaused();
    void previewLoopsAtItsEnd();
    void previewLogLineCarriesNoSecrets();
    void clipboardShakesWithoutPasting();
    void pasteAnalysesAfterTheDebounceAndClearingStopsIt();
    void historySectionAndItsActions();
    void historyToastsSpeakTheInterfaceLanguage();
    void previewPictureComesThroughTheProvider();
    void previewPictureStopsWithItsOwner_data();
    void previewPictureStopsWithItsOwner();
    void linkPreview_data();
    void linkPreview();
    void ownersAreReadFromQml_data();
    void ownersAreReadFromQml();

private:
    std::unique_ptr<QuickDownloadPageState> makeState(quickdl::QuickDownloadPage page = {});
    void storeCookies(const QMap<QString, QString> &cookies);
    // Runs the analysis of the link and lets virtual time pass until nothing is pending.
    void analyse(QuickDownloadPageState &state, const QString &link);
    void drain();

    // What a started run uses, for the whole suite (a run may outlive its test's screen).
    std::unique_ptr<RunServices> m_run;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClipboard> m_clipboard;
    std::unique_ptr<platform::FakeLauncher> m_launcher;
    std::unique_ptr<FakeVideoSite> m_sitePtr;
    std::unique_ptr<FakeBackend> m_backendPtr;
    std::shared_ptr<FakeExtractor> m_extractor;
    std::unique_ptr<FakeBrowser> m_browserPtr;
    std::unique_ptr<FakeReporter> m_reporterPtr;
    int m_floatingOn = 0;
    // The preview players' engines and the saved links.
    std::shared_ptr<platform::FakeMediaPlayer::Script> m_playerScript;
    QList<QPointer<platform::VideoPlayer>> m_players;
    QStringList m_storedLinks;
    bool m_storeFails = false;
};

void QuickDownloadPageStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_run = std::make_unique<RunServices>();
}

void QuickDownloadPageStateTest::cleanupTestCase()
{
    m_run.reset();
}

void QuickDownloadPageStateTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_clipboard = std::make_unique<platform::FakeClipboard>();
    m_launcher = std::make_unique<platform::FakeLauncher>();
    m_sitePtr = std::make_unique<FakeVideoSite>();
    m_backendPtr = std::make_unique<FakeBackend>();
    m_extractor = std::make_shared<FakeExtractor>();
    m_browserPtr = std::make_unique<FakeBrowser>();
    m_reporterPtr = std::make_unique<FakeReporter>();
    m_floatingOn = 0;
    m_playerScript = std::make_shared<platform::FakeMediaPlayer::Script>();
    m_players.clear();
    m_storedLinks.clear();
    m_storeFails = false;
}

void QuickDownloadPageStateTest::cleanup()
{
    platform::PrefsStore::setInstance(nullptr);
    m_clock.reset();
}

std::unique_ptr<QuickDownloadPageState> QuickDownloadPageStateTest::makeState(quickdl::QuickDownloadPage page)
{
    QuickDownloadPageState::Services services{
        .videoSite = m_sitePtr.get(),
        .backend = m_backendPtr.get(),
        .browser = m_browserPtr.get(),
        .reporter = m_reporterPtr.get(),
        .makeExtractor = [this] { return m_extractor; },
        .enableFloatingButton = [this] { ++m_floatingOn; },
        .storage = m_run->storage,
        .notifier = m_run->notifier,
        .launcher = *m_launcher,
        .http = m_run->http,
        .clipboard = *m_clipboard,
        .secrets = *m_secrets,
    };
    services.storeLink = [this](QString url, QString title) -> QCoro::Task<bool> {
        if (m_storeFails)
            co_return false;
        m_storedLinks.append(url + u'|' + title);
        co_return true;
    };
    services.makePlayer = platform::FakeMediaPlayer::videoFactory(m_playerScript, &m_players);
    m_run->fill(services);
    auto state = std::make_unique<QuickDownloadPageState>(services, page);
    state->initState();
    return state;
}

void QuickDownloadPageStateTest::storeCookies(const QMap<QString, QString> &cookies)
{
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        QVERIFY(QCoro::waitFor(webview::CookieJar::saveForDomain(it.key(), it.value(), *m_secrets)).ok());
}

void QuickDownloadPageStateTest::drain()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        const qint64 next = m_clock->msToNextTimer();
        if (next < 0)
            return;
        m_clock->advance(next);
    }
}

void QuickDownloadPageStateTest::analyse(QuickDownloadPageState &state, const QString &link)
{
    state.field()->setText(link);
    state.analysis()->process();
    drain();
}

// The screens the route hands a view make its state with their services, as the view's child; a
// state asked for without a view (nothing would ever let it go) is refused.
void QuickDownloadPageStateTest::screensMakeAPageForAViewWithTheirServices()
{
    const quickdl::QuickDownloadScreens screens(QuickDownloadPageState::Services{.videoSite = m_sitePtr.get(), .storage = m_run->storage, .notifier = m_run->notifier, .launcher = *m_launcher, .http = m_run->http, .clipboard = *m_clipboard, .secrets = *m_secrets});
    QVERIFY(!screens.makePage(nullptr));
    QCOMPARE(m_sitePtr->warmUps, 0);
    auto view = std::make_unique<QObject>();
    QPointer<QuickDownloadPageState> page = screens.makePage(view.get());
    QVERIFY(page);
    QCOMPARE(page->parent(), view.get());
    QCOMPARE(QQmlEngine::objectOwnership(page), QQmlEngine::CppOwnership);
    QCOMPARE(m_sitePtr->warmUps, 1);
    view.reset();
    QVERIFY(!page);
}

// A playlist's found count and its stand-in title take each language's plural forms.
void QuickDownloadPageStateTest::playlistCountsInTheAppLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("videos");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("title");
    QTest::addRow("en 1") << u"en"_s << 1 << u"1 video found"_s << u"Playlist (1 video)"_s;
    QTest::addRow("en 3") << u"en"_s << 3 << u"3 videos found"_s << u"Playlist (3 videos)"_s;
    QTest::addRow("de 1") << u"de"_s << 1 << u"1 Video gefunden"_s << u"Playlist (1 Video)"_s;
    QTest::addRow("de 2") << u"de"_s << 2 << u"2 Videos gefunden"_s << u"Playlist (2 Videos)"_s;
    // Arabic texts open with a right-to-left mark: the count's block comes first.
    const QString rtl(QChar(0x200F));
    QTest::addRow("ar 2") << u"ar"_s << 2 << rtl + u"تم العثور على فيديوين"_s << rtl + u"قائمة تشغيل (فيديوان)"_s;
    QTest::addRow("ar 5") << u"ar"_s << 5 << rtl + u"تم العثور على 5 فيديوهات"_s << rtl + u"قائمة تشغيل (5 فيديوهات)"_s;
    QTest::addRow("pl 2") << u"pl"_s << 2 << u"Znaleziono 2 filmy"_s << u"Playlista (2 filmy)"_s;
    QTest::addRow("pl 5") << u"pl"_s << 5 << u"Znaleziono 5 filmów"_s << u"Playlista (5 filmów)"_s;
}

void QuickDownloadPageStateTest::playlistCountsInTheAppLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, videos);
    QFETCH(QString, found);
    QFETCH(QString, title);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    // The playlist names no title; a video's own title holding a count's placeholder stays as it is.
    m_sitePtr->playlistPreview = QVariantMap{{u"author"_s, u"Someone"_s}};
    m_sitePtr->playlist.clear();
    for (int i = 0; i < videos; ++i)
        m_sitePtr->playlist.append(QVariantMap{{u"url"_s, u"https://www.youtube.com/watch?v=abcdefghij%1"_s.arg(i)},
                                               {u"title"_s, u"{n} videos %1"_s}});
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    analyse(*state, u"https://www.youtube.com/playlist?list=PL123"_s);
    drain();
    QVERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.last().at(0).toString(), found);
    QCOMPARE(state->choice()->videoInfo().value(u"title"_s).toString(), title);
}

void QuickDownloadPageStateTest::videoSiteShowsPreviewThenFullInformation()
{
    QCOMPARE(m_sitePtr->warmUps, 0);
    auto state = makeState();
    // The screen opening is what lets the site warm up for the first link.
    QCOMPARE(m_sitePtr->warmUps, 1);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    m_sitePtr->preview = QVariantMap{{QStringLiteral("videoId"), QStringLiteral("abcdefghijk")}, {QStringLiteral("title"), QStringLiteral("Quick")}};
    m_sitePtr->holdFull = true;
    m_sitePtr->full = {{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/preview.mp4")},
                       {QStringLiteral("title"), QStringLiteral("Full title")},
                       {QStringLiteral("allFormats"),
                        QVariantList{QVariantMap{{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/360.mp4")},
                                                 {QStringLiteral("quality"), QStringLiteral("360p")},
                                                 {QStringLiteral("qualityNum"), 360},
                                                 {QStringLiteral("streamType"), QStringLiteral("muxed")}},
                                     QVariantMap{{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/1080.mp4")},
                                                 {QStringLiteral("quality"), QStringLiteral("1080p")},
                                                 {QStringLiteral("qualityNum"), 1080},
                                                 {QStringLiteral("streamType"), QStringLiteral("videoOnly")}}}}};
    const QString link = QStringLiteral("https://www.youtube.com/shorts/abcdefghijk");
    analyse(*state, link);

    QVERIFY(state->analysis()->isFetching());
    QCOMPARE(state->choice()->videoInfo().value(QStringLiteral("title")).toString(), QStringLiteral("Quick"));
    QCOMPARE(state->choice()->videoInfo().value(QStringLiteral("isPreviewOnly")).toBool(), true);
    QCOMPARE(state->choice()->videoInfo().value(QStringLiteral("isShort")).toBool(), true);
    QCOMPARE(state->choice()->videoInfo().value(QStringLiteral("sourceUrl")).toString(), link);

    emit m_sitePtr->fullGate.opened();
    drain();
    QVERIFY(!state->analysis()->isFetching());
    QCOMPARE(state->choice()->videoInfo().value(QStringLiteral("title")).toString(), QStringLiteral("Full title"));
    QVERIFY(!state->choice()->videoInfo().contains(QStringLiteral("isPreviewOnly")));
    QCOMPARE(state->choice()->qualityOptions().size(), 2);
    QCOMPARE(state->choice()->selectedQuality(), QStringLiteral("360p"));
    QCOMPARE(state->choice()->resolvedUrl(), QStringLiteral("https://127.0.0.1/360.mp4"));
    QVERIFY(state->choice()->needsQualityChoice());
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Video found! Ready for download"));
    QCOMPARE(state->history()->urls(), QStringList{link});
}

void QuickDownloadPageStateTest::backendRouteFailingThreeTimesReportsOnceAndAsksForMaintenance()
{
    storeCookies({{QStringLiteral("instagram"), QStringLiteral("sessionid=ig")}, {QStringLiteral("tiktok"), QStringLiteral("sid=tt")}});
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    for (int i = 0; i < 3; ++i)
        m_backendPtr->answers.push_back(Answer::fail(QStringLiteral("HTTP 502 from https://api.example/x?token=secret")));
    const QString link = QStringLiteral("https://www.pinterest.com/pin/12345/?invite=private");
    analyse(*state, link);

    QCOMPARE(m_backendPtr->cookiesSent.size(), 3);
    // The stored sessions belong to other sites: none goes with this link.
    QVERIFY(m_backendPtr->cookiesSent.first().isEmpty());
    QCOMPARE(m_reporterPtr->reports.size(), 1);
    const auto &report = m_reporterPtr->reports.first();
    QCOMPARE(report.platform, QStringLiteral("pinterest"));
    QCOMPARE(report.url, QStringLiteral("https://www.pinterest.com/pin/12345/"));
    QVERIFY(!report.error.contains(u"secret"));
    QCOMPARE(report.meta.value(QStringLiteral("maintenanceUi")).toBool(), true);
    QCOMPARE(maintenance.size(), 1);
    QCOMPARE(maintenance.first().at(0).toString(), link);
    QVERIFY(!state->analysis()->isFetching());
    QVERIFY(m_browserPtr->opened.isEmpty());
    QStringList texts;
    for (const auto &t : toasts)
        texts << t.at(0).toString();
    QVERIFY2(texts.contains(u"Attempt 2 of 3 — still trying…") && texts.contains(u"Attempt 3 of 3 — still trying…"),
             qPrintable(texts.join(u" | ")));
    QCOMPARE(m_floatingOn, 1);
}

void QuickDownloadPageStateTest::inAppRouteFailingTwiceOpensTheBrowser()
{
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    m_backendPtr->answers.push_back(Answer::fail(QStringLiteral("backend down")));
    m_backendPtr->answers.push_back(Answer::fail(QStringLiteral("backend down")));
    const QString link = QStringLiteral("https://vimeo.com/123456");
    analyse(*state, link);

    QCOMPARE(m_extractor->calls, 2);
    QCOMPARE(m_backendPtr->cookiesSent.size(), 2);
    // Vimeo keeps no session here: no cookies at all.
    QVERIFY(m_backendPtr->cookiesSent.first().isEmpty());
    QVERIFY(m_reporterPtr->reports.isEmpty());
    QCOMPARE(m_browserPtr->opened.size(), 1);
    QCOMPARE(m_browserPtr->opened.first().initialUrl, link);
    QCOMPARE(m_browserPtr->opened.first().failedLinks, QStringList{link});
    QVERIFY(m_browserPtr->opened.first().signInCaptureDomain.isEmpty());
    QVERIFY(!state->analysis()->isFetching());
    QStringList texts;
    for (const auto &t : toasts)
        texts << t.at(0).toString();
    QVERIFY(texts.contains(u"Attempt 2 of 3 — still trying…"));
    QVERIFY(!texts.contains(u"Attempt 3 of 3 — still trying…"));
    QVERIFY(texts.contains(u"Opening in browser for the best experience"));
}

void QuickDownloadPageStateTest::loginRequired_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("shownName");

    // The backend names the site whose session it needs; the link itself has no session site.
    QTest::addRow("instagram with a stored session")
        << u"https://www.pinterest.com/pin/1/"_s << u"sessionid=1"_s << u"Instagram"_s << int(Dialog::SessionExpired) << u"Instagram"_s;
    QTest::addRow("instagram with a blank session")
        << u"https://www.pinterest.com/pin/1/"_s << u"   "_s << u"instagram"_s << int(Dialog::SignInRequired) << u"Instagram"_s;
    QTest::addRow("instagram without a session")
        << u"https://www.pinterest.com/pin/1/"_s << u""_s << u"instagram"_s << int(Dialog::SignInRequired) << u"Instagram"_s;
    QTest::addRow("the video site cannot sign in here")
        << u"https://www.pinterest.com/pin/1/"_s << u""_s << u"youtube"_s << int(Dialog::UnsupportedSignIn) << u"YouTube"_s;
    QTest::addRow("an unsupported site") << u"https://vimeo.com/42"_s << u""_s << u"unknown"_s << int(Dialog::UnsupportedSignIn)
                                         << u"this site"_s;
}

void QuickDownloadPageStateTest::loginRequired()
{
    QFETCH(QString, link);
    QFETCH(QString, stored);
    QFETCH(QString, platform);
    QFETCH(int, dialog);
    QFETCH(QString, shownName);
    if (!stored.isEmpty())
        storeCookies({{QStringLiteral("instagram"), stored}});
    auto state = makeState();
    m_backendPtr->answers.push_back(Answer::signIn(platform));
    analyse(*state, link);
    QCOMPARE(int(state->dialogs()->kind()), dialog);
    QCOMPARE(state->dialogs()->platformName(), shownName);
    QVERIFY(state->dialogs()->body().contains(shownName));
    // The steps it gives are for a mouse.
    const QRegularExpression touch(u"\\btap\\b"_s, QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!state->dialogs()->body().contains(touch), qPrintable(state->dialogs()->body()));
    QVERIFY(!state->analysis()->isFetching());
    QCOMPARE(m_backendPtr->cookiesSent.size(), 1);
    QVERIFY(m_browserPtr->opened.isEmpty());
}

void QuickDownloadPageStateTest::sessionSitesGoToTheBrowserFirst()
{
    // Instagram, Facebook, TikTok and X pages are read by the browser's own media detection.
    auto state = makeState();
    analyse(*state, QStringLiteral("https://www.instagram.com/p/Cabc/"));
    QVERIFY(m_backendPtr->cookiesSent.isEmpty());
    QCOMPARE(m_browserPtr->opened.size(), 1);
    QVERIFY(!state->choice()->hasResult());
}

void QuickDownloadPageStateTest::signInPageHandsBackSessionOrNone()
{
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    const QString link = QStringLiteral("https://www.pinterest.com/pin/1/");
    m_backendPtr->answers.push_back(Answer::signIn(QStringLiteral("instagram")));
    analyse(*state, link);
    QCOMPARE(state->dialogs()->kind(), Dialog::SignInRequired);

    m_browserPtr->header = QStringLiteral("sessionid=new");
    state->dialogs()->signIn();
    drain();
    QCOMPARE(state->dialogs()->kind(), Dialog::None);
    QCOMPARE(m_browserPtr->opened.size(), 2);
    QCOMPARE(m_browserPtr->opened.at(0).signInCaptureDomain, QStringLiteral("instagram"));
    QCOMPARE(m_browserPtr->opened.at(0).initialUrl, webview::CookieJar::loginUrlForDomain(QStringLiteral("instagram")));
    // The retry opens the post itself, handed over so the browser downloads it there.
    QCOMPARE(m_browserPtr->opened.at(1).initialUrl, link);
    QCOMPARE(m_browserPtr->opened.at(1).failedLinks, QStringList{link});
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Signed in — retrying download…"));

    m_backendPtr->answers.push_back(Answer::signIn(QStringLiteral("instagram")));
    analyse(*state, link);
    m_browserPtr->header.reset();
    state->dialogs()->signIn();
    drain();
    QCOMPARE(m_browserPtr->opened.size(), 3);
    QCOMPARE(toasts.last().at(0).toString(),
             QStringLiteral("No session detected. Make sure you finished signing in, then try again."));
    QCOMPARE(toasts.last().at(1).toBool(), false);
}

void QuickDownloadPageStateTest::editingTheLinkDuringTheRetryWaitEndsSilently()
{
    auto state = makeState();
    m_backendPtr->answers.push_back(Answer::fail(QStringLiteral("try again")));
    m_backendPtr->answers.push_back(Answer::of({{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/v.mp4")}}));
    state->field()->setText(QStringLiteral("https://www.pinterest.com/pin/1/"));
    state->analysis()->process();
    QTRY_COMPARE(m_backendPtr->cookiesSent.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_clock->msToNextTimer(), 2000);
    m_clock->advance(1000);
    state->field()->setText(QStringLiteral("https://www.pinterest.com/pin/2/"));
    QSignalSpy changes(state.get(), &QuickDownloadPageState::changed);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy dialogs(state.get(), &QuickDownloadPageState::dialogChanged);
    drain();
    QCOMPARE(m_backendPtr->cookiesSent.size(), 1);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(dialogs.size(), 0);
    QVERIFY(state->analysis()->isFetching());
    QVERIFY(!state->choice()->hasResult());
    QVERIFY(m_browserPtr->opened.isEmpty());
}

void QuickDownloadPageStateTest::autoStart_data()
{
    QTest::addColumn<int>("formats");
    QTest::addColumn<bool>("autoStartAfterSearch");
    QTest::addColumn<int>("starts");

    QTest::addRow("one format, opened to start") << 1 << true << 1;
    QTest::addRow("two formats, opened to start") << 2 << true << 0;
    QTest::addRow("one format, opened plainly") << 1 << false << 0;
}

void QuickDownloadPageStateTest::autoStart()
{
    QFETCH(int, formats);
    QFETCH(bool, autoStartAfterSearch);
    QFETCH(int, starts);
    auto state = makeState({.url = {}, .startInAudioMode = false, .autoStartAfterSearch = autoStartAfterSearch});
    QSignalSpy started(state.get(), &QuickDownloadPageState::downloadStarted);
    QVariantList list;
    for (int i = 0; i < formats; ++i)
        list << format(QStringLiteral("https://127.0.0.1/%1.mp4").arg(i), 360 * (i + 1));
    m_extractor->answers.push_back(Answer::of({{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/0.mp4")},
                                               {QStringLiteral("formats"), list}}));
    analyse(*state, QStringLiteral("https://vimeo.com/123456"));
    QVERIFY(!state->analysis()->isFetching());
    QCOMPARE(state->choice()->qualityOptions().size(), formats);
    QCOMPARE(state->choice()->needsQualityChoice(), formats > 1);
    QCOMPARE(started.size(), starts);
    // A second call within the same analysis starts nothing more.
    state->choice()->maybeAutoStartDownloadAfterSearch();
    QCOMPARE(started.size(), starts);
    // The started run fails against the closed port and ends.
    QVERIFY(QTest::qWaitFor([&] {
        if (const qint64 next = m_clock->msToNextTimer(); next >= 0)
            m_clock->advance(next);
        return !state->runs()->isDownloading();
    },
                            10000));
}

void QuickDownloadPageStateTest::torrentHandOff_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("launched");

    QTest::addRow("magnet") << u"magnet:?xt=urn:btih:abcdef"_s << true;
    QTest::addRow("web torrent file") << u"https://t.example.org/a.torrent?x=1"_s << true;
    QTest::addRow("local torrent file") << u"file:///etc/a.torrent"_s << false;
    QTest::addRow("another program's scheme") << u"smb://host/share/a.torrent"_s << false;
}

void QuickDownloadPageStateTest::torrentHandOff()
{
    QFETCH(QString, link);
    QFETCH(bool, launched);
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    analyse(*state, link);
    QCOMPARE(state->dialogs()->kind(), Dialog::Torrent);
    QCOMPARE(state->dialogs()->title(), QStringLiteral("Torrent link"));
    QVERIFY(!state->analysis()->isFetching());
    state->dialogs()->openTorrentApp();
    QCOMPARE(state->dialogs()->kind(), Dialog::None);
    QCOMPARE(m_launcher->launched.size(), launched ? 1 : 0);
    if (!launched)
        QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("No torrent app found on this device"));

    analyse(*state, link);
    state->dialogs()->copyTorrentLink();
    QCOMPARE(m_clipboard->text(), link);
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Link copied"));
    QCOMPARE(toasts.last().at(1).toBool(), true);
}

void QuickDownloadPageStateTest::intake_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");   // the link field afterwards
    QTest::addColumn<QString>("toast");   // the first toast
    QTest::addColumn<QString>("browser"); // the address opened, if any

    QTest::addRow("empty") << u"   "_s << u"   "_s << u"Please enter a valid URL"_s << u""_s;
    QTest::addRow("words become a search") << u"funny cats"_s << u"funny cats"_s << u"Opening in browser…"_s
                                           << u"https://www.google.com/search?q=funny%20cats"_s;
    QTest::addRow("home page") << u"https://www.tiktok.com/"_s << u"https://www.tiktok.com/"_s << u"Opening in browser…"_s
                               << u"https://www.tiktok.com/"_s;
    QTest::addRow("restricted") << u"https://music.apple.com/us/album/1"_s << u"https://music.apple.com/us/album/1"_s
                                << u"This platform is not supported for direct downloads."_s << u""_s;
    QTest::addRow("video-site channel") << u"https://www.youtube.com/@someone"_s << u"https://www.youtube.com/@someone"_s
                                        << u"Opening in browser…"_s << u"https://www.youtube.com/@someone"_s;
    QTest::addRow("trailing punctuation is cleaned") << u"https://www.tiktok.com/)."_s << u"https://www.tiktok.com/"_s
                                                     << u"Opening in browser…"_s << u"https://www.tiktok.com/"_s;
}

void QuickDownloadPageStateTest::intake()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, toast);
    QFETCH(QString, browser);
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    analyse(*state, text);
    QCOMPARE(state->field()->text(), field);
    QVERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.first().at(0).toString(), toast);
    if (browser.isEmpty()) {
        QVERIFY(m_browserPtr->opened.isEmpty());
    } else {
        QCOMPARE(m_browserPtr->opened.size(), 1);
        QCOMPARE(m_browserPtr->opened.first().initialUrl, browser);
    }
    QVERIFY(!state->analysis()->isFetching());
}

void QuickDownloadPageStateTest::multiItemResultSelectsEveryItemWithoutPreview()
{
    auto state = makeState();
    QVariantList items{QVariantMap{{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/a.jpg")}, {QStringLiteral("type"), QStringLiteral("image")}},
                       QVariantMap{{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/b.mp4")}, {QStringLiteral("type"), QStringLiteral("video")}},
                       QVariantMap{{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/c.mp4")}}};
    m_backendPtr->answers.push_back(Answer::of({{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/a.jpg")},
                                                {QStringLiteral("mediaItems"), items}}));
    analyse(*state, QStringLiteral("https://www.pinterest.com/pin/3/"));
    QVERIFY(state->choice()->isMultiItem());
    QCOMPARE(state->choice()->selectedItemList(), (QVariantList{0, 1, 2}));
    QCOMPARE(state->choice()->resolvedUrl(), QStringLiteral("https://127.0.0.1/a.jpg"));
    QVERIFY(!state->choice()->needsQualityChoice());
    QCOMPARE(state->choice()->downloadButtonLabel(), QStringLiteral("Download 3 items"));
    state->choice()->selectAudioMode();
    QCOMPARE(state->choice()->downloadButtonLabel(), QStringLiteral("Extract Audio (2 videos)"));
}

void QuickDownloadPageStateTest::eachChangeTellsOnlyItsReaders_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("told");

    const QStringList selection{u"selectedItems"_s, u"downloadButtonLabel"_s};
    QTest::addRow("a tile tap") << u"toggle"_s << 1 << selection;
    QTest::addRow("a thousand tile taps") << u"toggle"_s << 1000 << selection;
    QTest::addRow("none selected") << u"selectNone"_s << 1 << selection;
    QTest::addRow("all selected again") << u"selectAll"_s << 1 << QStringList{};
    QTest::addRow("a tap past the last tile") << u"toggleOutside"_s << 1 << QStringList{};
    QTest::addRow("audio mode") << u"audio"_s << 1 << QStringList{u"isAudioMode"_s, u"downloadButtonLabel"_s};
    QTest::addRow("the link edited") << u"edit"_s << 1 << QStringList{};
    QTest::addRow("the history opened") << u"history"_s << 1 << QStringList{};
}

// The view reads the result's fields one by one: a change of one field tells that field's readers
// once (a change a thousand times, a thousand times), and neither the other fields' readers nor the
// readers of another owner's state; what the others' readers are told of is only what they read.
void QuickDownloadPageStateTest::eachChangeTellsOnlyItsReaders()
{
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(QStringList, told);
    auto state = makeState();
    const QVariantList items{QVariantMap{{u"url"_s, u"https://127.0.0.1/a.jpg"_s}, {u"type"_s, u"image"_s}},
                             QVariantMap{{u"url"_s, u"https://127.0.0.1/b.mp4"_s}, {u"type"_s, u"video"_s}}};
    m_backendPtr->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1/a.jpg"_s}, {u"mediaItems"_s, items}}));
    analyse(*state, u"https://www.pinterest.com/pin/3/"_s);
    QVERIFY(state->choice()->isMultiItem());
    QVERIFY(!state->preview()->player());

    QObject *choice = state->choice();
    const QMetaObject *meta = choice->metaObject();
    std::map<QString, std::unique_ptr<QSignalSpy>> readers;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        QVERIFY2(property.hasNotifySignal(), property.name());
        readers[QString::fromLatin1(property.name())] = std::make_unique<QSignalSpy>(choice, property.notifySignal());
    }
    QCOMPARE(readers.size(), std::size_t(13));
    QSignalSpy fieldReaders(state->field(), &quickdl::QuickLinkField::changed);
    QSignalSpy historyReaders(state->history(), &quickdl::QuickDownloadHistory::changed);
    QSignalSpy runReaders(state->runs(), &quickdl::QuickDownloadRuns::changed);

    const std::map<QString, std::function<void()>> actions{
        {u"toggle"_s, [&] { state->choice()->toggleItem(1); }},
        {u"selectNone"_s, [&] { state->choice()->selectAllItems(false); }},
        {u"selectAll"_s, [&] { state->choice()->selectAllItems(true); }},
        {u"toggleOutside"_s, [&] { state->choice()->toggleItem(int(items.size())); }},
        {u"audio"_s, [&] { state->choice()->selectAudioMode(); }},
        {u"edit"_s, [&] { state->field()->setText(u"https://www.pinterest.com/pin/4/"_s); }},
        {u"history"_s, [&] { state->history()->setExpanded(true); }},
    };
    for (int i = 0; i < times; ++i)
        actions.at(action)();
    for (const auto &[name, spy] : readers)
        QVERIFY2(spy->size() == (told.contains(name) ? times : 0),
                 qPrintable(u"%1 told %2 times"_s.arg(name).arg(spy->size())));
    QCOMPARE(fieldReaders.size(), action == u"edit" ? 1 : 0);
    QCOMPARE(historyReaders.size(), action == u"history" ? 1 : 0);
    QCOMPARE(runReaders.size(), 0);
}

// Two views over one screen (two engines): each binding is told when the field it reads changes,
// in both views, and not when another field does. A reader that clears the screen while it is
// told of a change leaves the result cleared, and the views read the cleared result.
void QuickDownloadPageStateTest::twoViewsAndAReaderThatClears()
{
    auto state = makeState();
    const QVariantList items{QVariantMap{{u"url"_s, u"https://127.0.0.1/a.mp4"_s}}, QVariantMap{{u"url"_s, u"https://127.0.0.1/b.mp4"_s}}};
    m_backendPtr->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1/a.mp4"_s}, {u"mediaItems"_s, items}}));
    analyse(*state, u"https://www.pinterest.com/pin/3/"_s);
    QVERIFY(state->choice()->isMultiItem());
    QQmlEngine first;
    QQmlEngine second;
    std::vector<std::unique_ptr<QQmlExpression>> bindings;
    std::vector<std::unique_ptr<QSignalSpy>> told;
    for (QQmlEngine *engine : {&first, &second}) {
        engine->rootContext()->setContextProperty(u"quick"_s, state.get());
        for (const QString &text : {u"quick.choice.isAudioMode"_s, u"quick.choice.selectedItems.length"_s,
                                    u"quick.choice.hasResult"_s}) {
            bindings.push_back(std::make_unique<QQmlExpression>(engine->rootContext(), nullptr, text));
            bindings.back()->setNotifyOnValueChanged(true);
            bindings.back()->evaluate();
            QVERIFY2(!bindings.back()->hasError(), qPrintable(bindings.back()->error().toString()));
            told.push_back(std::make_unique<QSignalSpy>(bindings.back().get(), &QQmlExpression::valueChanged));
        }
    }
    const auto counts = [&] {
        QList<int> out;
        for (const auto &spy : told)
            out << int(spy->size());
        return out;
    };
    state->choice()->toggleItem(1);
    QCOMPARE(counts(), (QList<int>{0, 1, 0, 0, 1, 0}));
    state->choice()->selectAudioMode();
    QCOMPARE(counts(), (QList<int>{1, 1, 0, 1, 1, 0}));

    bool cleared = false;
    connect(state->choice(), &quickdl::QuickDownloadChoice::selectedItemsChanged, this, [&] {
        if (!std::exchange(cleared, true))
            state->clearTextField();
    });
    state->choice()->toggleItem(1);
    QVERIFY(cleared);
    QVERIFY(!state->choice()->hasResult());
    QVERIFY(!state->choice()->isMultiItem());
    QVERIFY(state->choice()->mediaItems().isEmpty());
    QCOMPARE(state->choice()->selectedItemList(), (QVariantList{0}));
    for (const auto &binding : bindings)
        binding->evaluate();
    QCOMPARE(bindings.at(2)->evaluate(), QVariant(false));
    QCOMPARE(bindings.at(4)->evaluate(), QVariant(1));
    QVERIFY(told.at(2)->size() >= 1 && told.at(5)->size() >= 1);
}

// A post of a thousand items whose declared types are all wrong: each is asked of the backend, and
// the corrected carousel reaches the view in one change of the items, none of the other fields.
void QuickDownloadPageStateTest::aThousandCorrectedItemsAreOneChange()
{
    auto state = makeState();
    QVariantList items;
    for (int i = 0; i < 1000; ++i)
        items << QVariantMap{{u"url"_s, u"https://127.0.0.1/m/%1"_s.arg(i)}, {u"type"_s, u"image"_s}};
    m_backendPtr->detected = u"video"_s;
    m_backendPtr->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1/m/0"_s}, {u"mediaItems"_s, items}}));
    QSignalSpy itemsTold(state->choice(), &quickdl::QuickDownloadChoice::mediaItemsChanged);
    QSignalSpy modeTold(state->choice(), &quickdl::QuickDownloadChoice::isAudioModeChanged);
    QSignalSpy selectionTold(state->choice(), &quickdl::QuickDownloadChoice::selectedItemsChanged);
    QSignalSpy labelTold(state->choice(), &quickdl::QuickDownloadChoice::downloadButtonLabelChanged);
    analyse(*state, u"https://www.pinterest.com/pin/5/"_s);
    QCOMPARE(m_backendPtr->detections, 1000);
    QCOMPARE(state->choice()->mediaItems().size(), 1000);
    QCOMPARE(state->choice()->mediaItems().last().toMap().value(u"type"_s).toString(), u"video"_s);
    QCOMPARE(state->choice()->selectedItemList().size(), 1000);
    // The carousel shown, then corrected once; the selection made once; the mode never. The button's
    // words are read again once for each of the two changes, though each changes several fields.
    QCOMPARE(itemsTold.size(), 2);
    QCOMPARE(labelTold.size(), 2);
    QCOMPARE(selectionTold.size(), 1);
    QCOMPARE(modeTold.size(), 0);
}

void QuickDownloadPageStateTest::historyKeepsNewestFirstWithoutRepeats()
{
    QStringList old;
    for (int i = 0; i < 50; ++i)
        old << QStringLiteral("https://vimeo.com/%1").arg(i);
    m_prefs->setStringList(QuickDownloadPageState::historyKey, old);
    auto state = makeState();
    QCOMPARE(state->history()->urls().size(), 50);
    m_extractor->answers.push_back(Answer::of({{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/v.mp4")}}));
    analyse(*state, QStringLiteral("https://vimeo.com/7"));
    QCOMPARE(state->history()->urls(), old);
    m_extractor->answers.push_back(Answer::of({{QStringLiteral("url"), QStringLiteral("https://127.0.0.1/v.mp4")}}));
    analyse(*state, QStringLiteral("https://vimeo.com/new"));
    QCOMPARE(state->history()->urls().size(), 50);
    QCOMPARE(state->history()->urls().first(), QStringLiteral("https://vimeo.com/new"));
    QCOMPARE(state->history()->urls().last(), QStringLiteral("https://vimeo.com/48"));
    QCOMPARE(m_prefs->getStringList(QuickDownloadPageState::historyKey).value_or(QStringList{}), state->history()->urls());
    analyse(*state, QStringLiteral("http://127.0.0.1:9/clip.mp4"));
    QCOMPARE(state->history()->urls().first(), QStringLiteral("http://127.0.0.1:9/clip.mp4"));
}

void QuickDownloadPageStateTest::notificationsAreThrottledAndShortened()
{
    // The screen's notices go to the notifier its services hand it.
    platform::FakeNotifier &notifier = m_run->notifier;
    auto state = makeState();
    notifier.shown.clear();
    const QString key = QString(60, u'k');
    state->notices()->showProgress(key, false);
    QCOMPARE(notifier.shown.size(), 1);
    const int id = notifier.shown.first().id;
    QVERIFY(id >= QuickDownloadNotices::kFirstNotificationId);
    QCOMPARE(notifier.shown.first().title, QString(47, u'k') + u"…"_s);
    QStringList bodies;
    for (int i = 1; i <= 7; ++i) {
        const qsizetype before = notifier.shown.size();
        state->notices()->updateProgress(key, {}, i / 10.0, false);
        if (notifier.shown.size() > before)
            bodies << QString::number(i) + u':' + notifier.shown.last().body;
        m_clock->advance(500);
    }
    QCOMPARE(bodies, (QStringList{u"1:Downloading… 10%"_s, u"4:Downloading… 40%"_s, u"7:Downloading… 70%"_s}));
    // Too small a step never shows, however long after.
    m_clock->advance(5000);
    state->notices()->updateProgress(key, {}, 0.705, false);
    QCOMPARE(notifier.shown.last().body, u"Downloading… 70%"_s);
    state->notices()->updateProgress(key, {}, 1.0, false);
    QCOMPARE(notifier.shown.last().body, u"Downloading… 99%"_s);
    QCOMPARE(notifier.shown.last().id, id);
    state->notices()->showCompleted(key);
    QCOMPARE(notifier.shown.last().id, id);
    QCOMPARE(notifier.shown.last().body, u"Download complete ✓"_s);
    // A new download of the same key gets a notice of its own.
    state->notices()->showProgress(key, false);
    QVERIFY(notifier.shown.last().id != id);
    state->notices()->showError(key, u"Network error"_s);
    QCOMPARE(notifier.shown.last().title, QString(37, u'k') + u"… — Network error"_s);
    state->notices()->showProgress(u"other"_s, false);
    const int other = notifier.shown.last().id;
    state->notices()->cancelItem(u"other"_s);
    QVERIFY(!notifier.visible.contains(other));
}

void QuickDownloadPageStateTest::bannerKeepsItsOwnDuration()
{
    auto state = makeState();
    state->showLocalDownloadOverlay(0, u"a"_s, u"Download started"_s, u"success"_s);
    QVERIFY(state->notices()->bannerVisible());
    m_clock->advance(999);
    QVERIFY(state->notices()->bannerVisible());
    m_clock->advance(1);
    QVERIFY(!state->notices()->bannerVisible());
    state->showLocalDownloadOverlay(10, u"first"_s, u"h"_s, u"info"_s);
    m_clock->advance(4000);
    state->showLocalDownloadOverlay(2, u"second"_s, u"h"_s, u"error"_s);
    m_clock->advance(1500);
    // The first one's timer does not take the second one away.
    QVERIFY(state->notices()->bannerVisible());
    QCOMPARE(state->notices()->bannerMessage(), u"second"_s);
    m_clock->advance(500);
    QVERIFY(!state->notices()->bannerVisible());
    state->showLocalDownloadOverlay(10, u"long"_s, u"h"_s, u"info"_s);
    m_clock->advance(5000);
    QVERIFY(!state->notices()->bannerVisible());
}

void QuickDownloadPageStateTest::friendlyErrors_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");
    QTest::addRow("cancel") << u"en"_s << u"Cancelled"_s << u"Download cancelled"_s;
    QTest::addRow("storage beats network") << u"en"_s << u"storage network"_s << u"Not enough storage space. Free up space and try again."_s;
    QTest::addRow("forbidden") << u"en"_s << u"HTTP 403"_s << u"This file is not available for download."_s;
    QTest::addRow("already friendly stays") << u"en"_s << u"File not found. The link may have expired."_s
                                            << u"File not found. The link may have expired."_s;
    QTest::addRow("anything else") << u"en"_s << u"Reddit download failed"_s << u"Download failed. Please try again."_s;
    // What a failed link shows in the app's language, an older version's English text among them.
    QTest::addRow("404 in German") << u"de"_s << u"HTTP 404"_s << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s;
    QTest::addRow("cancel in German") << u"de"_s << u"Cancelled"_s << u"Download abgebrochen"_s;
    QTest::addRow("English of before in German") << u"de"_s << u"Network error. Check your internet connection."_s
                                                 << u"Netzwerkfehler. Prüfe deine Internetverbindung."_s;
    QTest::addRow("German stays German") << u"de"_s << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s
                                         << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s;
    QTest::addRow("empty file in Arabic") << u"ar"_s << u"file too small"_s << u"تعذّر تنزيل الملف. يُرجى المحاولة مرة أخرى."_s;
}

void QuickDownloadPageStateTest::friendlyErrors()
{
    QFETCH(QString, locale);
    QFETCH(QString, error);
    QFETCH(QString, text);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    QCOMPARE(QuickDownloadNames::friendlyError(error), text);
}

// A failure of the video site's client is kept by its code and shown in the catalog's words,
// whatever the client's detail says (in another language, nothing at all, or words that would
// have sorted it as something else).
void QuickDownloadPageStateTest::clientFailuresGoByTheirCode_data()
{
    using Code = platform::HttpError::Code;
    using Transport = platform::HttpError::Transport;
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("kept");
    QTest::addRow("time-out worded in German") << int(Code::IdleTimeout) << int(Transport::Other) << u"Zeitüberschreitung beim Lesen"_s
                                               << downloads::Failures::kTimedOut;
    QTest::addRow("host not found, no words") << int(Code::HostNotFound) << int(Transport::Other) << QString() << downloads::Failures::noNetwork();
    QTest::addRow("reset, worded as a 404") << int(Code::Network) << int(Transport::Reset) << u"HTTP 404 not found"_s
                                            << downloads::Failures::connectionReset();
    QTest::addRow("cancelled, worded as no space") << int(Code::Cancelled) << int(Transport::Other) << u"no space left"_s
                                                   << downloads::Failures::ofCatalog(u"quick_download"_s, u"toast_download_cancelled"_s);
}

void QuickDownloadPageStateTest::clientFailuresGoByTheirCode()
{
    QFETCH(int, code);
    QFETCH(int, transport);
    QFETCH(QString, detail);
    QFETCH(QString, kept);
    auto &source = i18n::AppLocaleSource::instance();
    const auto english = qScopeGuard([&] { source.setLocaleTag(u"en"_s); });
    source.setLocaleTag(u"de"_s);
    platform::HttpError http{platform::HttpError::Code(code), detail};
    http.transport = platform::HttpError::Transport(transport);
    const videosite::NetworkError error(http);
    QCOMPARE(QuickDownloadNames::failureCode(error), kept);
    const QString shown = QuickDownloadNames::friendlyError(error);
    QCOMPARE(shown, downloads::Failures::shownText(kept));
    QVERIFY(shown != downloads::Failures::shownText(downloads::Failures::kGeneric));
    if (!detail.isEmpty())
        QVERIFY2(!shown.contains(detail), qPrintable(shown));
}

// A resolution that failed because the way to the video site broke starts the site's service again
// before anything else is tried; which failure that is goes by its kind, not by its words.
void QuickDownloadPageStateTest::aBrokenWayToTheSiteStartsItAgain_data()
{
    using Reason = downloads::YouTubeUnavailableReason;
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<int>("restarts");
    QTest::addRow("unreachable, worded in German")
        << std::make_exception_ptr(downloads::YouTubeUnavailableException(Reason::network, u"Die Verbindung wurde getrennt"_s)) << 1;
    QTest::addRow("the client failed, no words")
        << std::make_exception_ptr(videosite::NetworkError(platform::HttpError{platform::HttpError::Code::IdleTimeout, QString()})) << 1;
    QTest::addRow("the client was closed") << std::make_exception_ptr(videosite::HttpClientClosedException()) << 1;
    QTest::addRow("unavailable, worded like a broken socket")
        << std::make_exception_ptr(downloads::YouTubeUnavailableException(Reason::unavailable, u"SocketException: Connection closed (HttpException)"_s))
        << 0;
}

void QuickDownloadPageStateTest::aBrokenWayToTheSiteStartsItAgain()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(int, restarts);
    auto state = makeState();
    m_sitePtr->fullFailure = failure;
    analyse(*state, u"https://www.youtube.com/watch?v=abcdefghijk"_s);
    QVERIFY(!state->analysis()->isFetching());
    QCOMPARE(m_sitePtr->restarts, restarts);
}

void QuickDownloadPageStateTest::keptFailuresFollowTheLanguage_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("privateVideo");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("arabic");
    QTest::addRow("cancel") << u"Cancelled"_s << false << u"Download abgebrochen"_s << u"تم إلغاء التنزيل"_s;
    QTest::addRow("not found") << u"HTTP 404"_s << false << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s
                               << u"لم يتم العثور على الملف. ربما انتهت صلاحية الرابط."_s;
    QTest::addRow("a German text handed back") << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s << false
                                               << u"Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."_s
                                               << u"لم يتم العثور على الملف. ربما انتهت صلاحية الرابط."_s;
    QTest::addRow("a private video") << u"private"_s << true << QString() << QString();
}

// A quick download that failed keeps what failed, not the words of the language it failed in: its
// row in the downloads list reads in the language of the moment.
void QuickDownloadPageStateTest::keptFailuresFollowTheLanguage()
{
    QFETCH(QString, error);
    QFETCH(bool, privateVideo);
    QFETCH(QString, german);
    QFETCH(QString, arabic);
    auto &source = i18n::AppLocaleSource::instance();
    const auto english = qScopeGuard([&] { source.setLocaleTag(u"en"_s); });
    const auto said = [](const QString &key) { return i18n::YoutubeStrings::get(key); };
    source.setLocaleTag(u"de"_s);
    if (privateVideo)
        german = said(u"err_yt_private"_s);
    const QString kept = privateVideo ? QuickDownloadNames::failureCode(downloads::YouTubeUnavailableException(
                             downloads::YouTubeUnavailableReason::privateVideo, error))
                                      : QuickDownloadNames::failureCode(error);
    QVERIFY2(kept != german, qPrintable(kept));
    downloads::DownloadTask task;
    task.status = downloads::DownloadStatus::Failed;
    task.errorMessage = kept;
    const auto shown = [&task] {
        return downloads::DownloadTask::staticMetaObject.property(downloads::DownloadTask::staticMetaObject.indexOfProperty("errorMessage")).readOnGadget(&task).toString();
    };
    QCOMPARE(shown(), german);
    QCOMPARE(QuickDownloadNames::friendlyError(kept), german);
    source.setLocaleTag(u"ar"_s);
    if (privateVideo)
        arabic = said(u"err_yt_private"_s);
    QVERIFY(arabic != german);
    QCOMPARE(shown(), arabic);
    QCOMPARE(task.statusLabel(), arabic);
}

void QuickDownloadPageStateTest::frameGeometry_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("clamped");
    const double wide = 16.0 / 9.0;
    QTest::addRow("not a number") << std::nan("") << wide;
    QTest::addRow("infinite") << std::numeric_limits<double>::infinity() << wide;
    QTest::addRow("zero") << 0.0 << wide;
    QTest::addRow("negative") << -1.5 << wide;
    QTest::addRow("wider than 16:9") << 4.0 << wide;
    QTest::addRow("narrower than 9:16") << 0.25 << 0.5625;
    QTest::addRow("square stays") << 1.0 << 1.0;
}

void QuickDownloadPageStateTest::frameGeometry()
{
    QFETCH(double, ratio);
    QFETCH(double, clamped);
    QCOMPARE(quickdl::QuickDownloadPreview::clampAR(ratio), clamped);
    // The frame's height for a width: raised to 220, lowered to 360.
    QCOMPARE(quickdl::QuickDownloadPreview::previewFrameHeight(300), 220.0);
    QCOMPARE(quickdl::QuickDownloadPreview::previewFrameHeight(500), 281.25);
    QCOMPARE(quickdl::QuickDownloadPreview::previewFrameHeight(1000), 360.0);
}

// A video-site result whose preview stream never opens.
static QVariantMap videoSiteResult(const QString &stream)
{
    return {{u"url"_s, stream},
            {u"title"_s, u"Clip"_s},
            {u"videoId"_s, u"abcdefghijk"_s},
            {u"allFormats"_s, QVariantList{QVariantMap{{u"url"_s, stream},
                                                       {u"quality"_s, u"360p"_s},
                                                       {u"qualityNum"_s, 360},
                                                       {u"streamType"_s, u"muxed"_s}}}}};
}

void QuickDownloadPageStateTest::previewRefreshesTwiceThenToastsOnce()
{
    m_playerScript->fallback.failAll = true;
    m_sitePtr->full = videoSiteResult(u"https://127.0.0.1:9/expired.mp4"_s);
    m_sitePtr->freshStreams = {u"https://127.0.0.1:9/fresh1.mp4"_s, u"https://127.0.0.1:9/fresh2.mp4"_s,
                               u"https://127.0.0.1:9/fresh3.mp4"_s};
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    analyse(*state, u"https://www.youtube.com/watch?v=abcdefghijk"_s);
    drain();
    QCOMPARE(m_sitePtr->refreshedIds, (QStringList{u"abcdefghijk"_s, u"abcdefghijk"_s}));
    QCOMPARE(m_players.size(), 3);
    QCOMPARE(state->choice()->resolvedUrl(), u"https://127.0.0.1:9/fresh2.mp4"_s);
    QCOMPARE(state->choice()->videoInfo().value(u"url"_s).toString(), u"https://127.0.0.1:9/fresh2.mp4"_s);
    QVERIFY(!state->preview()->player());
    int unavailable = 0;
    for (const QList<QVariant> &toast : std::as_const(toasts))
        if (toast.at(0).toString() == u"Preview unavailable but download should work"_s)
            ++unavailable;
    QCOMPARE(unavailable, 1);
    // The result itself stays downloadable.
    QCOMPARE(state->choice()->downloadButtonLabel(), u"DOWNLOAD NOW"_s);
}

// Played to its end, the preview goes on from its start: the engines stop there, paused.
void QuickDownloadPageStateTest::previewLoopsAtItsEnd()
{
    m_playerScript->fallback.durationMs = 3000;
    m_extractor->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1:9/clip.mp4"_s}}));
    auto state = makeState();
    analyse(*state, u"https://vimeo.com/123"_s);
    drain();
    platform::VideoPlayer *player = state->preview()->player();
    QVERIFY(player && player->initialized());
    auto *engine = qobject_cast<platform::FakeMediaPlayer *>(&player->engine());
    QVERIFY(engine);
    state->preview()->togglePlayPause();
    engine->jumpTo(2900);
    for (int i = 0; i < 10; ++i) {
        m_clock->advance(100);
        QCoreApplication::processEvents();
    }
    QVERIFY(!player->completed());
    QVERIFY(player->playing());
    QVERIFY2(player->positionMs() < 1000, qPrintable(QString::number(player->positionMs())));
    // A tap still pauses it.
    state->preview()->togglePlayPause();
    QVERIFY(!player->playing());
}

void QuickDownloadPageStateTest::previewShowsItsFirstFramePaused()
{
    m_extractor->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1:9/clip.mp4"_s},
                                               {u"requiresHeaders"_s, true},
                                               {u"headers"_s, QVariantMap{{u"Referer"_s, u"https://vimeo.com/"_s}}}}));
    auto state = makeState();
    analyse(*state, u"https://vimeo.com/123"_s);
    drain();
    QVERIFY(state->preview()->player());
    QVERIFY(state->preview()->player()->initialized());
    QVERIFY(!state->preview()->player()->playing());
    const platform::HttpHeaders sent{{"Referer", "https://vimeo.com/"}};
    QCOMPARE(state->preview()->player()->source().headers, sent);
    state->preview()->togglePlayPause();
    QVERIFY(state->preview()->player()->playing());
    state->preview()->togglePlayPause();
    QVERIFY(!state->preview()->player()->playing());
    // Audio mode ends the preview.
    QPointer<platform::VideoPlayer> player = state->preview()->player();
    state->choice()->selectAudioMode();
    QVERIFY(!state->preview()->player());
    QTRY_VERIFY(!player);
    // Back in video mode the preview comes back, paused at its first frame.
    state->choice()->selectVideoMode();
    drain();
    QVERIFY(state->preview()->player() && state->preview()->player()->initialized());
    QVERIFY(!state->preview()->player()->playing());
}

// The preview's set-up line names the stream without its query (signed stream links carry their
// token there).
void QuickDownloadPageStateTest::previewLogLineCarriesNoSecrets()
{
    m_extractor->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1:9/v.mp4?token=s3cr3t&expires=1"_s}}));
    auto state = makeState();
    testsupport::LogCapture log("corvane.quickdl");
    analyse(*state, u"https://vimeo.com/123?share=s3cr3t"_s);
    QVERIFY(state->preview()->player());
    const QStringList setUp = log.lines().filter(u"Setting up video preview with URL: "_s);
    QCOMPARE(setUp.size(), 1);
    QVERIFY2(setUp.first().endsWith(u"URL: https://127.0.0.1:9/v.mp4..."_s), qPrintable(setUp.first()));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(u"s3cr3t"_s), qPrintable(line));
}

void QuickDownloadPageStateTest::clipboardShakesWithoutPasting()
{
    m_clipboard->setText(u"  https://vimeo.com/42  "_s);
    auto state = makeState();
    QVERIFY(state->field()->shaking());
    QVERIFY(state->field()->isValidUrl());
    QVERIFY(state->field()->text().isEmpty());
    m_clock->advance(1999);
    QVERIFY(state->field()->shaking());
    m_clock->advance(1);
    QVERIFY(!state->field()->shaking());
    QVERIFY(state->field()->text().isEmpty());
    QCOMPARE(m_extractor->calls, 0);
}

void QuickDownloadPageStateTest::pasteAnalysesAfterTheDebounceAndClearingStopsIt()
{
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    m_clipboard->setText(u"https://vimeo.com/42"_s);
    m_extractor->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1:9/v.mp4"_s}}));
    state->field()->paste();
    QCOMPARE(state->field()->text(), u"https://vimeo.com/42"_s);
    QCOMPARE(toasts.last().at(0).toString(), u"URL pasted from clipboard"_s);
    m_clock->advance(599);
    QCOMPARE(m_extractor->calls, 0);
    m_clock->advance(1);
    drain();
    QCOMPARE(m_extractor->calls, 1);
    QCOMPARE(state->choice()->resolvedUrl(), u"https://127.0.0.1:9/v.mp4"_s);
    // The same link pasted again is analysed already.
    state->field()->paste();
    drain();
    QCOMPARE(m_extractor->calls, 1);

    // Clearing during the debounce: no analysis and no complaint about the empty field.
    state->field()->edit(u"https://vimeo.com/43"_s);
    QVERIFY(state->field()->autoSearchPending());
    toasts.clear();
    state->clearTextField();
    QVERIFY(!state->choice()->hasResult());
    QVERIFY(!state->field()->hasLinkPreview());
    QVERIFY(state->field()->isValidUrl());
    m_clock->advance(5000);
    drain();
    QCOMPARE(m_extractor->calls, 1);
    for (const QList<QVariant> &toast : std::as_const(toasts))
        QVERIFY2(toast.at(0).toString() != u"Please enter a valid URL"_s, "the cleared field was analysed");

    // Text that is no link leaves the field as it is.
    m_clipboard->setText(u"not a link"_s);
    state->field()->paste();
    QVERIFY(state->field()->text().isEmpty());
    QCOMPARE(toasts.last().at(0).toString(), u"Clipboard does not contain a valid URL"_s);
}

void QuickDownloadPageStateTest::historySectionAndItsActions()
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << u"https://vimeo.com/%1"_s.arg(i);
    m_prefs->setStringList(QuickDownloadPageState::historyKey, twelve);
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QCOMPARE(state->history()->shown(), twelve.mid(0, 10));

    // No de-duplication: the same entry stored twice is two saved links.
    state->history()->storeLink(twelve.at(3));
    state->history()->storeLink(twelve.at(3));
    drain();
    QCOMPARE(m_storedLinks, (QStringList{u"https://vimeo.com/3|vimeo Content"_s, u"https://vimeo.com/3|vimeo Content"_s}));
    QCOMPARE(toasts.last().at(0).toString(), u"Link saved to storage"_s);
    // The saved title is the user's from then on: worded in the language it was saved in.
    {
        i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
        const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
        state->history()->storeLink(twelve.at(4));
        drain();
        QCOMPARE(m_storedLinks.last(), u"https://vimeo.com/4|vimeo-Inhalt"_s);
    }

    state->history()->copy(twelve.at(1));
    QCOMPARE(m_clipboard->text(), twelve.at(1));

    // Reusing an entry closes the section and analyses at once; a home page goes to the browser.
    state->history()->setExpanded(true);
    m_extractor->answers.push_back(Answer::of({{u"url"_s, u"https://127.0.0.1:9/v.mp4"_s}}));
    state->useHistoryUrl(twelve.at(5));
    QVERIFY(!state->history()->expanded());
    drain();
    QCOMPARE(m_extractor->calls, 1);
    QCOMPARE(state->history()->urls(), twelve);
    state->useHistoryUrl(u"https://www.instagram.com/"_s);
    drain();
    QCOMPARE(m_browserPtr->opened.last().initialUrl, u"https://www.instagram.com/"_s);
    QCOMPARE(m_extractor->calls, 1);

    state->history()->clear();
    QVERIFY(state->history()->urls().isEmpty());
    QVERIFY(!m_prefs->contains(QuickDownloadPageState::historyKey));
}

// The history section's messages come in the interface language, here Spanish.
void QuickDownloadPageStateTest::historyToastsSpeakTheInterfaceLanguage()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"es"_s));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    const QString link = u"https://vimeo.com/7"_s;
    m_prefs->setStringList(QuickDownloadPageState::historyKey, {link});
    auto state = makeState();
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);

    state->history()->storeLink(link);
    drain();
    QCOMPARE(toasts.last().at(0).toString(), u"Enlace guardado en el almacenamiento"_s);
    QVERIFY(toasts.last().at(1).toBool());
    m_storeFails = true;
    state->history()->storeLink(link);
    drain();
    QCOMPARE(toasts.last().at(0).toString(), u"No se pudo guardar el enlace. Inténtalo de nuevo."_s);
    QVERIFY(!toasts.last().at(1).toBool());
    state->history()->copy(link);
    QCOMPARE(toasts.last().at(0).toString(), u"URL copiada al portapapeles"_s);
    state->history()->clear();
    QCOMPARE(toasts.last().at(0).toString(), u"Historial borrado"_s);
    QCOMPARE(toasts.size(), 4);
}

// A link's preview picture is fetched by the screen through the client it was handed and handed to
// the view through the picture provider, never as the outside address.
void QuickDownloadPageStateTest::previewPictureComesThroughTheProvider()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    using testsupport::ScriptedResponse;
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/p/Cx1AbCdEfGh/media/", ScriptedResponse::ok(png, "image/png"));
    platform::HttpClient::mapTestHost(QStringLiteral("www.instagram.com"), server.port());
    const auto unmap = qScopeGuard([] { platform::HttpClient::clearTestHostMap(); });
    auto state = makeState();
    QSignalSpy handed(m_run->http.networkAccessManager(), &QNetworkAccessManager::finished);
    state->field()->loadLinkPreview(QStringLiteral("https://www.instagram.com/p/Cx1AbCdEfGh/"));
    QVERIFY(state->field()->previewPicture().isEmpty());
    QTRY_COMPARE(server.requests("/p/Cx1AbCdEfGh/media/").size(), 1);
    QTRY_VERIFY(state->field()->previewPicture().startsWith(QStringLiteral("image://picture/")));
    QCOMPARE(handed.count(), 1);
}

void QuickDownloadPageStateTest::previewPictureStopsWithItsOwner_data()
{
    QTest::addColumn<bool>("screenGone"); // else another link replaces the preview
    QTest::newRow("another link") << false;
    QTest::newRow("the screen gone") << true;
}

// The preview picture's fetch is held by the site; the preview moves on to another link, or the
// screen goes: the fetch is stopped at once (its connection closed), not read on to its cap.
void QuickDownloadPageStateTest::previewPictureStopsWithItsOwner()
{
    QFETCH(bool, screenGone);
    using testsupport::ScriptedResponse;
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse held = ScriptedResponse::ok(QByteArray(4096, 'x'), "image/png");
    held.gate = std::make_shared<testsupport::ResponseGate>();
    server.serve("/p/Cx1AbCdEfGh/media/", held);
    platform::HttpClient::mapTestHost(QStringLiteral("www.instagram.com"), server.port());
    const auto unmap = qScopeGuard([] { platform::HttpClient::clearTestHostMap(); });
    auto state = makeState();
    state->field()->loadLinkPreview(QStringLiteral("https://www.instagram.com/p/Cx1AbCdEfGh/"));
    QTRY_COMPARE(server.requests("/p/Cx1AbCdEfGh/media/").size(), 1);
    QCOMPARE(server.openConnections(), 1);
    if (screenGone)
        state.reset();
    else
        state->field()->loadLinkPreview(QStringLiteral("https://example.com/watch/1"));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    held.gate->open();
}

void QuickDownloadPageStateTest::linkPreview_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("picture");

    QTest::addRow("instagram reel") << u"https://www.instagram.com/reel/Cx_y-1/?igsh=1"_s << u"Instagram Reel"_s << u"Instagram"_s
                                    << u"https://www.instagram.com/p/Cx_y-1/media/?size=l"_s;
    QTest::addRow("short link with a time") << u"https://youtu.be/abc123?t=42"_s << u"YouTube Video"_s << u"YouTube"_s
                                            << u"https://img.youtube.com/vi/abc123/maxresdefault.jpg"_s;
    QTest::addRow("watch link, v not first") << u"https://www.youtube.com/watch?feature=share&v=xyz789&t=1"_s << u"YouTube Video"_s
                                             << u"YouTube"_s << u"https://img.youtube.com/vi/xyz789/maxresdefault.jpg"_s;
    QTest::addRow("playlist: no picture") << u"https://www.youtube.com/playlist?list=PL123"_s << u"YouTube Playlist"_s << u"YouTube"_s
                                          << QString();
    QTest::addRow("unknown site") << u"https://www.shop.example.com/item/1"_s << u"shop Content"_s << u"Web"_s << QString();
    // In the app's language; the site's name as the link writes it.
    QTest::addRow("de: instagram reel") << u"https://www.instagram.com/reel/Cx_y-1/?igsh=1"_s << u"de:Instagram-Reel"_s << u"Instagram"_s
                                        << u"https://www.instagram.com/p/Cx_y-1/media/?size=l"_s;
    QTest::addRow("de: playlist") << u"https://www.youtube.com/playlist?list=PL123"_s << u"de:YouTube-Playlist"_s << u"YouTube"_s << QString();
    QTest::addRow("de: unknown site") << u"https://www.shop.example.com/item/1"_s << u"de:shop-Inhalt"_s << u"Web"_s << QString();
    QTest::addRow("ar: unknown site") << u"https://www.shop.example.com/item/1"_s << u"ar:محتوى shop"_s << u"Web"_s << QString();
}

void QuickDownloadPageStateTest::linkPreview()
{
    QFETCH(QString, link);
    QFETCH(QString, title);
    QFETCH(QString, platform);
    QFETCH(QString, picture);
    const qsizetype colon = title.indexOf(u':');
    i18n::AppLocaleSource::instance().setLocaleTag(colon == 2 ? title.left(2) : u"en"_s);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    auto state = makeState();
    state->field()->edit(link);
    QCOMPARE(state->field()->linkPreview().value(u"title"_s).toString(), colon == 2 ? title.mid(3) : title);
    QCOMPARE(state->field()->linkPreview().value(u"platform"_s).toString(), platform);
    QCOMPARE(state->field()->previewUrl(), picture);
}

// The screen's view reaches each owner through the screen: a constant property per owner, whose own
// properties and calls serve the view.
void QuickDownloadPageStateTest::ownersAreReadFromQml_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("browserPages");
    QTest::newRow("field")
        << u"field"_s
        << u"quick.field.edit('https://vimeo.com/42'); [quick.field.text, quick.field.isValidUrl, quick.field.hasLinkPreview,"
           " quick.field.linkPreview.platform, quick.field.shaking, quick.field.platformKey('https://youtu.be/a'),"
           " quick.field.platformColor('youtube') === quick.field.platformColor('vimeo')].join(' ')"_s
        << u"https://vimeo.com/42 true true Vimeo false youtube false"_s << 0;
    QTest::newRow("history") << u"history"_s
                             << u"quick.history.expanded = true; [quick.history.expanded, quick.history.urls.length,"
                                " quick.history.shown[0], (quick.history.clear(), quick.history.shown.length)].join(' ')"_s
                             << u"true 2 https://vimeo.com/2 0"_s << 0;
    QTest::newRow("analysis") << u"analysis"_s
                              << u"quick.field.text = 'https://www.instagram.com/'; quick.analysis.search(); quick.analysis.isFetching"_s
                              << u"false"_s << 1;
    QTest::newRow("choice") << u"choice"_s
                            << u"quick.choice.selectAudioMode(); [quick.choice.isAudioMode, quick.choice.hasResult,"
                               " quick.choice.selectedItems.length, quick.choice.isMultiItem, quick.choice.resolvedUrl === '',"
                               " quick.choice.formatQualityLabel('1080p')].join(' ')"_s
                            << u"true false 1 false true 1080p"_s << 0;
    QTest::newRow("preview") << u"preview"_s
                             << u"quick.preview.togglePlayPause(); [String(quick.preview.player), quick.preview.previewFrameHeight(1000),"
                                " quick.preview.clampAR(NaN).toFixed(3)].join(' ')"_s
                             << u"null 360 1.778"_s << 0;
    QTest::newRow("runs") << u"runs"_s
                          << u"[quick.runs.isDownloading, quick.runs.isPreparingDownload, quick.runs.downloadProgress,"
                             " quick.runs.totalItems, quick.runs.currentItem, '[' + quick.runs.statusText + ']'].join(' ')"_s
                          << u"false false 0 0 0 []"_s << 0;
    QTest::newRow("notices") << u"notices"_s
                             << u"[quick.notices.bannerVisible, quick.notices.bannerHeading, quick.notices.bannerMessage,"
                                " quick.notices.bannerType, (quick.notices.removeBanner(), quick.notices.bannerVisible)].join(' ')"_s
                             << u"true Saved clip.mp4 success false"_s << 0;
    QTest::newRow("dialogs") << u"dialogs"_s
                             << u"[quick.dialogs.kind, quick.dialogs.buttons.length > 0, quick.dialogs.title.length > 0,"
                                " (quick.dialogs.close(), quick.dialogs.kind)].join(' ')"_s
                             << (QString::number(int(Dialog::Torrent)) + u" true true 0"_s) << 0;
    QTest::newRow("browser") << u"browser"_s
                             << u"quick.field.text = 'vimeo.com/8'; quick.browser.openMaintenanceLink('https://vimeo.com/7');"
                                " quick.browser.openLink(); 'asked'"_s
                             << u"asked"_s << 2;
}

void QuickDownloadPageStateTest::ownersAreReadFromQml()
{
    QFETCH(QString, owner);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QFETCH(int, browserPages);
    m_prefs->setStringList(QuickDownloadPageState::historyKey, {u"https://vimeo.com/2"_s, u"https://vimeo.com/1"_s});
    auto state = makeState();
    state->initState();
    state->showLocalDownloadOverlay(3, u"clip.mp4"_s, u"Saved"_s, u"success"_s);
    state->dialogs()->showTorrentHandoff(u"magnet:?xt=urn:btih:abc"_s);
    const QMetaObject *meta = state->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(owner.toUtf8()));
    QVERIFY2(property.isValid() && property.isConstant(), qPrintable(owner));
    QVERIFY(property.read(state.get()).value<QObject *>() != nullptr);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(u"quick"_s, state.get());
    QQmlExpression qml(engine.rootContext(), nullptr, expression);
    const QVariant result = qml.evaluate();
    QVERIFY2(!qml.hasError(), qPrintable(qml.error().toString()));
    QCOMPARE(result.toString(), expected);
    QCOMPARE(m_browserPtr->opened.size(), browserPages);
}

QTEST_GUILESS_MAIN(QuickDownloadPageStateTest)
#include "quickdownloadpagestatetest.moc"
