#include "i18n/catalogdata.h"

#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "i18n/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>

#include <algorithm>
#include <atomic>
#include <utility>

namespace corvane::i18n {

using namespace Qt::StringLiterals;

QString fillPlaceholders(QString text, const Params &params)
{
    return fillPlaceholders(std::move(text), params, appLocaleCode(currentLocale()));
}

QString pluralCategory(const QString &localeCode, quint64 n)
{
    const QString language = localeCode.section(u'_', 0, 0);
    const quint64 n10 = n % 10, n100 = n % 100;
    // Languages whose numbers take one form.
    static const QStringList single{u"ja"_s, u"ko"_s, u"zh"_s, u"vi"_s, u"th"_s, u"id"_s, u"ms"_s};
    if (single.contains(language))
        return u"other"_s;
    if (language == "ar"_L1) {
        if (n == 0)
            return u"zero"_s;
        if (n == 1)
            return u"one"_s;
        if (n == 2)
            return u"two"_s;
        if (n100 >= 3 && n100 <= 10)
            return u"few"_s;
        if (n100 >= 11)
            return u"many"_s;
        return u"other"_s;
    }
    if (language == "ru"_L1 || language == "pl"_L1) {
        if (language == "ru"_L1 ? n10 == 1 && n100 != 11 : n == 1)
            return u"one"_s;
        if (n10 >= 2 && n10 <= 4 && !(n100 >= 12 && n100 <= 14))
            return u"few"_s;
        return u"many"_s;
    }
    if (language == "cs"_L1)
        return n == 1 ? u"one"_s : n >= 2 && n <= 4 ? u"few"_s
                                                    : u"other"_s;
    if (language == "he"_L1)
        return n == 1 ? u"one"_s : n == 2 ? u"two"_s
                                          : u"other"_s;
    if (language == "tl"_L1)
        return n10 == 4 || n10 == 6 || n10 == 9 ? u"other"_s : u"one"_s;
    // Zero and one share a form.
    static const QStringList zeroIsOne{u"fr"_s, u"hi"_s, u"bn"_s, u"fa"_s, u"si"_s};
    if (zeroIsOne.contains(language) || localeCode == "pt_BR"_L1)
        return n == 0 || n == 1 ? u"one"_s : u"other"_s;
    return n == 1 ? u"one"_s : u"other"_s;
}

namespace {

// The form of one "{name|cat:text|cat:text}" block for value; nothing when the block has neither
// the category's form nor "other".
std::optional<QString> pluralForm(QStringView forms, const QString &category, const QString &value)
{
    std::optional<QString> other;
    for (const QStringView form : forms.split(u'|')) {
        const qsizetype colon = form.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView name = form.left(colon);
        QString text = form.mid(colon + 1).toString().replace(u'#', value);
        if (name == category)
            return text;
        if (name == u"other")
            other = std::move(text);
    }
    return other;
}

} // namespace

namespace {

// A value that carries its own direction marks (an override, an embedding, an isolate: U+202A to
// U+202E, U+2066 to U+2069) is put in an isolate of its own, so a page title or a file name cannot
// turn the words of the text around it. A closing mark the value did not open would close that
// isolate early (U+2069) or an embedding of the text around it (U+202C), so it is dropped; an
// isolate the value left open gets its end, and the outer end closes the embeddings inside.
// A paragraph separator (U+2029, a line break, U+001C to U+001E, U+0085) ends every isolate and
// override before it, so the closing marks after it would match nothing and an override opened
// after it would run on over the rest of the text: inside a sealed value each becomes a space.
QString directionSealed(const QString &value)
{
    const auto isMark = [](QChar c) {
        return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    };
    if (std::none_of(value.cbegin(), value.cend(), isMark))
        return value;
    // What the value has opened, innermost last: true for an isolate, false for an embedding or override.
    QList<bool> open;
    QString out;
    out.reserve(value.size() + 4);
    out.append(QChar(0x2068));
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u == 0x2029 || u == u'\n' || u == u'\r' || (u >= 0x1C && u <= 0x1E) || u == 0x85)
            c = QLatin1Char(' ');
        if (u == 0x2069) {
            // Ends the innermost isolate and every embedding opened in it; none open: not the value's to close.
            const auto isolate = std::find(open.crbegin(), open.crend(), true);
            if (isolate == open.crend())
                continue;
            open.resize(open.crend() - isolate - 1);
        } else if (u == 0x202C) {
            // Ends an embedding opened since the innermost isolate, or nothing.
            if (open.isEmpty() || open.last())
                continue;
            open.removeLast();
        } else if (u >= 0x2066 && u <= 0x2068) {
            open.append(true);
        } else if (u >= 0x202A && u <= 0x202E) {
            open.append(false);
        }
        out.append(c);
    }
    out.append(QString(open.count(true) + 1, QChar(0x2069)));
    return out;
}

} // namespace

