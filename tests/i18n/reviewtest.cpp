#include "fixture.h"
#include "i18n/settingsstrings.h"

#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// The translation review (docs/i18n/review-settings-assistant.md) quotes the catalog; a row whose
// English or text no longer matches the data is a review of something users no longer see.
class ReviewTest : public QObject
{
    Q_OBJECT
private slots:
    void everyLocaleReviewed();
    void rowsMatchTheData_data();
    void rowsMatchTheData();
};

void ReviewTest::everyLocaleReviewed()
{
    QString error;
    const QList<ReviewRow> rows = reviewRows(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> reviewed;
    for (const ReviewRow &row : rows)
        reviewed.insert(row.locale);
    QStringList expected = coverageLocales(QStringLiteral("settings"), QStringLiteral("main"));
    expected.removeAll(QStringLiteral("en"));
    QCOMPARE(reviewed, QSet<QString>(expected.begin(), expected.end()));
}

void ReviewTest::rowsMatchTheData_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString &locale : coverageLocales(QStringLiteral("settings"), QStringLiteral("main")))
        if (locale != QLatin1String("en"))
            QTest::addRow("%s", qPrintable(locale)) << locale;
}

void ReviewTest::rowsMatchTheData()
{
    QFETCH(QString, locale);
    QString error;
    QList<ReviewRow> rows = reviewRows(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    rows.removeIf([&](const ReviewRow &row) { return row.locale != locale; });
    QVERIFY2(rows.size() >= 8 && rows.size() <= 12, qPrintable(QString::number(rows.size())));

    const AppLocale appLocale = AppLocale::fromTag(locale);
    QSet<QString> keys;
    for (const ReviewRow &row : std::as_const(rows)) {
        QVERIFY2(!keys.contains(row.key), qPrintable(QStringLiteral("row twice: ") + row.key));
        keys.insert(row.key);
        QCOMPARE(row.english, SettingsStrings::getForLocale(AppLocale(QStringLiteral("en")), row.key));
        QCOMPARE(row.text, SettingsStrings::getForLocale(appLocale, row.key));
        QVERIFY2(!row.backTranslation.trimmed().isEmpty(), qPrintable(row.key));
    }
    // The rows callers rely on, and the locale's longest text, are part of every review.
    for (const char *pinned : {"ossel_couldnt_read_prefix", "ossel_no_quick_answer", "a11y_bold_text_title"})
        QVERIFY2(keys.contains(QLatin1String(pinned)), pinned);
    const auto texts = SettingsStrings::tables().main.value(locale);
    QString longest;
    for (auto t = texts.begin(); t != texts.end(); ++t)
        if (longest.isEmpty() || t.value().size() > texts.value(longest).size())
            longest = t.key();
    QVERIFY2(keys.contains(longest), qPrintable(QStringLiteral("longest text not reviewed: ") + longest));
}

QTEST_GUILESS_MAIN(ReviewTest)
#include "reviewtest.moc"
