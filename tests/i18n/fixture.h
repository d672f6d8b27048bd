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

} // namespace corvane::i18n::testing
