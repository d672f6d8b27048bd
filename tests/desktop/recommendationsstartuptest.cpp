#include "audio/audiourlservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/ownextensionthemes.h"
#include "desktop/libraryrecommendations.h"
#include "desktop/recommendationsservice.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <QTest>

#include <clocale>
#include <utility>
#include <vector>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// No window: what waits for the first frame is kept, and run when the test draws it.
// Nothing of the assistant, the quick downloader or the accounts to start.
const app::StartupParts kNoStartParts{};

class WindowlessSteps : private testsupport::OwnExtensionThemes, public app::DefaultStartupSteps {
public:
    WindowlessSteps()
        : DefaultStartupSteps(extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), kNoStartParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers())
    {
    }
    void mountRoot(platform::PrefsStore &, const QStringList &) override {}
    void whenFirstFrameRendered(std::function<void()> callback) override { afterFrame.push_back(std::move(callback)); }
    void drawFirstFrame()
    {
        for (auto &callback : std::exchange(afterFrame, {}))
            callback();
    }
    std::vector<std::function<void()>> afterFrame;
};

} // namespace

// The program's start-up leaves the recommendations feed alone, first frame or not: neither its cache
// nor the chart is touched until the audio library first asks for the feed. Then, with a stale
// cache, the chart is asked for anew and becomes the feed.
class RecommendationsStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startupLeavesTheChartUntilTheLibraryAsks();
};

void RecommendationsStartupTest::startupLeavesTheChartUntilTheLibraryAsks()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString root = testsupport::makeScratchDir(u"recsstartup"_s);
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    testsupport::closeOutsideHosts();
    testsupport::ScriptedHttpServer chart;
    QVERIFY(chart.listen());
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(desktop::RecommendationsService::chartService), chart.url("/rss"));
    chart.setHandler([](const testsupport::RecordedRequest &request) -> std::optional<testsupport::ScriptedResponse> {
        if (!request.path.endsWith("/itunes-music/top-songs/20/explicit.json"))
            return testsupport::ScriptedResponse::withStatus(404);
        return testsupport::ScriptedResponse::ok(R"({"feed":{"results":[{"name":"Fresh","artistName":"Chart"}]}})", "application/json");
    });
    prefs.setString(QString::fromLatin1(desktop::RecommendationsService::feedKey), uR"([{"title":"Cached","artist":"Old"}])"_s);
    prefs.setInt(QString::fromLatin1(desktop::RecommendationsService::fetchedAtKey),
                 QDateTime::currentMSecsSinceEpoch() - desktop::RecommendationsService::cacheMaxAgeMs - 60000);

    desktop::RecommendationsService service(nullptr, testsupport::quietHttp());
    WindowlessSteps steps;
    testsupport::awaitTask(shell::runStartupSequence(steps, {}));
    QCoreApplication::processEvents();
    steps.drawFirstFrame();
    QCoreApplication::processEvents();
    QVERIFY(service.feed().isEmpty());
    QVERIFY(chart.requests().isEmpty());
    // The library's face of the feed, as the composition root hands it to the library.
    desktop::LibraryRecommendations feed(service);
    QCOMPARE(feed.songs().size(), 1);
    QVERIFY(!service.feed().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(service.feed().first().title, u"Fresh"_s, 20000);
    QCOMPARE(service.feedList().first().toMap().value(u"searchSeed"_s).toString(), u"Chart Fresh"_s);
    QTRY_VERIFY(!service.refreshing());
}

QTEST_GUILESS_MAIN(RecommendationsStartupTest)
#include "recommendationsstartuptest.moc"
