/*
 * Holds the site store's categories in memory, keeps them in the preferences, and reconciles them
 * with the cloud and with a change of account. A local edit loads first, changes the list and ends
 * in save(), which stores, notifies and pushes. A removal also leaves a timed record;
 * mergeRemote() unites these with the cloud's, so that another device's older copy does not bring
 * the item back. What comes from the cloud or from an account change is stored and announced but
 * not pushed from here.
 */
#include "accounts/sitestoreservice.h"

#include "accounts/logging.h"
#include "platform/clock.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/deletionrecords.h"
#include "platform/prefsstore.h"
#include "settings/orderedjson.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace corvane::accounts {

namespace {

// Text of any stored value: missing or null give the fallback.
QString textOf(const QJsonValue &value, const QString &fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    return settings::jsonValueAsText(value);
}

// The hook is taken by value so that the coroutine's frame keeps it, with whatever it captured,
// until the push ends.
QCoro::Task<> runPush(std::function<QCoro::Task<bool>()> hook)
{
    co_await hook();
}
} // namespace

QJsonObject SiteStoreEntry::toJson() const
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
}

SiteStoreEntry SiteStoreEntry::fromJson(const QJsonObject &json)
{
    return {textOf(json.value(QStringLiteral("url")), QString()), textOf(json.value(QStringLiteral("title")), QString())};
}

QJsonObject SiteStoreCategory::toJson() const
{
    QJsonArray array;
    for (const SiteStoreEntry &site : sites)
        array.append(site.toJson());
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("sites"), array}};
}

SiteStoreCategory SiteStoreCategory::fromJson(const QJsonObject &json)
{
    SiteStoreCategory category;
    const QJsonValue id = json.value(QStringLiteral("id"));
    // A missing or null id gets a new one, while an id stored as empty text stays empty.
    category.id = id.isUndefined() || id.isNull() ? SiteStoreService::newCategoryId() : textOf(id, QString());
    category.name = textOf(json.value(QStringLiteral("name")), QStringLiteral("Category"));
    // A value that is not a list reads as an empty one, and entries that are not objects are
    // skipped, so damaged data costs the sites and not the category.
    for (const QJsonValue &site : json.value(QStringLiteral("sites")).toArray()) {
        if (site.isObject())
            category.sites.append(SiteStoreEntry::fromJson(site.toObject()));
    }
    return category;
}

SiteStoreService::SiteStoreService(platform::PrefsStore *store, QObject *parent, const platform::CloudSyncPolicy *policy)
    : QObject(parent)
    , m_store(store)
    , m_policy(policy)
{
}

SiteStoreService::~SiteStoreService() = default;

platform::PrefsStore &SiteStoreService::store() const { return m_store ? *m_store : platform::PrefsStore::instance(); }

QString SiteStoreService::newCategoryId()
{
    // Microseconds of the wall clock, kept increasing so two categories made at once differ.
    static qint64 last = 0;
    // At 5 ms the first id is cat_5000, and a second one within the same millisecond is cat_5001.
    // A clock that is set back does not lower the number while the program runs.
    qint64 micros = platform::Clock::instance().now().toMSecsSinceEpoch() * 1000;
    if (micros <= last)
        micros = last + 1;
    last = micros;
    return QStringLiteral("cat_") + QString::number(micros);
}

QList<SiteStoreCategory> SiteStoreService::parseList(const QJsonArray &array)
{
    QList<SiteStoreCategory> out;
    for (const QJsonValue &item : array) {
        if (item.isObject())
            out.append(SiteStoreCategory::fromJson(item.toObject()));
    }
    return out;
}

// There is no wait inside, so the list is ready when the call returns, and the edits that await it
// go on at once.
QCoro::Task<> SiteStoreService::load()
{
    // Reading again would replace the list in memory, so it is done just once here; reload() is
    // the way to force it.
    if (m_loaded)
        co_return;
    reload();
}