QString fillPlaceholders(QString text, const Params &params, const QString &localeCode)
{
    if (params.isEmpty())
        return text;
    // One pass over the text: each "{name}" or "{name|forms}" is filled from the first entry of that
    // name, and what a value brings in is never read again, so a value holding "{n}" (a file name, a
    // page title) stays as it is whatever the entries' order.
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(u'{'); at >= 0;) {
        const qsizetype end = text.indexOf(u'}', at);
        if (end < 0)
            break;
        const QStringView inner = QStringView(text).mid(at + 1, end - at - 1);
        const qsizetype bar = inner.indexOf(u'|');
        const QStringView name = bar < 0 ? inner : inner.left(bar);
        std::optional<QString> filled;
        for (const auto &[entry, value] : params) {
            if (entry != name)
                continue;
            if (bar < 0) {
                filled = directionSealed(value);
            } else {
                // A plural block takes the form of a whole number's category; any other value, or a
                // block with neither that form nor "other", leaves it as it is.
                bool whole = false;
                const qint64 count = value.toLongLong(&whole);
                if (whole)
                    filled = pluralForm(inner.mid(bar + 1), pluralCategory(localeCode, count < 0 ? 0 - quint64(count) : quint64(count)), value);
            }
            break;
        }
        if (!filled) {
            at = text.indexOf(u'{', at + 1);
            continue;
        }
        out += QStringView(text).mid(copied, at - copied);
        out += *filled;
        copied = end + 1;
        at = text.indexOf(u'{', copied);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

std::optional<QString> find(const LocaleTable &table, const QString &tag, const QString &key)
{
    if (tag.isEmpty())
        return std::nullopt;
    const auto locale = table.constFind(tag);
    if (locale == table.constEnd())
        return std::nullopt;
    const auto text = locale->constFind(key);
    if (text == locale->constEnd())
        return std::nullopt;
    return *text;
}

std::optional<QString> findFirst(const LocaleTable &table, std::initializer_list<QString> tags, const QString &key)
{
    for (const QString &tag : tags) {
        if (auto text = find(table, tag, key))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> findCommon(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return findFirst(table, {locale.regionalTag(), locale.language(), QStringLiteral("en")}, key);
}

QString twoRegionTag(const AppLocale &locale)
{
    if (locale.language() == QLatin1String("pt") && locale.country() == QLatin1String("BR"))
        return QStringLiteral("pt_BR");
    if (locale.language() == QLatin1String("zh") && locale.country() == QLatin1String("TW"))
        return QStringLiteral("zh_TW");
    return locale.language();
}

QString commonLookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return findCommon(table, locale, key).value_or(key);
}

namespace data {

namespace {

// "pt" of "pt_BR" or "pt-BR".
QStringView languagePart(QStringView tag)
{
    for (qsizetype i = 0; i < tag.size(); ++i) {
        if (tag[i] == QLatin1Char('_') || tag[i] == QLatin1Char('-'))
            return tag.left(i);
    }
    return tag;
}

} // namespace

LocaleScope::LocaleScope(QString key)
    : m_key(std::move(key))
    , m_languages(m_key.isEmpty() ? QStringList() : m_key.split(QLatin1Char(',')))
{
}

LocaleScope LocaleScope::languageOf(const AppLocale &locale)
{
    const QString language = languagePart(locale.language()).toString().toLower();
    if (language.isEmpty() || language == QLatin1String("zh") || locale.script().compare(QLatin1String("hant"), Qt::CaseInsensitive) != 0)
        return LocaleScope(language);
    return LocaleScope(language + QStringLiteral(",zh"));
}

LocaleScope LocaleScope::languageOfTag(const QString &tag)
{
    return LocaleScope(languagePart(tag).toString().toLower());
}

bool LocaleScope::keeps(const QString &tag) const
{
    if (m_languages.isEmpty() || tag.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return true;
    const QStringView language = languagePart(tag);
    return std::any_of(m_languages.cbegin(), m_languages.cend(),
                       [language](const QString &kept) { return language.compare(kept, Qt::CaseInsensitive) == 0; });
}

QString supportEmail() { return QStringLiteral(CORVANE_SUPPORT_EMAIL); }
QString productUrl() { return QStringLiteral(CORVANE_PRODUCT_URL); }

QString resourcePath(const QString &catalog, const QString &language)
{
    return QStringLiteral(":/corvane/i18n/") + language + u'/' + catalog + QStringLiteral(".json");
}

namespace {

// Catalog -> the languages of its pieces, from the resource folders' names alone: a file's entry read
// (a QFileInfo, a listing that filters by type) reads the head of its data, and the kernel maps the
// pages around each head read, some forty languages of every catalog.
struct ResourceFolder : QResource {
    using QResource::QResource;
    using QResource::children;
};

const QHash<QString, QStringList> &pieceIndex()
{
    static const QHash<QString, QStringList> index = [] {
        QHash<QString, QStringList> byCatalog;
        const QString root = QStringLiteral(":/corvane/i18n/");
        QStringList languages = ResourceFolder(root).children();
        languages.sort();
        for (const QString &language : std::as_const(languages)) {
            for (const QString &file : ResourceFolder(root + language).children()) {
                if (file.endsWith(QLatin1String(".json")))
                    byCatalog[file.chopped(5)].append(language);
            }
        }
        return byCatalog;
    }();
    return index;
}

} // namespace

QStringList catalogNames()
{
    QStringList names = pieceIndex().keys();
    names.sort();
    return names;
}

QStringList catalogLanguages(const QString &catalog)
{
    return pieceIndex().value(catalog);
}

namespace {

QString resolveTokens(QString text)
{
    if (text.contains(QLatin1Char('@'))) {
        text.replace(QStringLiteral("@support_email@"), supportEmail());
        text.replace(QStringLiteral("@product_url@"), productUrl());
    }
    return text;
}

// The catalog read last, for the languages of one scope. A catalog's tables are read one after the
// other, and each read would otherwise parse its pieces again (settings.json holds three tables in
// 1.2 MB). It is released once the application's event loop runs and no hold is open, so the process
// does not keep a parsed catalog of a few MiB for its life; without an application object nothing is
// kept.
struct LastParsed {
    QMutex mutex;
    // The catalog and the scope's key.
    QString catalog;
    QJsonObject root;
    int holds = 0;
    bool releaseQueued = false;
    // The event loop ran while a hold was open: the last hold to close releases.
    bool releaseDue = false;
};

LastParsed &lastParsed()
{
    static LastParsed last;
    return last;
}

std::atomic<int> parses{0};

void releaseLastParsed()
{
    LastParsed &last = lastParsed();
    QJsonObject released; // freed after the lock
    const QMutexLocker lock(&last.mutex);
    last.releaseQueued = false;
    if (last.holds > 0) {
        last.releaseDue = true;
        return;
    }
    released.swap(last.root);
    last.catalog.clear();
}

// Adds what from holds and into lacks; objects both hold are merged member by member. The pieces of
// a catalog share their shape and part its texts by language, so merged they are the catalog.
void mergeInto(QJsonObject &into, const QJsonObject &from)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        const auto at = into.find(it.key());
        if (at == into.end()) {
            into.insert(it.key(), it.value());
        } else if (at->isObject() && it->isObject()) {
            QJsonObject inner = at->toObject();
            mergeInto(inner, it->toObject());
            *at = inner;
        }
    }
}

std::optional<QJsonObject> readPiece(const QString &catalog, const QString &language)
{
    QFile file(resourcePath(catalog, language));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCCritical(lcI18n) << "catalog data unreadable:" << catalog << language << error.errorString();
        return std::nullopt;
    }
    return doc.object();
}

// The catalog's pieces for the scope merged: English and the scope's languages, or every piece.
std::optional<QJsonObject> readCatalog(const QString &catalog, const LocaleScope &scope)
{
    std::optional<QJsonObject> root = readPiece(catalog, QStringLiteral("en"));
    if (!root) {
        qCCritical(lcI18n) << "catalog data missing:" << catalog;
        return std::nullopt;
    }
    // A language the catalog has no texts of has no piece.
    const QStringList pieces = catalogLanguages(catalog);
    const QStringList &languages = scope.languages().isEmpty() ? pieces : scope.languages();
    for (const QString &language : languages) {
        if (language == QLatin1String("en") || !pieces.contains(language))
            continue;
        if (const std::optional<QJsonObject> piece = readPiece(catalog, language))
            mergeInto(*root, *piece);
    }
    return root;
}

std::optional<QJsonObject> catalogRoot(const QString &catalog, const LocaleScope &scope)
{
    LastParsed &last = lastParsed();
    const QString name = catalog + u'/' + scope.key();
    {
        const QMutexLocker lock(&last.mutex);
        if (!last.catalog.isEmpty() && last.catalog == name)
            return last.root;
    }
    // Read outside the lock: another thread's read of another catalog does not wait for this one.
    const std::optional<QJsonObject> read = readCatalog(catalog, scope);
    if (!read)
        return std::nullopt;
    parses.fetch_add(1, std::memory_order_relaxed);
    const QJsonObject &root = *read;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return root;
    QJsonObject replaced; // freed after the lock
    bool queueRelease = false;
    {
        const QMutexLocker lock(&last.mutex);
        replaced.swap(last.root);
        last.catalog = name;
        last.root = root;
        queueRelease = !std::exchange(last.releaseQueued, true);
    }
    if (queueRelease)
        QMetaObject::invokeMethod(
            app, [] { releaseLastParsed(); }, Qt::QueuedConnection);
    return root;
}

QJsonObject tableObject(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const std::optional<QJsonObject> root = catalogRoot(catalog, scope);
    if (!root)
        return {};
    const QJsonObject object = root->value(table).toObject();
    if (object.isEmpty())
        qCCritical(lcI18n) << "catalog table missing:" << catalog << table;
    return object;
}

// The object's entries whose keys the scope keeps (every entry for a scope of every tag). A key
// table's small per-key maps are QMaps (see KeyTable).
template <typename Map = QHash<QString, QString>>
Map stringMap(const QJsonObject &object, const LocaleScope &scope = LocaleScope::all())
{
    Map map;
    if constexpr (std::is_same_v<Map, QHash<QString, QString>>)
        map.reserve(scope.key().isEmpty() ? object.size() : 0);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (scope.keeps(it.key()))
            map.insert(it.key(), resolveTokens(it.value().toString()));
    }
    return map;
}

QStringList stringList(const QJsonArray &array)
{
    QStringList list;
    list.reserve(array.size());
    for (const auto &value : array)
        list << resolveTokens(value.toString());
    return list;
}

} // namespace

