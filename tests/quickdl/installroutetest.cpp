#include "downloads/pagestreamdownloads.h"
#include "platform/appnavigator.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloadpagestate.h"
#include "support/programquickdownload.h"
#include "support/queueservices.h"

#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

// The quick-download screen's route as its install makes it: the route lives as long as the screens
// it hands every push, so the name never reaches screens that are gone.
class InstallRouteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void theRouteGoesWithItsScreens();
    void screensShowNoticesWhereTheDownloadNoticesDo();
};

void InstallRouteTest::theRouteGoesWithItsScreens()
{
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    const QString name(platform::Routes::quickDownload);
    platform::HttpClient http;
    const platform::FfmpegRunner ffmpeg;
    platform::FakeNotifier notifier;
    downloads::PageStreamDownloads streams{{.http = http, .ffmpeg = ffmpeg, .notifier = notifier, .tempDir = testsupport::installedTemporaries()}};
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    QVERIFY(navigator.route(name).isEmpty());

    auto first = testsupport::installProgramQuickDownload(streams, queue, testsupport::quietStorage());
    QVERIFY(!navigator.route(name).isEmpty());
    first.reset();
    QVERIFY2(navigator.route(name).isEmpty(), "the route outlived the screens it hands");

    // A later install takes the free name (a second one while the first lived is refused), and
    // its route goes with it in turn.
    auto second = testsupport::installProgramQuickDownload(streams, queue, testsupport::quietStorage());
    QVERIFY(!navigator.route(name).isEmpty());
    second.reset();
    QVERIFY(navigator.route(name).isEmpty());
}

// A screen the installed screens make shows its system notices with the notifier of the download
// notices it was installed with, as the program's show with the platform's.
void InstallRouteTest::screensShowNoticesWhereTheDownloadNoticesDo()
{
    platform::FakeNotifier streamNotices;
    platform::HttpClient http;
    const platform::FfmpegRunner ffmpeg;
    downloads::PageStreamDownloads streams{{.http = http, .ffmpeg = ffmpeg, .notifier = streamNotices, .tempDir = testsupport::installedTemporaries()}};
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    auto program = testsupport::installProgramQuickDownload(streams, queue, testsupport::quietStorage());
    QObject view;
    quickdl::QuickDownloadPageState *page = program->installed->screens.makePage(&view);
    QVERIFY(page);
    page->notices()->showProgress(u"clip"_s, false);
    QCOMPARE(program->notifier.shown.size(), 1);
    QCOMPARE(program->notifier.shown.first().title, u"clip"_s);
    QVERIFY(streamNotices.shown.isEmpty());
}

QTEST_MAIN(InstallRouteTest)
#include "installroutetest.moc"
