#pragma once
#include "i18n/catalogdata.h"

#include <QJsonObject>

// Key sets per locale as the catalog descriptions state them (tests/i18n/data/coverage.json), and
// tables built from them whose every text names the locale that answered: "pt:share". The chain tests
// run the catalogs' lookups over these tables, so a result shows which table a locale reached.
namespace corvane::i18n::testing {

QJsonObject coverage();
QJsonObject coverageTable(const QString &catalog, const QString &table);
QStringList coverageLocales(const QString &catalog, const QString &table);
QStringList requiredKeys(const QString &catalog, const QString &table, const QString &locale);
QString englishText(const QString &catalog, const QString &table, const QString &key);

LocaleTable markedTable(const QString &catalog, const QString &table);
KeyTable markedKeyTable(const QString &catalog, const QString &table);
FlatTable markedFlat(const QString &catalog, const QString &table);
JoinedTable markedJoined(const QString &catalog, const QString &table);
IndexedTable markedIndexed(const QString &catalog, const QString &table);
QString mark(const QString &locale, const QString &key);

// Catalogs whose translations have landed: their checks fail instead of reporting
// (tests/i18n/data/enforced.json).
QStringList enforcedCatalogs();
// The texts a catalog table may keep equal to English, key -> {locales, reason, keep}
// (tests/i18n/data/same_as_english.json).
QJsonObject sameAsEnglish(const QString &catalog, const QString &table);
// A locale's glossary (src/i18n/glossary/<locale>.json); empty when it has none.
QJsonObject glossary(const QString &locale);

// Checks on how a text begins skip the right-to-left mark that opens some ar, fa, he and ur texts.
QString withoutLeadingMark(const QString &text);
// The text with its placeholders filled as a caller would: digits for counts, versions and years, a
// Latin host or name otherwise.
QString filledWithSamples(const QString &text);

// Spelling joiners a translation lacks, as the snippets around each one (listed, never failed on):
// a Sinhala virama before ra or ya without U+200D, and a Persian mi- or nemi- prefix joined straight
// to the letter after it without U+200C.
QStringList sinhalaJoinerFindings(const QString &text);
QStringList persianJoinerFindings(const QString &text);

// One row of the translation review (docs/i18n/review-settings-assistant.md).
struct ReviewRow
{
    QString locale;
    QString key;
    QString english;
    QString text;
    QString backTranslation;
};
// The review's rows in document order; *error names the first malformed line.
QList<ReviewRow> reviewRows(QString *error);

} // namespace corvane::i18n::testing