ParsedCatalogHold::ParsedCatalogHold()
{
    LastParsed &last = lastParsed();
    const QMutexLocker lock(&last.mutex);
    ++last.holds;
}

ParsedCatalogHold::~ParsedCatalogHold()
{
    LastParsed &last = lastParsed();
    QJsonObject released; // freed after the lock
    const QMutexLocker lock(&last.mutex);
    if (--last.holds == 0 && std::exchange(last.releaseDue, false)) {
        released.swap(last.root);
        last.catalog.clear();
    }
}

QJsonObject catalogObject(const QString &catalog, const LocaleScope &scope)
{
    return readCatalog(catalog, scope).value_or(QJsonObject());
}

int catalogReads()
{
    return parses.load(std::memory_order_relaxed);
}

LocaleTable localeTable(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const QJsonObject data = tableObject(catalog, table, scope).value(QStringLiteral("data")).toObject();
    LocaleTable result;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (scope.keeps(it.key()))
            result.insert(it.key(), stringMap(it.value().toObject()));
    }
    return result;
}

const LocaleTable &mainTable(const char *catalog, const LocaleScope &scope)
{
    return localeTableFor(QString::fromLatin1(catalog), QStringLiteral("main"), scope);
}

const LocaleTable &mainTable(const char *catalog, const AppLocale &locale)
{
    return mainTable(catalog, LocaleScope::languageOf(locale));
}

