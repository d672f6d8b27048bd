/*
 * Builds one data row for each catalog and key that the coverage data quotes in English, then
 * compares the quoted text with what catalogText returns. The data function works out the rows
 * from coverage(), and the test function resolves the placeholders in the expected text before
 * comparing. The lookup takes no locale here, so the application locale has to be set to English
 * before the rows run.
 */
#include "fixture.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"

#include <QJsonObject>
#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// Every key that the catalog descriptions quote with an English text returns that text for an
// English user, through the catalog's own lookup.
class EnglishTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); }
    void quotedTexts_data();
    void quotedTexts();
};

namespace {

// Tables answered through another catalog's lookup.
QString lookupCatalog(const QString &catalog)
{
    // Coverage lists these tables under names of their own, but their texts are asked for as
    // browser_extra; a name not in the map is used as it stands.
    static const QHash<QString, QString> through{
        {QStringLiteral("extension"), QStringLiteral("browser_extra")},
        {QStringLiteral("extension_permission"), QStringLiteral("browser_extra")},
    };
    return through.value(catalog, catalog);
}

// Where one catalog holds a key in several tables, the table its chain reads first answers.
QStringList chainOrder(const QString &catalog)
{
    if (catalog == QLatin1String("themes"))
        return {QStringLiteral("collection"), QStringLiteral("photo"), QStringLiteral("localized"),
                QStringLiteral("curated"), QStringLiteral("wallpaper")};
    return {};
}

} // namespace

void EnglishTextsTest::quotedTexts_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QJsonObject root = coverage();
    for (const QString &catalog : root.keys()) {
        const QJsonObject tables = root.value(catalog).toObject();
        // Reset per catalog: the first table that holds a key supplies its expected text, so a
        // later table with another text adds no second row.
        QSet<QString> seen;
        QStringList order = chainOrder(catalog);
        // Tables outside the chain follow in the sorted order of QJsonObject keys.
        for (const QString &table : tables.keys())
            if (!order.contains(table))
                order << table;
        for (const QString &table : order) {
            const QJsonObject t = tables.value(table).toObject();
            if (t.value(QStringLiteral("kind")).toString() == QLatin1String("localeText"))
                continue;
            if (!t.value(QStringLiteral("locales")).toVariant().toStringList().contains(QStringLiteral("en")))
                continue;
            const QJsonObject english = t.value(QStringLiteral("english")).toObject();
            for (auto it = english.begin(); it != english.end(); ++it) {
                if (seen.contains(it.key()))
                    continue;
                seen.insert(it.key());
                // The row name keeps the coverage catalog, so a failure points to the quoted entry
                // even when another catalog answers.
                QTest::addRow("%s/%s", qPrintable(catalog), qPrintable(it.key()))
                    << lookupCatalog(catalog) << it.key() << it.value().toString();
            }
        }
    }
}

void EnglishTextsTest::quotedTexts()
{
    QFETCH(QString, catalog);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVERIFY2(hasCatalog(catalog), qPrintable(catalog));
    QString resolved = expected;
    resolved.replace(QStringLiteral("@support_email@"), data::supportEmail());
    resolved.replace(QStringLiteral("@product_url@"), data::productUrl());
    QCOMPARE(catalogText(catalog, key), resolved);
}

QTEST_GUILESS_MAIN(EnglishTextsTest)
#include "englishtextstest.moc"
