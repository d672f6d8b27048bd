/*
 * Each test fills a fresh QuickDownloadFields by hand, calls the rule under test and reads the
 * outcome from the return value or from the same struct, since chooseForRun() and setupYouTube()
 * write their choice back into it. The _data slots hold the inputs and expected values as tables;
 * Qt Test pairs each with the slot of the same name and runs that slot once per row. The links are
 * only compared as text, so no server is needed.
 */
#include "quickdl/quickdownloadqualities.h"

#include <QTest>

using namespace Qt::StringLiterals;
using corvane::quickdl::QuickDownloadQualities;
using corvane::quickdl::QuickDownloadFields;

namespace {

// Key names must match what the quality code reads from a format. The quality label is also what
// selectedQuality refers to, and an empty url stands for an option without a stream link of its
// own.
QVariantMap format(const QString &quality, int number, const QString &type, const QString &url)
{
    return {{u"quality"_s, quality}, {u"qualityNum"_s, number}, {u"streamType"_s, type}, {u"url"_s, url}};
}

} // namespace

// The quality rules on their own, over a plain result: when a download may start by itself, which
// option a run takes, and how a video site's formats become the video and audio lists.
class QuickDownloadQualitiesTest : public QObject {
    Q_OBJECT
private slots:
    void autoStart_data();
    void autoStart();
    void runChoice_data();
    void runChoice();
    void videoSiteLists();
    void carouselSelection_data();
    void carouselSelection();
};

void QuickDownloadQualitiesTest::autoStart_data()
{
    // Names the one deviation autoStart() applies to its base result. A name without a branch
    // there changes nothing, so a new row needs its own branch or it tests the plain item again.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected"); // empty: no start

    QTest::addRow("one plain item starts for its link") << u""_s << u"https://example.org/p/1"_s;
    QTest::addRow("no stream, no start") << u"noStream"_s << u""_s;
    QTest::addRow("several qualities wait for a choice") << u"twoQualities"_s << u""_s;
    QTest::addRow("a playlist never starts by itself") << u"playlist"_s << u""_s;
    // The slideshow mark is the text "true" inside the info map, while the playlist mark is a bool
    // field of the struct.
    QTest::addRow("a slideshow never starts by itself") << u"slideshow"_s << u""_s;
    QTest::addRow("started once for the link, never again") << u"alreadyStarted"_s << u""_s;
    QTest::addRow("no link in the info: the field's text") << u"noSource"_s << u"https://example.org/typed"_s;
}

void QuickDownloadQualitiesTest::autoStart()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    // The base result is one that may start: a resolved link and a source link, with no quality
    // options. Each later row changes one thing, so a failing row points at one condition.
    QuickDownloadFields result;
    result.resolvedUrl = u"https://cdn.example.org/a.mp4"_s;
    result.videoInfo = QVariantMap{{u"sourceUrl"_s, u"https://example.org/p/1"_s}};
    if (change == u"noStream")
        result.resolvedUrl.reset();
    else if (change == u"twoQualities")
        result.qualityOptions = {format(u"360p"_s, 360, u"muxed"_s, u"a"_s), format(u"720p"_s, 720, u"muxed"_s, u"b"_s)};
    else if (change == u"playlist")
        result.isPlaylist = true;
    else if (change == u"slideshow")
        result.videoInfo->insert(u"isImageSlideshow"_s, u"true"_s);
    else if (change == u"alreadyStarted")
        result.autoStartedSourceUrl = u"https://example.org/p/1"_s;
    else if (change == u"noSource")
        result.videoInfo->remove(u"sourceUrl"_s);

    // The typed text has spaces around it, and the last row expects it without them, so the
    // fallback to the field's text also has to trim.
    const std::optional<QString> source = QuickDownloadQualities::autoStartSource(result, u"  https://example.org/typed "_s);
    // No start is turned into an empty string here, which lets a plain text column express it.
    QCOMPARE(source.value_or(QString()), expected);
}

void QuickDownloadQualitiesTest::runChoice_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("resolved");

    QTest::addRow("the chosen label") << u"144p"_s << u"https://cdn.example.org/144.mp4"_s;
    // 480p matches none of the three labels. The row fixes only the outcome: 360 is also the
    // nearest number, 120 away against 240 for 720.
    QTest::addRow("an unknown label takes 360p") << u"480p"_s << u"https://cdn.example.org/360.mp4"_s;
    QTest::addRow("an option without a stream keeps the link") << u"720p"_s << u"https://example.org/watch"_s;
}

