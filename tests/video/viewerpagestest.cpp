/*
 * Opens a list of files in ViewerPages and compares what the class derives from it with a table:
 * title, dots, kinds, and the two-way map between page numbers and queue places. pages_data()
 * gives the expected values for the pages as parallel lists with one entry for each file, and
 * pages() walks them by page index, so a list that is too short would be read past its end. The
 * table has -1 where queueIndexOf() returns an empty optional.
 */
#include "video/mediapreviewscreenstate.h"
#include "video/viewerpages.h"

#include <QTest>

using namespace corvane;
using corvane::video::ViewerPages;

// The media viewer's page list: the opened files with their kinds, the page opened first kept
// within them, the texts above the pages, and the audio engine's queue of playable pages mapped
// both ways (an image page has no place in the queue).
class ViewerPagesTest : public QObject {
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
};

void ViewerPagesTest::pages_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("dots");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("playable");
    // For every page: its place in the queue (-1: none), and the next playable page after it.
    QTest::addColumn<QList<int>>("queueIndex");
    QTest::addColumn<QList<int>>("nextPlayable");

    const QStringList mixed{QStringLiteral("/m/a.mp4"), QStringLiteral("/m/b.jpg"), QStringLiteral("/m/c.MP3"),
                            QStringLiteral("/m/d.png"), QStringLiteral("/m/e.webm")};
    // b.jpg and d.png have no place, so pages 0, 2 and 4 become queue places 0, 1 and 2. The next
    // playable page is strictly after the given one: 0 leads to 2, 1 also to 2, and 4 to none. The
    // upper-case MP3 still counts as audio.
    QTest::addRow("videos, pictures and a song")
        << mixed << 2 << 2 << QStringLiteral("3 / 5") << 5
        << QStringList{QStringLiteral("video"), QStringLiteral("image"), QStringLiteral("audio"), QStringLiteral("image"), QStringLiteral("video")}
        << QStringList{mixed[0], mixed[2], mixed[4]} << QList<int>{0, -1, 1, -1, 2} << QList<int>{2, 2, 4, 4, -1};
    // Two files end at index 1, so 9 becomes 1 and the title, which counts from one, says 2 / 2.
    QTest::addRow("an initial index past the end is the last page")
        << QStringList{QStringLiteral("/m/a.jpg"), QStringLiteral("/m/b.mkv")} << 9 << 1 << QStringLiteral("2 / 2") << 2
        << QStringList{QStringLiteral("image"), QStringLiteral("video")} << QStringList{QStringLiteral("/m/b.mkv")}
        << QList<int>{-1, 0} << QList<int>{1, -1};
    QTest::addRow("a negative initial index is the first page")
        << QStringList{QStringLiteral("/m/a.mov"), QStringLiteral("/m/b.flac")} << -3 << 0 << QStringLiteral("1 / 2") << 2
        << QStringList{QStringLiteral("video"), QStringLiteral("audio")} << QStringList{QStringLiteral("/m/a.mov"), QStringLiteral("/m/b.flac")}
        << QList<int>{0, 1} << QList<int>{1, -1};
    QTest::addRow("one file: no title and no dots")
        << QStringList{QStringLiteral("/m/a.mp4")} << 0 << 0 << QString() << 0 << QStringList{QStringLiteral("video")}
        << QStringList{QStringLiteral("/m/a.mp4")} << QList<int>{0} << QList<int>{-1};
    QStringList many;
    for (int i = 0; i < 21; ++i)
        many.append(QStringLiteral("/m/%1.jpg").arg(i));
    // Only the dots go at 21 pages; the title stays. Parentheses make QList<int>(21, -1) 21 copies
    // of -1, where braces would make a list of the two numbers.
    QTest::addRow("more than twenty pages: no dots")
        << many << 20 << 20 << QStringLiteral("21 / 21") << 0 << QStringList(21, QStringLiteral("image")) << QStringList()
        << QList<int>(21, -1) << QList<int>(21, -1);
}

void ViewerPagesTest::pages()
{
    QFETCH(QStringList, files);
    QFETCH(int, initial);
    QFETCH(int, current);
    QFETCH(QString, title);
    QFETCH(int, dots);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, playable);
    QFETCH(QList<int>, queueIndex);
    QFETCH(QList<int>, nextPlayable);

    ViewerPages pages;
    pages.open(files, initial);
    QCOMPARE(pages.count(), files.size());
    QCOMPARE(pages.currentIndex(), current);
    // The expected index after clamping is valid for kinds, where an initial index such as 9 or -3
    // is not.
    QCOMPARE(pages.currentKind(), kinds[current]);
    QCOMPARE(pages.title(), title);
    QCOMPARE(pages.dotCount(), dots);
    QCOMPARE(pages.playableFiles(), playable);
    QCOMPARE(pages.model()->rowCount(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(ViewerPages::kindOf(files[i]), kinds[i]);
        QCOMPARE(pages.model()->data(pages.model()->index(i), video::MediaPageModel::KindRole).toString(), kinds[i]);
        // Opening alone leaves each page at this status.
        QCOMPARE(pages.status(i), QStringLiteral("none"));
        QCOMPARE(pages.queueIndexOf(i).value_or(-1), queueIndex[i]);
        QCOMPARE(pages.nextPlayableIndex(i), nextPlayable[i]);
        // Only a page with a place can be mapped back; -1 is tested on its own below.
        if (queueIndex[i] >= 0)
            QCOMPARE(pages.pageOfQueueIndex(queueIndex[i]), std::optional<int>(i));
    }
    // Past the queue's ends there is no page.
    QCOMPARE(pages.pageOfQueueIndex(-1), std::nullopt);
    // With no playable file this asks for place 0, which is past the end too.
    QCOMPARE(pages.pageOfQueueIndex(int(playable.size())), std::nullopt);
    QCOMPARE(pages.queueIndexOf(-1), std::nullopt);
    QCOMPARE(pages.queueIndexOf(int(files.size())), std::nullopt);
}

QTEST_GUILESS_MAIN(ViewerPagesTest)
#include "viewerpagestest.moc"
