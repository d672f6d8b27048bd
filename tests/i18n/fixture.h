#pragma once
#include "i18n/catalogdata.h"

#include <QHash>
#include <QJsonArray>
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
// The English texts a catalog table's languages still read through their fallback, awaiting a
// translation: groups of {locales, keys, reason} (tests/i18n/data/english_fallbacks.json).
QJsonArray englishFallbacks(const QString &catalog, const QString &table);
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

// The text a user of a review or pin section sees for a key, through the catalog's own lookup. A
// section is a locale tag ("de", "pt_BR", "zh_TW"), or "zh_TW/override" for the browser window
// catalog's Traditional Chinese override table read on its own. The downloads and help review reads
// its keys as "<catalog>/<key>" under the catalog name "downloads_help".
QString catalogText(const QString &catalog, const QString &section, const QString &key);
// The texts a section's own table holds, without any fallback.
QHash<QString, QString> heldTexts(const QString &catalog, const QString &section);

// A catalog's translation review (docs/i18n/review-<name>.md): its sections, one per translated
// locale (and table of its own), and the rows callers rely on, which every section that holds them
// shows.
struct ReviewDocument {
    QString catalog;
    QString path;
    QStringList sections;
    QStringList pinnedKeys;
};
QList<ReviewDocument> reviewDocuments();

// One row of a translation review.
struct ReviewRow {
    QString locale;
    QString key;
    QString english;
    QString text;
    QString backTranslation;
};
// A review's rows in document order; *error names the first malformed line.
QList<ReviewRow> reviewRows(const QString &path, QString *error);

} // namespace corvane::i18n::testing
