/*
 * Tests the file picker in three parts: the static function that turns extensions into a name
 * filter, the fake that records requests for other tests, and the Qt Quick dialog driven in a real
 * window. The dialog test goes through one picker's life in order: a request before attach(), an
 * open request answered by a click, then a save request that is cancelled.
 */
#include "platform/quickfilepicker.h"
#include "support/awaittask.h"
#include "support/quickitems.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace corvane::platform;
using namespace Qt::StringLiterals;
using corvane::testsupport::awaitTask;

namespace {

using corvane::testsupport::findItem;

} // namespace

class FilePickerTest : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to test locations, away from the user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void nameFilters_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("filter");
        QTest::addRow("none: any file") << QStringList{} << u"*"_s;
        // Each extension appears in both cases, in the order given.
        QTest::addRow("two") << QStringList{u"json"_s, u"csv"_s} << u"*.json *.JSON *.csv *.CSV"_s;
        // ".JSON" and "Json" both reduce to json, so they yield one pair, placed where the first
        // stood.
        QTest::addRow("dots and case") << QStringList{u".JSON"_s, u" txt "_s, u"Json"_s}
                                       << u"*.json *.JSON *.txt *.TXT"_s;
        QTest::addRow("digits") << QStringList{u"mp4"_s} << u"*.mp4 *.MP4"_s;
        // Every entry is dropped, and an empty remainder gives the same filter as no extensions at
        // all.
        QTest::addRow("filter syntax dropped")
            << QStringList{u"json) (*"_s, u"*"_s, u"a;b"_s, u"x y"_s, u""_s} << u"*"_s;
    }

    void nameFilters()
    {
        QFETCH(QStringList, extensions);
        QFETCH(QString, filter);
        QCOMPARE(FilePicker::nameFilterFor(extensions), filter);
    }

    void fakeRecordsRequests()
    {
        FakeFilePicker picker;
        // No answer is set yet, so the fake reports a cancel, but it still records the request:
        // two are counted below.
        QCOMPARE(awaitTask(picker.openFile(u"Import"_s, {u"json"_s})), std::nullopt);
        picker.answer = u"/tmp/out.csv"_s;
        QCOMPARE(awaitTask(picker.saveFile(u"Export"_s, u"history.csv"_s, {u"csv"_s}, u"/tmp"_s)),
                 std::optional<QString>(u"/tmp/out.csv"_s));
        QCOMPARE(picker.requests.size(), 2);
        QCOMPARE(picker.requests.at(0).kind, FilePickRequest::Kind::Open);
        QCOMPARE(picker.requests.at(0).extensions, QStringList{u"json"_s});
        QCOMPARE(picker.requests.at(1).kind, FilePickRequest::Kind::Save);
        QCOMPARE(picker.requests.at(1).suggestedName, u"history.csv"_s);
        QCOMPARE(picker.requests.at(1).folder, u"/tmp"_s);
    }

    // Qt's dialog in a real window: what the caller asked for reaches the dialog, and its answer
    // (or its cancel) comes back.
    void quickDialogAnswers()
    {
        const QString dir = corvane::testsupport::makeScratchDir(u"picker"_s);
        // The file is empty and only has to exist, so that the dialog has one row to show.
        QFile(dir + u"/settings.json"_s).open(QIODevice::WriteOnly);
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after the engine and the window it is attached to, so it is destroyed before
        // them.
        QuickFilePicker picker;
        // No window yet: a cancel, not a dialog.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"before the window"_s));
        // A cancel is an empty optional, the same result as when the user closes the dialog.
        QCOMPARE(awaitTask(picker.openFile(u"Import"_s, {u"json"_s}, dir)), std::nullopt);
        picker.attach(&engine, &window);

        // The outer optional tells whether an answer has come, the inner one whether it was a path
        // or a cancel.
        std::optional<std::optional<QString>> opened;
        auto open = picker.openFile(u"Import settings"_s, {u"json"_s}, dir).then([&](std::optional<QString> path) {
            opened = path;
        });
        QObject *dialog = picker.openDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), u"Import settings"_s);
        // 0 for this open request, 2 for the save request further down.
        QCOMPARE(dialog->property("fileMode").toInt(), 0);
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{u"*.json *.JSON"_s});
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(dir));
        // A second request while one is open is a cancel.
        QCOMPARE(awaitTask(picker.openFile(u"Again"_s, {})), std::nullopt);
        // The user picks the one file the folder shows, then Open.
        // The list may show another folder for a moment before it reads the one asked for.
        const QUrl wanted = QUrl::fromLocalFile(dir + u"/settings.json"_s);
        QQuickItem *row = nullptr;
        // Looked up again at every try, because the list may replace its rows while it loads. The
        // width must be above 0 so that the click at the middle lands on the row.
        QTRY_VERIFY((row = findItem(window.contentItem(), u"fileDialogDelegate0"_s)) && row->property("file").toUrl() == wanted
                    && row->isVisible() && row->width() > 0);
        QTest::mouseClick(&window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        // The selection has to reach the dialog before accept, or the answer would not be the
        // clicked file.
        QTRY_COMPARE(dialog->property("selectedFile").toUrl(), wanted);
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_VERIFY(opened.has_value());
        QCOMPARE(*opened, std::optional<QString>(dir + u"/settings.json"_s));
        // An answered request leaves no open dialog, so the next one can start.
        QVERIFY(!picker.openDialog());

        std::optional<std::optional<QString>> saved;
        // The suggested name tries to climb two folders up.
        auto save = picker.saveFile(u"Export"_s, u"../../history.csv"_s, {u"csv"_s}, dir)
                        .then([&](std::optional<QString> path) { saved = path; });
        dialog = picker.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->property("fileMode").toInt(), 2);
        // Only the suggested name is taken, inside the folder.
        QCOMPARE(dialog->property("selectedFile").toUrl(), QUrl::fromLocalFile(dir + u"/history.csv"_s));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(saved.has_value());
        // The outer optional is set and the inner one is empty: an answer came, and it was a
        // cancel.
        QCOMPARE(*saved, std::nullopt);
    }
};

// Unlike a guiless main, this one creates a GUI application, which QQuickWindow needs.
QTEST_MAIN(FilePickerTest)
#include "filepickertest.moc"
