#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::i18n {

// Values for named placeholders, in the caller's order: fillers apply them one after the other.
using Params = QList<QPair<QString, QString>>;

// Replaces every "{name}" of each entry, entry by entry in the given order, literally. A value once
// inserted is not searched again by the same entry, but later entries see it.
QString fillPlaceholders(QString text, const Params &params);

// Locale tag -> (key -> text).
using LocaleTable = QHash<QString, QHash<QString, QString>>;
// Key -> (locale tag -> text).
using KeyTable = QHash<QString, QHash<QString, QString>>;
// Key -> text, or locale tag -> text.
using FlatTable = QHash<QString, QString>;

// A fixed key list whose texts each locale stores as a list in key order.
struct IndexedTable
{
    QStringList keys;
    QHash<QString, QStringList> texts;
};

// A fixed key list whose texts each locale stores as one string joined with a separator.
struct JoinedTable
{
    QStringList keys;
    QString separator;
    QHash<QString, QString> rows;
};

std::optional<QString> find(const LocaleTable &table, const QString &tag, const QString &key);

class AppLocale;
// The common chain: language_COUNTRY (when a country is set), the language, "en"; nothing if none holds it.
std::optional<QString> findCommon(const LocaleTable &table, const AppLocale &locale, const QString &key);
// "pt_BR" for pt with BR, "zh_TW" for zh with TW, else the language alone: the catalogs that know no
// other regional table form their first tag this way.
QString twoRegionTag(const AppLocale &locale);
// The common chain with the key itself as the last resort.
QString commonLookup(const LocaleTable &table, const AppLocale &locale, const QString &key);

// Reads the catalog data compiled in as resources (":/corvane/i18n/<catalog>.json"). Texts that name
// the support address or the product page carry build-time values in place of their tokens.
namespace data {
LocaleTable localeTable(const QString &catalog, const QString &table);
KeyTable keyTable(const QString &catalog, const QString &table);
FlatTable flatTable(const QString &catalog, const QString &table);
IndexedTable indexedTable(const QString &catalog, const QString &table);
JoinedTable joinedTable(const QString &catalog, const QString &table);
// Names of the catalogs compiled in, for tooling and the completeness checks.
QStringList catalogNames();
QString resourcePath(const QString &catalog);
QString supportEmail();
QString productUrl();
} // namespace data

} // namespace corvane::i18n