const LocaleTable &localeTableFor(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    // A lock of its own per table: a read of one catalog on a worker holds up a lookup of another
    // on the UI thread no longer than it takes to find its entry.
    struct Entry {
        QMutex mutex;
        std::unique_ptr<const LocaleTable> table;
    };
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<Entry>> read;
    Entry *entry = nullptr;
    {
        const QMutexLocker lock(&mutex);
        std::unique_ptr<Entry> &slot = read[catalog + QLatin1Char('/') + table + QLatin1Char('/') + scope.key()];
        if (!slot)
            slot = std::make_unique<Entry>();
        entry = slot.get();
    }
    const QMutexLocker lock(&entry->mutex);
    if (!entry->table)
        entry->table = std::make_unique<const LocaleTable>(localeTable(catalog, table, scope));
    return *entry->table;
}

KeyTable keyTable(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const QJsonObject data = tableObject(catalog, table, scope).value(QStringLiteral("data")).toObject();
    KeyTable result;
    result.reserve(data.size());
    for (auto it = data.begin(); it != data.end(); ++it)
        result.insert(it.key(), stringMap<QMap<QString, QString>>(it.value().toObject(), scope));
    return result;
}

FlatTable flatTable(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const QJsonObject object = tableObject(catalog, table, scope);
    // Texts under text keys are the same in every scope; texts under locale tags keep the scope's.
    const bool byTag = object.value(QStringLiteral("kind")).toString() != QLatin1String("flat");
    return stringMap(object.value(QStringLiteral("data")).toObject(), byTag ? scope : LocaleScope::all());
}

IndexedTable indexedTable(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const QJsonObject object = tableObject(catalog, table, scope);
    IndexedTable result;
    result.keys = stringList(object.value(QStringLiteral("keys")).toArray());
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (scope.keeps(it.key()))
            result.texts.insert(it.key(), stringList(it.value().toArray()));
    }
    return result;
}

JoinedTable joinedTable(const QString &catalog, const QString &table, const LocaleScope &scope)
{
    const QJsonObject object = tableObject(catalog, table, scope);
    JoinedTable result;
    result.keys = stringList(object.value(QStringLiteral("keys")).toArray());
    result.separator = object.value(QStringLiteral("separator")).toString();
    result.rows = stringMap(object.value(QStringLiteral("data")).toObject(), scope);
    return result;
}

} // namespace data
} // namespace corvane::i18n
