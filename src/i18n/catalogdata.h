#pragma once
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvane::i18n {

class AppLocale;

// Values for named placeholders; where a name comes twice, its first entry counts.
using Params = QList<QPair<QString, QString>>;

// Fills every "{name}" of the text from the first entry of that name, literally, in one pass: a
// value once inserted is never searched again, by its own entry or any other.
QString fillPlaceholders(QString text, const Params &params);

// Locale tag -> (key -> text).
using LocaleTable = QHash<QString, QHash<QString, QString>>;
// Key -> (locale tag -> text). The inner maps hold a text or three once scoped to a language, and
// a hash that small costs over 2 KiB of slots where a map costs a node per text.
using KeyTable = QHash<QString, QMap<QString, QString>>;
// Key -> text, or locale tag -> text.
using FlatTable = QHash<QString, QString>;

// A fixed key list whose texts each locale stores as a list in key order.
struct IndexedTable {
    QStringList keys;
    QHash<QString, QStringList> texts;
};

// A fixed key list whose texts each locale stores as one string joined with a separator.
struct JoinedTable {
    QStringList keys;
    QString separator;
    QHash<QString, QString> rows;
};

std::optional<QString> find(const LocaleTable &table, const QString &tag, const QString &key);
// The text of the first tag, in the order given, whose table holds key (an empty tag holds nothing).
// Each catalog's lookup chain is its list of tags.
std::optional<QString> findFirst(const LocaleTable &table, std::initializer_list<QString> tags, const QString &key);

// The common chain: language_COUNTRY (when a country is set), the language, "en"; nothing if none holds it.
std::optional<QString> findCommon(const LocaleTable &table, const AppLocale &locale, const QString &key);
// "pt_BR" for pt with BR, "zh_TW" for zh with TW, else the language alone: the catalogs that know no
// other regional table form their first tag this way.
QString twoRegionTag(const AppLocale &locale);
// The common chain with the key itself as the last resort.
QString commonLookup(const LocaleTable &table, const AppLocale &locale, const QString &key);

// Reads the catalog data compiled in as resources, each catalog split by language
// (":/corvane/i18n/<language>/<catalog>.json", see catalogbundler.cpp): a read for a scope parses
// English and the scope's languages. Texts that name the support address or the product page carry
// build-time values in place of their tokens.
namespace data {

// The locale tags a table is read for: every tag, or English and the tags of a locale's language
// (the language's own and its regional ones, "pt" and "pt_BR"; a locale in the traditional script
// also keeps Chinese's, whose "zh_TW" some chains ask for whatever the language). Every lookup chain
// of a locale stays inside these, so a table read for the locale answers it exactly as the whole
// table would, at a fraction of the memory (a catalog holds some thirty languages).
class LocaleScope {
public:
    static LocaleScope all() { return LocaleScope(QString()); }
    static LocaleScope languageOf(const AppLocale &locale);
    // The scope of a locale tag ("zh_TW" keeps "zh", "zh_TW" and English).
    static LocaleScope languageOfTag(const QString &tag);

    bool keeps(const QString &tag) const;
    // The languages kept, in lower case and joined with commas; empty for every tag.
    const QString &key() const { return m_key; }
    // The languages kept, as key() names them (English is kept in every scope); empty for every tag.
    const QStringList &languages() const { return m_languages; }

private:
    explicit LocaleScope(QString key);
    QString m_key;
    QStringList m_languages;
};

LocaleTable localeTable(const QString &catalog, const QString &table, const LocaleScope &scope = LocaleScope::all());
// The scope applies to the locale level inside each key.
KeyTable keyTable(const QString &catalog, const QString &table, const LocaleScope &scope = LocaleScope::all());
// A flat table keyed by locale tags keeps the scope's tags; one keyed by text keys is whole in any
// scope (and read with the scope of the tables beside it, it shares their parse).
FlatTable flatTable(const QString &catalog, const QString &table, const LocaleScope &scope = LocaleScope::all());
IndexedTable indexedTable(const QString &catalog, const QString &table, const LocaleScope &scope = LocaleScope::all());
JoinedTable joinedTable(const QString &catalog, const QString &table, const LocaleScope &scope = LocaleScope::all());

// While one lives, the catalog parsed last stays kept for the next table read of that catalog in the
// same scope, even where the event loop runs meanwhile; otherwise it is kept only until the
// application's event loop next runs. tablesFor holds one around each Load, so the tables one Load
// reads share a parse.
class ParsedCatalogHold {
public:
    ParsedCatalogHold();
    ~ParsedCatalogHold();
    ParsedCatalogHold(const ParsedCatalogHold &) = delete;
    ParsedCatalogHold &operator=(const ParsedCatalogHold &) = delete;
};

// The number of catalog reads (a catalog's pieces for one scope, parsed) so far by this process, for
// tooling and the checks.
int catalogReads();

// A locale table read for scope's languages (or whole), read on first use and kept for the process:
// one entry per catalog, table and languages asked for, whose address never changes. Safe to call
// from any thread.
const LocaleTable &localeTableFor(const QString &catalog, const QString &table, const LocaleScope &scope);
// A catalog's "main" table, whole or for the language of one locale.
const LocaleTable &mainTable(const char *catalog, const LocaleScope &scope = LocaleScope::all());
const LocaleTable &mainTable(const char *catalog, const AppLocale &locale);

// The tables Load reads for scope's language (or for every language), read on first use and kept
// for the process: one entry per language asked for, whose address never changes. Safe to call
// from any thread.
template <auto Load>
const auto &tablesFor(const LocaleScope &scope)
{
    using Tables = std::decay_t<decltype(Load(scope))>;
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<const Tables>> read;
    const QMutexLocker lock(&mutex);
    std::unique_ptr<const Tables> &entry = read[scope.key()];
    if (!entry) {
        const ParsedCatalogHold hold;
        entry = std::make_unique<const Tables>(Load(scope));
    }
    return *entry;
}
template <auto Load>
const auto &tablesFor(const AppLocale &locale)
{
    return tablesFor<Load>(LocaleScope::languageOf(locale));
}

// Names of the catalogs compiled in, for tooling and the completeness checks.
QStringList catalogNames();
// A catalog as compiled in, its pieces for the scope merged, parsed anew; empty when its English
// piece is missing. For the checks.
QJsonObject catalogObject(const QString &catalog, const LocaleScope &scope);
// The languages a catalog has texts of ("en", "pt", ...), one piece each.
QStringList catalogLanguages(const QString &catalog);
QString resourcePath(const QString &catalog, const QString &language);
QString supportEmail();
QString productUrl();
} // namespace data

} // namespace corvane::i18n
