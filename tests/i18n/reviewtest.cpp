/*
 * Holds the translation review documents to the catalogs they quote. Both tests draw their data
 * rows from reviewDocuments() and parse the document afresh with reviewRows(), checking its error
 * string before they look at a row. The first test compares the sections a document covers with
 * the sections expected of it; the second takes one section at a time and compares its rows with
 * the catalog's texts.
 */
#include "fixture.h"

#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// The translation reviews (docs/i18n/review-*.md) quote their catalogs; a row whose English or text
// no longer matches the data is a review of something users no longer see.
class ReviewTest : public QObject {
    Q_OBJECT
private slots:
    void everySectionReviewed_data();
    void everySectionReviewed();
    void rowsMatchTheData_data();
    void rowsMatchTheData();
};

void ReviewTest::everySectionReviewed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("sections");
    for (const ReviewDocument &document : reviewDocuments())
        QTest::addRow("%s", qPrintable(document.catalog)) << document.path << document.sections;
}

void ReviewTest::everySectionReviewed()
{
    QFETCH(QString, path);
    QFETCH(QStringList, sections);
    QString error;
    const QList<ReviewRow> rows = reviewRows(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> reviewed;
    for (const ReviewRow &row : rows)
        reviewed.insert(row.locale);
    // Compared as sets, so order and repeats do not count. A section with no rows fails, and so
    // does a row for a section the document is not listed with; the other test filters by section
    // and would pass over such a row.
    QCOMPARE(reviewed, QSet<QString>(sections.begin(), sections.end()));
}

void ReviewTest::rowsMatchTheData_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("pinned");
    for (const ReviewDocument &document : reviewDocuments())
        for (const QString &section : document.sections)
            QTest::addRow("%s %s", qPrintable(document.catalog), qPrintable(section))
                << document.catalog << document.path << section << document.pinnedKeys;
}

void ReviewTest::rowsMatchTheData()
{
    QFETCH(QString, catalog);
    QFETCH(QString, path);
    QFETCH(QString, section);
    QFETCH(QStringList, pinned);
    QString error;
    QList<ReviewRow> rows = reviewRows(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    rows.removeIf([&](const ReviewRow &row) { return row.locale != section; });
    // A section whose tables hold fewer than eight texts reviews every one of them.
    const QHash<QString, QString> held = heldTexts(catalog, section);
    // A section holding 5 texts needs at least 5 rows, one holding 200 needs 8 to 12. The loop
    // below rejects a repeated key, so the count cannot be met with duplicates.
    QVERIFY2(rows.size() >= qMin<qsizetype>(8, held.size()) && rows.size() <= 12, qPrintable(QString::number(rows.size())));

    QSet<QString> keys;
    for (const ReviewRow &row : std::as_const(rows)) {
        QVERIFY2(!keys.contains(row.key), qPrintable(QStringLiteral("row twice: ") + row.key));
        keys.insert(row.key);
        QCOMPARE(row.english, catalogText(catalog, QStringLiteral("en"), row.key));
        QCOMPARE(row.text, catalogText(catalog, section, row.key));
        QVERIFY2(!row.backTranslation.trimmed().isEmpty(), qPrintable(row.key));
    }
    // The rows callers rely on that the section holds, and its longest text, are part of every review.
    for (const QString &key : pinned)
        if (held.contains(key))
            QVERIFY2(keys.contains(key), qPrintable(key));
    // An empty key means no candidate yet. Texts of equal length go to the smaller key, because
    // QHash has no fixed iteration order and the required row must not change between runs.
    QString longest;
    for (auto t = held.begin(); t != held.end(); ++t)
        if (longest.isEmpty() || t.value().size() > held.value(longest).size()
            || (t.value().size() == held.value(longest).size() && t.key() < longest))
            longest = t.key();
    QVERIFY2(keys.contains(longest), qPrintable(QStringLiteral("longest text not reviewed: ") + longest));
}

QTEST_GUILESS_MAIN(ReviewTest)
#include "reviewtest.moc"