void QuickDownloadQualitiesTest::runChoice()
{
    QFETCH(QString, selected);
    QFETCH(QString, resolved);
    QuickDownloadFields result;
    result.resolvedUrl = u"https://example.org/watch"_s;
    // The map exists but is empty, so the url read from info() below can only have been put there
    // by chooseForRun().
    result.videoInfo = QVariantMap{};
    result.qualityOptions = {format(u"144p"_s, 144, u"muxed"_s, u"https://cdn.example.org/144.mp4"_s),
                             format(u"360p"_s, 360, u"muxed"_s, u"https://cdn.example.org/360.mp4"_s),
                             format(u"720p"_s, 720, u"videoOnly"_s, QString())};
    // The label must be set before the call, which takes it from the struct and not as an
    // argument.
    result.selectedQuality = selected;

    QuickDownloadQualities::chooseForRun(result);

    QCOMPARE(result.resolved(), resolved);
    // A chosen stream link is written in two places, the resolved link and the info's url. When
    // the old link is kept nothing is asked of the info, which began without a url.
    if (resolved != u"https://example.org/watch")
        QCOMPARE(result.info().value(u"url"_s).toString(), resolved);
}

void QuickDownloadQualitiesTest::videoSiteLists()
{
    // 720p stands first here but 360p is expected first in the video list, so the options are put
    // in a new order and not copied as they come.
    const QVariantList formats{format(u"720p"_s, 720, u"videoOnly"_s, u"https://cdn.example.org/720"_s),
                               format(u"360p"_s, 360, u"muxed"_s, u"https://cdn.example.org/360"_s),
                               format(u"256 kb/s"_s, 256, u"audioOnly"_s, u"https://cdn.example.org/a256"_s),
                               format(u"128 kb/s"_s, 128, u"audioOnly"_s, u"https://cdn.example.org/a128"_s)};
    QuickDownloadFields video;
    video.videoInfo = QVariantMap{{u"allFormats"_s, formats}};
    QCOMPARE(QuickDownloadQualities::setupYouTube(video, u"https://example.org/watch"_s),
             QuickDownloadQualities::PreviewStep::Show);
    // Of the four formats the muxed and the video-only one remain; the two audio-only ones are
    // left out.
    QCOMPARE(video.qualityOptions.size(), 2);
    QCOMPARE(video.qualityOptions.first().toMap().value(u"quality"_s).toString(), u"360p"_s);
    QCOMPARE(video.selectedQuality.value_or(QString()), u"360p"_s);
    QCOMPARE(video.resolved(), u"https://cdn.example.org/360"_s);
    QVERIFY(video.needsQualityChoice);

    QuickDownloadFields audio;
    // The mode has to be set before setupYouTube(): the same four formats now select the 256 kb/s
    // audio, and the returned step changes from Show to Release.
    audio.isAudioMode = true;
    audio.videoInfo = QVariantMap{{u"allFormats"_s, formats}};
    QCOMPARE(QuickDownloadQualities::setupYouTube(audio, u"https://example.org/watch"_s),
             QuickDownloadQualities::PreviewStep::Release);
    QCOMPARE(audio.selectedQuality.value_or(QString()), u"256 kb/s"_s);
    QCOMPARE(audio.info().value(u"audioFormats"_s).toList().size(), 2);
}

void QuickDownloadQualitiesTest::carouselSelection_data()
{
    QTest::addColumn<bool>("audioMode");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QList<int>>("selection"); // after the tap, from {0}
    QTest::addRow("a video joins") << false << 1 << true << QList<int>{0, 1};
    QTest::addRow("a selected one leaves") << false << 0 << true << QList<int>{};
    QTest::addRow("an image in video mode") << false << 2 << true << QList<int>{0, 2};
    QTest::addRow("an image in audio mode") << true << 2 << false << QList<int>{0};
    // Three items give valid indexes 0 to 2, so 3 is the first one outside. Both out-of-range rows
    // expect a refusal and an untouched selection.
    QTest::addRow("past the end") << false << 3 << false << QList<int>{0};
    QTest::addRow("before the start") << false << -1 << false << QList<int>{0};
}

void QuickDownloadQualitiesTest::carouselSelection()
{
    QFETCH(bool, audioMode);
    QFETCH(int, index);
    QFETCH(bool, changes);
    QFETCH(QList<int>, selection);
    QuickDownloadFields result;
    // The third type is written with a capital, so refusing it in audio mode must not depend on
    // lower-case spelling.
    result.mediaItems = {QVariantMap{{u"type"_s, u"video"_s}}, QVariantMap{{u"type"_s, u"video"_s}},
                         QVariantMap{{u"type"_s, u"Image"_s}}};
    result.selectedItems = {0};
    result.isAudioMode = audioMode;
    // The return value tells whether the selection changed, not whether the item is now selected:
    // taking item 0 out also returns true.
    QCOMPARE(result.toggleItem(index), changes);
    QCOMPARE(result.sortedSelection(), selection);
    // Selecting all takes the image too, even in the audio-mode row where a single tap on it was
    // refused.
    result.selectAll(true);
    QCOMPARE(result.sortedSelection(), (QList<int>{0, 1, 2}));
    result.selectAll(false);
    QVERIFY(result.selectedItems.isEmpty());
}

QTEST_GUILESS_MAIN(QuickDownloadQualitiesTest)
#include "quickdownloadqualitiestest.moc"
