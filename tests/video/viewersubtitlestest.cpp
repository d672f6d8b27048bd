#include "platform/paths.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "video/subtitlecacheservice.h"
#include "video/viewersubtitles.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::video::CueList;
using corvane::video::SubtitleCacheService;
using corvane::video::ViewerSubtitles;

namespace {

const QString kSrt = u"1\n00:00:01,000 --> 00:00:05,000\nFirst\n\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n"_s;

// Subtitles over a page on screen the test moves, with the messages they gave.
struct Rig {
    QString root = testsupport::makeScratchDir(u"viewer-subtitles"_s);
    QString onScreen;
    QStringList messages;
    ViewerSubtitles subtitles{{[this](const QString &text, int) { messages.append(text); }, [this] { return onScreen; }}};

    QString file(const QString &name, const QByteArray &bytes = {})
    {
        const QString path = root + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

} // namespace

// The subtitles of the viewer's video on screen: a cached entry attaches only to the page it was
// looked up for, the line shown follows the player's position, and a file that fails to load keeps
// what was attached.
class ViewerSubtitlesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aLateLookupAttachesOnlyToItsPage_data();
    void aLateLookupAttachesOnlyToItsPage();
    void theLineFollowsThePosition();
    void aBadFileKeepsWhatWasAttached();
};

void ViewerSubtitlesTest::initTestCase()
{
    static platform::Paths paths(testsupport::makeScratchDir(u"viewer-subtitles-app"_s));
    platform::Paths::setInstance(&paths);
}

void ViewerSubtitlesTest::aLateLookupAttachesOnlyToItsPage_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("cues");
    QTest::addRow("nothing") << QString() << 2;
    QTest::addRow("another page on screen") << u"page"_s << 0;
    QTest::addRow("cues of the hub attached") << u"attach"_s << 1;
    QTest::addRow("detached") << u"detach"_s << 0;
    QTest::addRow("the screen went") << u"stop"_s << 0;
}

void ViewerSubtitlesTest::aLateLookupAttachesOnlyToItsPage()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, cues);
    Rig rig;
    const QString video = rig.file(u"a.mp4"_s);
    rig.onScreen = video;
    testsupport::awaitTask(SubtitleCacheService::writeSrt(video, u"test"_s, kSrt));
    // The file's read waits behind a task that holds the only worker thread, so the lookup is
    // surely still under way while the row's change is made.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore held;
    pool->start([&] {
        started.release();
        held.acquire();
    });
    started.acquire();
    QCoro::Task<> lookup = rig.subtitles.attachCached(video);
    if (meanwhile == u"page"_s) {
        rig.onScreen = rig.file(u"b.mp4"_s);
    } else if (meanwhile == u"attach"_s) {
        rig.subtitles.attach({}, CueList{video::SubCue{0, 1000000, u"Hub"_s}});
    } else if (meanwhile == u"detach"_s) {
        rig.subtitles.detach();
    } else if (meanwhile == u"stop"_s) {
        rig.subtitles.stop();
    }
    held.release();
    testsupport::awaitTask(std::move(lookup));
    pool->setMaxThreadCount(threads);
    QCOMPARE(int(rig.subtitles.cues().size()), cues);
    QCOMPARE(rig.subtitles.hasFile(), meanwhile.isEmpty());
}

void ViewerSubtitlesTest::theLineFollowsThePosition()
{
    Rig rig;
    QSignalSpy lines(&rig.subtitles, &ViewerSubtitles::textChanged);
    rig.subtitles.follow(3500); // nothing attached: no line
    QCOMPARE(lines.size(), 0);
    const QString file = rig.file(u"a.srt"_s, kSrt.toUtf8());
    rig.onScreen = rig.file(u"a.mp4"_s);
    testsupport::awaitTask(rig.subtitles.loadFile(file));
    QCOMPARE(rig.subtitles.file(), file);
    rig.subtitles.follow(1500);
    QCOMPARE(rig.subtitles.text(), u"First"_s);
    rig.subtitles.follow(3500);
    QCOMPARE(rig.subtitles.text(), u"Second"_s); // the later of two overlapping cues
    rig.subtitles.follow(3600);
    QCOMPARE(lines.size(), 2);
    rig.subtitles.detach();
    QVERIFY(rig.subtitles.text().isEmpty());
    QCOMPARE(lines.size(), 3);
}

void ViewerSubtitlesTest::aBadFileKeepsWhatWasAttached()
{
    Rig rig;
    rig.onScreen = rig.file(u"a.mp4"_s);
    const QString good = rig.file(u"a.srt"_s, kSrt.toUtf8());
    testsupport::awaitTask(rig.subtitles.loadFile(good));
    QCOMPARE(rig.messages.size(), 1);
    testsupport::awaitTask(rig.subtitles.loadFile(rig.root + u"/missing.srt"_s));
    QCOMPARE(rig.subtitles.file(), good);
    QCOMPARE(int(rig.subtitles.cues().size()), 2);
    QCOMPARE(rig.messages.size(), 2);
    QVERIFY(rig.messages.last() != rig.messages.first());
}

QTEST_GUILESS_MAIN(ViewerSubtitlesTest)
#include "viewersubtitlestest.moc"
