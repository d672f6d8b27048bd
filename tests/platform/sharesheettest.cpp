/*
 * Checks which share requests reach a sheet and what the caller gets back. The fake sheet records
 * the requests that reach it and answers with a preset outcome, while one with neither a file nor
 * visible text ends as Dismissed without being recorded. The sheet for a platform without sharing
 * answers Unavailable to requests that the fake would take.
 */
#include "platform/sharesheet.h"
#include "support/awaittask.h"

#include <QTest>

using namespace corvane::platform;
using corvane::testsupport::awaitTask;

// Stands outside any namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(ShareOutcome)

namespace {

ShareRequest request(const QString &text, bool withFile)
{
    ShareRequest r;
    r.text = text;
    // The file is only named, never created.
    if (withFile)
        r.files.append({QStringLiteral("/tmp/clip.mp4"), QStringLiteral("video/mp4")});
    r.anchor = QRectF(10, 20, 30, 40);
    return r;
}

} // namespace

class ShareSheetTest : public QObject {
    Q_OBJECT
private slots:
    void requestsReachTheSheet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("reaches");
        QTest::addRow("file") << QString() << true << true;
        QTest::addRow("text") << QStringLiteral("https://example.com/") << false << true;
        // White space alone counts as nothing to share.
        QTest::addRow("blank text") << QStringLiteral("  \n") << false << false;
        QTest::addRow("nothing") << QString() << false << false;
    }

    void requestsReachTheSheet()
    {
        QFETCH(QString, text);
        QFETCH(bool, withFile);
        QFETCH(bool, reaches);
        FakeShareSheet sheet;
        // Preset to Shared, so Dismissed can only mean that the request was turned away.
        sheet.outcome = ShareOutcome::Shared;
        const ShareOutcome outcome = awaitTask(sheet.share(request(text, withFile)));
        QCOMPARE(outcome, reaches ? ShareOutcome::Shared : ShareOutcome::Dismissed);
        QCOMPARE(sheet.requests.size(), reaches ? 1 : 0);
        if (reaches) {
            QCOMPARE(sheet.requests.at(0).text, text);
            QCOMPARE(sheet.requests.at(0).files.size(), withFile ? 1 : 0);
            QCOMPARE(sheet.requests.at(0).anchor, QRectF(10, 20, 30, 40));
        }
    }

    // This platform has no share sheet: every real request is unavailable.
    void linuxAnswersUnavailable()
    {
        UnavailableShareSheet sheet;
        QVERIFY(!sheet.available());
        QCOMPARE(awaitTask(sheet.share(request(QString(), true))), ShareOutcome::Unavailable);
        QCOMPARE(awaitTask(sheet.share(request(QStringLiteral("text"), false))), ShareOutcome::Unavailable);
    }
};

QTEST_GUILESS_MAIN(ShareSheetTest)
#include "sharesheettest.moc"