void SiteStoreService::reload()
{
    m_categories.clear();
    const QString text = store().getString(storeKey).value_or(QString());
    // No stored text is the normal first start and gives an empty list without a warning. Text
    // that cannot be parsed is treated like one that is not a list; it stays in the preferences
    // until the next write.
    if (!text.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (doc.isArray())
            m_categories = parseList(doc.array());
        else
            qCWarning(lcAccounts) << "the stored site store is not a list; starting empty";
    }
    m_loaded = true;
    emit changed();
}

// The position holds only until the list changes, so it is looked up anew in each edit, after the
// load.
std::optional<qsizetype> SiteStoreService::byId(const QString &id) const
{
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
        if (m_categories.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

QJsonArray SiteStoreService::toJsonList() const
{
    QJsonArray array;
    for (const SiteStoreCategory &category : m_categories)
        array.append(category.toJson());
    return array;
}

// Writes the list and claims its categories, but neither notifies nor pushes. Callers that bring
// in remote or account data use it in place of save() so that the data is not sent straight back.
void SiteStoreService::persistOnly()
{
    // The stored text keeps its keys in the order id, name, sites and url, title.
    QList<QByteArray> categories;
    for (const SiteStoreCategory &category : std::as_const(m_categories)) {
        QList<QByteArray> sites;
        for (const SiteStoreEntry &site : category.sites) {
            // A QJsonObject sorts its keys and would put title before url, hence the ordered one.
            settings::OrderedJsonObject entry;
            entry.insert(QStringLiteral("url"), site.url);
            entry.insert(QStringLiteral("title"), site.title);
            sites.append(entry.toJson());
        }
        settings::OrderedJsonObject object;
        object.insert(QStringLiteral("id"), category.id);
        object.insert(QStringLiteral("name"), category.name);
        // The sites are already JSON text; inserted as a plain value they would become one quoted
        // string.
        object.insertEncoded(QStringLiteral("sites"), settings::encodeJsonArray(sites));
        categories.append(object.toJson());
    }
    store().setString(storeKey, QString::fromUtf8(settings::encodeJsonArray(categories)));
    // Whatever wrote them, the categories held now were made under the account that syncs (none:
    // signed out, and the next account takes them).
    QStringList ids;
    for (const SiteStoreCategory &category : std::as_const(m_categories))
        ids.append(category.id);
    platform::SyncedRecords(store(), syncedKey).claim(ids, platform::AccountRecords::current(m_policy));
}

void SiteStoreService::pushToCloud()
{
    if (m_cloudPush) {
        // Not awaited: the change is done once it is stored.
        [[maybe_unused]] auto push = runPush(m_cloudPush);
    }
}

QCoro::Task<> SiteStoreService::save()
{
    // Stored first, so that listeners and the push hook find the change already written.
    persistOnly();
    emit changed();
    pushToCloud();
    co_return;
}

QCoro::Task<SiteStoreCategory> SiteStoreService::addCategory(QString name)
{
    co_await load();
    name = name.trimmed();
    // Names need not be unique: two categories may share one, and the id tells them apart.
    SiteStoreCategory category{newCategoryId(), name.isEmpty() ? QStringLiteral("Category") : name, {}};
    m_categories.append(category);
    co_await save();
    co_return category;
}

QCoro::Task<> SiteStoreService::renameCategory(QString id, QString name)
{
    co_await load();
    const auto index = byId(id);
    name = name.trimmed();
    // An unknown id or a blank name ends here, with nothing written, announced or pushed.
    if (!index || name.isEmpty())
        co_return;
    m_categories[*index].name = name;
    co_await save();
}

QCoro::Task<> SiteStoreService::removeCategory(QString id)
{
    co_await load();
    // Recorded only when a category really went. The empty url marks the record as one for the
    // whole category, so its sites need none of their own.
    if (m_categories.removeIf([&id](const SiteStoreCategory &category) { return category.id == id; }) > 0)
        recordDeletion(id, QString());
    co_await save();
}

QCoro::Task<> SiteStoreService::addSite(QString categoryId, QString url, QString title)
{
    co_await load();
    const auto index = byId(categoryId);
    const QString trimmedUrl = url.trimmed();
    if (!index || trimmedUrl.isEmpty())
        co_return;
    // This refers into the category list, so nothing between here and the append may change that
    // list or wait.
    QList<SiteStoreEntry> &sites = m_categories[*index].sites;
    for (const SiteStoreEntry &site : std::as_const(sites)) {
        if (site.url == trimmedUrl)
            co_return;
    }
    const QString trimmedTitle = title.trimmed();
    sites.append({trimmedUrl, trimmedTitle.isEmpty() ? trimmedUrl : trimmedTitle});
    // Added again after a removal: the record of that removal no longer holds.
    forgetDeletion(categoryId, trimmedUrl);
    co_await save();
}

QCoro::Task<> SiteStoreService::removeSite(QString categoryId, QString url)
{
    co_await load();
    const auto index = byId(categoryId);
    if (!index)
        co_return;
    // The address is matched exactly as passed, without trimming, and a removal is recorded only
    // if a site matched.
    if (m_categories[*index].sites.removeIf([&url](const SiteStoreEntry &site) { return site.url == url; }) > 0)
        recordDeletion(categoryId, url);
    co_await save();
}

QCoro::Task<> SiteStoreService::applyRemote(QJsonValue value)
{
    if (!value.isArray())
        co_return;
    // Replaces the whole list, where mergeRemote() joins the two; local categories missing from
    // the value are lost, and no deletion records are read or written.
    m_categories = parseList(value.toArray());
    persistOnly();
    emit changed();
}

namespace {

// toJson() splits the key again at the first line break, so an address could hold one but a
// category id must not.
QString siteKey(const QString &categoryId, const QString &url) { return categoryId + QLatin1Char('\n') + url; }

// A site's record: removed, or added again after a removal; the later of two records of a site wins.
struct SiteRecord {
    QDateTime at;
    bool removed = true;
};

struct Deletions {
    QHash<QString, QDateTime> categories; // id -> when it went (invalid: stored without a time)
    QHash<QString, SiteRecord> sites;     // siteKey() -> record

    // A record saying that the site was added again is present but does not count as a removal.
    bool removesSite(const QString &key) const
    {
        const auto it = sites.constFind(key);
        return it != sites.constEnd() && it->removed;
    }
    void unite(const Deletions &other)
    {
        for (auto it = other.categories.begin(); it != other.categories.end(); ++it) {
            const auto own = categories.constFind(it.key());
            // Category records have no "added again" form: a new category gets a new id, so an old
            // record does not apply to it.
            if (own == categories.constEnd() || it.value() > *own)
                categories.insert(it.key(), it.value());
        }
        for (auto it = other.sites.begin(); it != other.sites.end(); ++it) {
            const auto own = sites.constFind(it.key());
            // A removal at 10:00 here and an addition at 10:05 there leave the addition, whichever
            // side is united into the other. On equal times the own record stays.
            if (own == sites.constEnd() || it->at > own->at)
                sites.insert(it.key(), *it);
        }
    }
};

// Kept as maps (category id -> true, a key of the site -> {category, url, at, removed}) so that a
// push, a merge of the fields it names, adds its records to the cloud's without dropping another
// device's.
QString siteField(const QString &key)
{
    // The same category and address give the same name on each device, so their records meet in
    // one field. The hash cannot be turned back, which is why the record also carries both texts.
    return QLatin1Char('s') + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

Deletions readDeletions(const QJsonObject &deleted)
{
    Deletions out;
    const QJsonObject categories = deleted.value(QStringLiteral("categories")).toObject();
    // A category's record holds the time it went; older ones hold true.
    for (auto it = categories.begin(); it != categories.end(); ++it)
        out.categories.insert(it.key(), platform::DeletionRecords::parseTime(it.value().toString()));
    const QJsonObject sites = deleted.value(QStringLiteral("sites")).toObject();
    for (auto it = sites.begin(); it != sites.end(); ++it) {
        const QJsonObject site = it.value().toObject();
        const QString category = site.value(QStringLiteral("category")).toString();
        const QString url = site.value(QStringLiteral("url")).toString();
        // Without both parts no key can be built, so the record is skipped.
        if (category.isEmpty() || url.isEmpty())
            continue;
        SiteRecord record;
        record.at = QDateTime::fromString(site.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
        // A record without this field counts as a removal.
        record.removed = site.value(QStringLiteral("removed")).toBool(true);
        Deletions one;
        one.sites.insert(siteKey(category, url), record);
        // United and not simply inserted: the field's name is not checked against its contents, so
        // two fields may name one site, and the later record has to win whatever their order.
        out.unite(one);
    }
    return out;
}

// Empty maps are left out: a merge would write them over the cloud's records.
QJsonObject toJson(const Deletions &deletions)
{
    QJsonObject categories;
    // A record without a time goes out as true, the form readDeletions() takes in again as one
    // without a time.
    for (auto it = deletions.categories.begin(); it != deletions.categories.end(); ++it)
        categories.insert(it.key(), it.value().isValid() ? QJsonValue(platform::DeletionRecords::timeText(it.value())) : QJsonValue(true));
    QJsonObject sites;
    for (auto it = deletions.sites.begin(); it != deletions.sites.end(); ++it)
        sites.insert(siteField(it.key()), QJsonObject{{QStringLiteral("category"), it.key().section(QLatin1Char('\n'), 0, 0)},
                                                      {QStringLiteral("url"), it.key().section(QLatin1Char('\n'), 1)},
                                                      {QStringLiteral("at"), it->at.toUTC().toString(Qt::ISODateWithMs)},
                                                      {QStringLiteral("removed"), it->removed}});
    QJsonObject out;
    if (!categories.isEmpty())
        out.insert(QStringLiteral("categories"), categories);
    if (!sites.isEmpty())
        out.insert(QStringLiteral("sites"), sites);
    return out;
}

// The records that left the window of platform::DeletionRecords go.
void trim(Deletions &deletions)
{
    // Both kinds share one map, kept apart by a first letter: category cat_5 becomes "ccat_5", and
    // a site in it starts with "scat_5". The letter is cut off again below.
    QHash<QString, QDateTime> times;
    for (auto it = deletions.categories.cbegin(); it != deletions.categories.cend(); ++it)
        times.insert(QLatin1Char('c') + it.key(), it.value());
    for (auto it = deletions.sites.cbegin(); it != deletions.sites.cend(); ++it)
        times.insert(QLatin1Char('s') + it.key(), it->at);
    for (const QString &key : platform::DeletionRecords::expired(times, platform::Clock::instance().now())) {
        if (key.startsWith(QLatin1Char('c')))
            deletions.categories.remove(key.mid(1));
        else
            deletions.sites.remove(key.mid(1));
    }
}

} // namespace

QJsonObject SiteStoreService::deletedJson() const
{
    const QString text = store().getString(deletedKey).value_or(QString());
    // Missing or unreadable text gives an empty object, that is, no records.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void SiteStoreService::writeDeletions(const QJsonObject &deleted)
{
    store().setString(deletedKey, QString::fromUtf8(QJsonDocument(deleted).toJson(QJsonDocument::Compact)));
}

// Reads, changes and writes back the stored records in one go. A new record replaces the site's
// earlier one, also one that said it was added again.
void SiteStoreService::recordDeletion(const QString &categoryId, const QString &url)
{
    Deletions deletions = readDeletions(deletedJson());
    if (url.isEmpty())
        deletions.categories.insert(categoryId, platform::Clock::instance().now());
    else
        deletions.sites.insert(siteKey(categoryId, url), SiteRecord{platform::Clock::instance().now(), true});
    // Trimming at each new record keeps the stored text from growing without end.
    trim(deletions);
    writeDeletions(toJson(deletions));
}

void SiteStoreService::forgetDeletion(const QString &categoryId, const QString &url)
{
    // Added again: the record says so (and, being later, outweighs the removal on every device).
    Deletions deletions = readDeletions(deletedJson());
    const QString key = siteKey(categoryId, url);
    // A site without a removal record needs no note that it was added.
    if (!deletions.sites.contains(key))
        return;
    deletions.sites.insert(key, SiteRecord{platform::Clock::instance().now(), false});
    writeDeletions(toJson(deletions));
}

QCoro::Task<> SiteStoreService::mergeRemote(QJsonValue categories, QJsonValue deleted)
{
    // Without a list of categories the cloud's deletion records are not taken over either.
    if (!categories.isArray())
        co_return;
    // The merge starts from the list in memory; unloaded, it would look empty and the stored
    // categories would be overwritten.
    co_await load();
    Deletions deletions = readDeletions(deletedJson());
    // The cloud's times dated ahead count from the merge that first met them; being this device's
    // records from then on, the next push writes them back as counted.
    Deletions theirs = readDeletions(deleted.toObject());
    platform::DeletionRecords::AheadTimes ahead(
        QJsonDocument::fromJson(store().getString(aheadKey).value_or(QString()).toUtf8()).object());
    const QDateTime now = platform::Clock::instance().now();
    const auto counted = [&ahead, &now](const QString &key, const QDateTime &at) {
        // A record without a valid time has nothing to count from and passes unchanged.
        return at.isValid() ? ahead.counted(key, platform::DeletionRecords::timeText(at), at, now) : at;
    };
    for (auto it = theirs.categories.begin(); it != theirs.categories.end(); ++it)
        it.value() = counted(QLatin1Char('c') + it.key(), it.value());
    for (auto it = theirs.sites.begin(); it != theirs.sites.end(); ++it)
        it->at = counted(QLatin1Char('s') + it.key(), it->at);
    // United after the times are counted: one dated ahead would otherwise outweigh a local change
    // made later.
    deletions.unite(theirs);
    trim(deletions);
    QJsonObject met = ahead.toJson();
    for (auto it = met.begin(); it != met.end();) {
        const QString key = it.key().mid(1);
        // A note about a time dated ahead is kept only as long as its record; those whose record
        // was trimmed go too. erase() returns the next entry, so the loop steps on in one of the
        // two ways.
        const bool kept = it.key().startsWith(QLatin1Char('c')) ? deletions.categories.contains(key) : deletions.sites.contains(key);
        it = kept ? std::next(it) : met.erase(it);
    }
    if (met.isEmpty())
        store().remove(aheadKey);
    else
        store().setString(aheadKey, QString::fromUtf8(QJsonDocument(met).toJson(QJsonDocument::Compact)));

    // Worked on as a copy, so that the end can tell whether anything changed.
    QList<SiteStoreCategory> merged = m_categories;
    // Maps each id to its position. The loop below only appends, so positions stay right, and an
    // id that comes twice from the cloud joins the first one.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < merged.size(); ++i)
        at.insert(merged.at(i).id, i);
    for (const SiteStoreCategory &remote : parseList(categories.toArray())) {
        const auto found = at.constFind(remote.id);
        if (found == at.constEnd()) {
            at.insert(remote.id, merged.size());
            merged.append(remote);
            continue;
        }
        SiteStoreCategory &local = merged[*found];
        // The cloud's name wins, while sites are joined by address: own a and b with remote b and
        // c give a, b, c, and b keeps its own title.
        local.name = remote.name;
        for (const SiteStoreEntry &site : remote.sites) {
            const bool held = std::any_of(local.sites.begin(), local.sites.end(),
                                          [&site](const SiteStoreEntry &own) { return own.url == site.url; });
            if (!held)
                local.sites.append(site);
        }
    }
    // Applied after the joining, so that what the cloud still lists but a record removes goes out
    // again. For a category the record alone decides, whatever its time.
    merged.removeIf([&deletions](const SiteStoreCategory &category) { return deletions.categories.contains(category.id); });
    for (SiteStoreCategory &category : merged) {
        category.sites.removeIf(
            [&](const SiteStoreEntry &site) { return deletions.removesSite(siteKey(category.id, site.url)); });
    }
    // Written even when the list stays the same, because the cloud may have added records.
    writeDeletions(toJson(deletions));
    // Ending here spares a write and a notification that would report no change.
    if (merged == m_categories)
        co_return;
    m_categories = merged;
    persistOnly();
    emit changed();
}

void SiteStoreService::separateFrom(const QString &uid)
{
    platform::SyncedRecords ledger(store(), syncedKey);
    // Read before the ledger is taken over: the step with the deletion records depends on who
    // owned it until now.
    const QString previous = ledger.owner();
    ledger.takeOver(uid);
    // Each category as a record naming the account it was made under (or synced with).
    QJsonArray named;
    for (const SiteStoreCategory &category : std::as_const(m_categories)) {
        QJsonObject record = category.toJson();
        // A category with no known account goes in without the field.
        if (const QString made = ledger.madeUnder(category.id); !made.isEmpty())
            record.insert(platform::AccountRecords::field, made);
        named.append(record);
    }
    platform::HeldRecords held(store(), heldKey);
    const platform::HeldRecords::Taken categories = held.takeOver(QStringLiteral("categories"), named, uid);
    // The deletion records of the account before go aside with its categories; uid's come back.
    QJsonArray deletions;
    // With no account before, or the same one, the records stay where they are.
    if (!previous.isEmpty() && previous != uid) {
        if (const QJsonObject deleted = deletedJson(); !deleted.isEmpty())
            deletions.append(QJsonObject{{QStringLiteral("deleted"), deleted}, {platform::AccountRecords::field, previous}});
        // Left in place, the records of the account before would take part in the next merge under
        // uid.
        writeDeletions({});
    }
    const platform::HeldRecords::Taken records = held.takeOver(QStringLiteral("deleted"), deletions, uid);
    if (!records.back.isEmpty()) {
        Deletions kept = readDeletions(deletedJson());
        // United with what is stored now, since records made without an account may still be
        // there.
        for (const QJsonValue &record : records.back)
            kept.unite(readDeletions(record.toObject().value(QStringLiteral("deleted")).toObject()));
        writeDeletions(toJson(kept));
    }
    if (!categories.changed)
        return;
    QList<SiteStoreCategory> own;
    QSet<QString> ids;
    // Own categories come first, so on a shared id they win over the ones coming back. Categories
    // with an empty id are left out.
    for (const QJsonArray &list : {categories.own, categories.back}) {
        for (const QJsonValue &record : list) {
            const SiteStoreCategory category = SiteStoreCategory::fromJson(record.toObject());
            if (!category.id.isEmpty() && !ids.contains(category.id)) {
                ids.insert(category.id);
                own.append(category);
            }
        }
    }
    // With 5 categories held and 3 of them own, 2 were set aside.
    if (const qsizetype aside = m_categories.size() - categories.own.size(); aside > 0 || !categories.back.isEmpty())
        qCInfo(lcAccounts).noquote() << "[SiteStore] Another account's categories stay with it:" << aside << "set aside,"
                                     << categories.back.size() << "back";
    m_categories = own;
    persistOnly();
    emit changed();
}

// Writes to the ledger and leaves the list alone. It covers the categories held at the time of the
// call, so one added later is not marked.
void SiteStoreService::markSynced(const QString &uid)
{
    QStringList ids;
    for (const SiteStoreCategory &category : std::as_const(m_categories))
        ids.append(category.id);
    platform::SyncedRecords(store(), syncedKey).markSynced(uid, ids);
}

} // namespace corvane::accounts
