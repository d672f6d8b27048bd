// Switching entries on and off, private tabs, removal, and the store's copy in the cloud.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "filtering/scriptadmission.h"
#include "platform/clock.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtConcurrent>

#include <cmath>

namespace corvane::filtering {

namespace {

QCoro::Task<> runDetached(QCoro::Task<> task) { co_await std::move(task); }

QString extensionsPath(const QString &uid) { return QStringLiteral("users/%1/extensions").arg(uid); }

// An entry id is one document name: nothing that could address another document.
bool isDocumentName(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && id != QLatin1StringView(".") && id != QLatin1StringView("..");
}

qsizetype indexOfId(const QList<UserScript> &scripts, const QString &id)
{
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        if (scripts.at(i).id == id)
            return i;
    }
    return -1;
}

// The extension's folder as this device has it: the first entry of the group naming an existing one.
bool groupHasFolder(const QList<UserScript> &scripts, const QString &groupKey)
{
    for (const UserScript &entry : scripts) {
        if (UserScriptService::groupKeyOf(entry) != groupKey)
            continue;
        if (const std::optional<QString> dir = entry.managedExtensionDir())
            return QFileInfo(*dir).isDir();
    }
    return false;
}

QJsonObject readObject(const char *key)
{
    const QString text = platform::PrefsStore::instance().getString(QString::fromLatin1(key)).value_or(QString());
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The cloud entry's time: 0 when it has none, std::nullopt when it is not an integer.
std::optional<double> cloudStamp(const QJsonObject &data)
{
    const QJsonValue stamp = data.value(QLatin1StringView("updatedAt"));
    if (stamp.isUndefined() || stamp.isNull())
        return 0.0;
    if (!stamp.isDouble() || stamp.toDouble() != std::trunc(stamp.toDouble()))
        return std::nullopt;
    return stamp.toDouble();
}

// An extension whose files are not on this device becomes a stub that never injects until it is
// reinstalled; true when it did.
bool stubWithoutFolder(UserScript &entry)
{
    if (!entry.isExtension())
        return false;
    if (const std::optional<QString> dir = entry.managedExtensionDir(); dir && QFileInfo(*dir).isDir())
        return false;
    entry.extensionDir.reset();
    entry.popupPath.reset();
    entry.optionsPath.reset();
    entry.content.clear();
    entry.matchPatterns = QStringList{QString::fromLatin1(UserScriptService::kReinstallMarker)};
    entry.excludePatterns.clear();
    return true;
}

// An entry's deletion record in the cloud: its document stays, marked, so that every device's
// next pull removes its copy. It carries the removal's stamp in "at" (ISO-8601 UTC), and the time
// it was written in "updatedAt" (milliseconds), which older versions compare with when their copy
// came: a copy that came before the write goes.
constexpr auto kDeletedField = "deleted";
// A live entry's addition after a removal, with its stamp (ISO-8601 UTC): it outranks an earlier
// removal of the same id on the other devices.
constexpr auto kAddedAtField = "addedAt";

const QString kAtField = QStringLiteral("at");
const QString kRemovedField = QStringLiteral("removed");

// The stamp a cloud document carries: the removal of a marked document, the addition after a
// removal of a live one that says so; none for anything else (a live entry older versions wrote).
std::optional<QJsonObject> stampOf(const platform::CloudDoc &doc)
{
    const QJsonObject &data = doc.data;
    if (data.value(QString::fromLatin1(kDeletedField)).toBool()) {
        QDateTime at = platform::DeletionRecords::parseTime(data.value(kAtField).toString());
        if (!at.isValid()) {
            const std::optional<double> stamp = cloudStamp(data);
            if (!stamp || *stamp < 1 || *stamp > 253402300799000.0)
                return std::nullopt;
            at = QDateTime::fromMSecsSinceEpoch(qint64(*stamp), Qt::UTC);
        }
        return QJsonObject{{kAtField, platform::DeletionRecords::timeText(at)}, {kRemovedField, true}};
    }
    const QDateTime added = platform::DeletionRecords::parseTime(data.value(QString::fromLatin1(kAddedAtField)).toString());
    if (!added.isValid())
        return std::nullopt;
    return QJsonObject{{kAtField, platform::DeletionRecords::timeText(added)}, {kRemovedField, false}};
}

// The marked document of a removal stamped at at.
QJsonObject deletionDocument(const QString &id, const QString &uid, const QDateTime &at)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QString::fromLatin1(kDeletedField), true},
                       {platform::AccountRecords::field, uid},
                       {kAtField, platform::DeletionRecords::timeText(at)},
                       {QStringLiteral("updatedAt"), double(platform::Clock::instance().now().toMSecsSinceEpoch())}};
}

// The stamps of a listed copy (entry id -> {"at", "removed"}), and each as written there
// (entry id -> {"at", "removed"}, in cloudStamps). A document whose entry names another id is none
// of this one's.
QJsonObject stampsOf(const QList<platform::CloudDoc> &listed, QJsonObject &cloudStamps)
{
    for (const platform::CloudDoc &doc : listed) {
        if (!isDocumentName(doc.id) || doc.data.value(QStringLiteral("id")).toString(doc.id) != doc.id)
            continue;
        if (const std::optional<QJsonObject> stamp = stampOf(doc))
            cloudStamps.insert(doc.id, *stamp);
    }
    return cloudStamps;
}

// The writes that bring the copy's stamps to what this device counted (counted): a stamp there
// dated past now is written back as counted here, so that the next pull does not count it from
// its own now again. Answers the copy's removals as they then stand (entry id -> "at").
QHash<QString, QString> countedStamps(const QString &uid, const QJsonObject &counted, const QJsonObject &cloudStamps,
                                      QList<platform::CloudWrite> &rewrites)
{
    QHash<QString, QString> removals;
    for (auto it = cloudStamps.begin(); it != cloudStamps.end(); ++it) {
        const QJsonObject theirs = it.value().toObject();
        const QJsonObject mine = counted.value(it.key()).toObject();
        const bool removed = theirs.value(kRemovedField).toBool();
        const QString path = extensionsPath(uid) + QLatin1Char('/') + it.key();
        const bool restamp = mine.value(kRemovedField) == theirs.value(kRemovedField) && mine.value(kAtField) != theirs.value(kAtField);
        if (restamp && removed)
            rewrites.append({platform::CloudWrite::Kind::Set, path, deletionDocument(it.key(), uid, platform::DeletionRecords::parseTime(mine.value(kAtField).toString())), {}});
        else if (restamp)
            rewrites.append({platform::CloudWrite::Kind::Merge, path, QJsonObject{{QString::fromLatin1(kAddedAtField), mine.value(kAtField)}}, {}});
        if (removed)
            removals.insert(it.key(), (restamp ? mine : theirs).value(kAtField).toString());
    }
    return removals;
}

} // namespace

platform::CloudDocs *UserScriptService::firestoreOrNull() const { return m_docs; }

const platform::CloudSyncPolicy *UserScriptService::syncPolicy() const { return m_docs ? &m_docs->syncPolicy() : nullptr; }

void UserScriptService::setEnabled(const QString &id, bool value)
{
    const qsizetype found = indexOfId(m_scripts, id);
    if (found < 0)
        return;
    const UserScript named = m_scripts.at(found);
    const QString key = groupKeyOf(named);
    for (UserScript &entry : m_scripts) {
        if (groupKeyOf(entry) == key) {
            entry.enabled = value;
            invalidateInjectionCache(entry.id);
        }
    }
    save();
    UserScript changed = named;
    changed.enabled = value;
    fire(value ? QStringLiteral("enabled") : QStringLiteral("disabled"), changed);
}

void UserScriptService::setAllowedInPrivate(const QString &id, bool value)
{
    const qsizetype found = indexOfId(m_scripts, id);
    if (found < 0)
        return;
    const UserScript named = m_scripts.at(found);
    if (value && named.incognitoMode == QLatin1StringView("not_allowed"))
        return;
    const QString key = groupKeyOf(named);
    for (UserScript &entry : m_scripts) {
        if (groupKeyOf(entry) == key) {
            entry.allowedInPrivate = value;
            invalidateInjectionCache(entry.id);
        }
    }
    save();
    UserScript changed = named;
    changed.allowedInPrivate = value;
    fire(QStringLiteral("reloaded"), changed);
}

void UserScriptService::remove(const QString &id)
{
    const qsizetype found = indexOfId(m_scripts, id);
    if (found < 0) {
        // An entry only the cloud still holds goes from there too.
        save();
        if (m_syncUid && isDocumentName(id)) {
            ledger().recordRemoval(*m_syncUid, id, platform::Clock::instance().now());
            mirrorDeletion(id);
        }
        return;
    }
    const UserScript named = m_scripts.at(found);
    const QList<UserScript> group = siblingsOf(named);
    // Another account's entries set aside on this device keep their folder and their stored values.
    const QSet<QString> keptAside = heldFolders();
    QSet<QString> keptGroups;
    for (const UserScript &entry : heldEntries())
        keptGroups.insert(groupKeyOf(entry));
    QSet<QString> ids;
    QStringList folders;
    QStringList keys;
    QStringList prefixes;
    for (const UserScript &entry : group) {
        ids.insert(entry.id);
        // Only a folder inside the extensions folder: a stored or synced value elsewhere is never deleted.
        if (const std::optional<QString> dir = entry.managedExtensionDir(); dir && !folders.contains(*dir) && !keptAside.contains(*dir))
            folders.append(*dir);
        const QString key = extensionIdOf(entry).value_or(entry.id);
        if (key.isEmpty() || keptGroups.contains(groupKeyOf(entry)))
            continue;
        keys.append(QStringLiteral("corvane_ext_onInstalled_fired_") + key);
        prefixes.append(QStringLiteral("corvane_ext_") + key + QLatin1Char('_'));
    }
    QList<UserScript> kept;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        if (!ids.contains(entry.id))
            kept.append(entry);
    }
    replaceList(kept);
    for (const QString &removed : std::as_const(ids))
        invalidateInjectionCache(removed);
    for (const QString &folder : std::as_const(folders))
        invalidateI18nCache(folder);
    // The save stamps each synced entry's removal in the ledger, with its account, until the cloud has it.
    save();
    fire(QStringLiteral("removed"), named);
    startPrefCleanup(keys, prefixes);
    for (const QString &removed : std::as_const(ids))
        mirrorDeletion(removed);
    for (const QString &folder : std::as_const(folders)) {
        if (!QFileInfo(folder).isDir())
            continue;
        // Renamed at once, deleted on a worker: a reinstall of the same id never meets the deletion.
        const QString aside = QFileInfo(folder).absolutePath() + QStringLiteral("/.removed-%1-%2").arg(QFileInfo(folder).fileName()).arg(platform::Clock::instance().now().toMSecsSinceEpoch());
        const QString target = QFile::rename(folder, aside) ? aside : folder;
        [[maybe_unused]] QFuture<bool> removal = QtConcurrent::run([target] { return QDir(target).removeRecursively(); });
    }
}

void UserScriptService::startPrefCleanup(const QStringList &keys, const QStringList &prefixes)
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    for (const QString &key : keys)
        prefs.remove(key);
    for (const QString &key : prefs.keys()) {
        const bool owned = std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString &prefix) { return key.startsWith(prefix); });
        if (owned)
            prefs.remove(key);
    }
}

void UserScriptService::mirrorDeletion(const QString &id)
{
    if (m_syncUid)
        [[maybe_unused]]
        auto deletion = runDetached(deleteFromFirestore(*m_syncUid, id));
}

platform::SyncedRecords UserScriptService::ledger()
{
    return platform::SyncedRecords(platform::PrefsStore::instance(), QString::fromLatin1(kSyncedKey),
                                   platform::SyncedRecords::Removals::Stamped);
}

QStringList UserScriptService::syncRecords() const
{
    QStringList records;
    for (const UserScript &entry : m_scripts) {
        if (entry.sourceType != QLatin1StringView("builtin") && !entry.id.isEmpty())
            records.append(entry.id);
    }
    return records;
}

QString UserScriptService::accountOf(const QString &id) const { return ledger().madeUnder(id); }

void UserScriptService::adoptOlderRecords()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString accountsKey = QString::fromLatin1(kAccountsKey);
    const QString deletedKey = QString::fromLatin1(kDeletedKey);
    if (!prefs.contains(accountsKey) && !prefs.contains(deletedKey))
        return;
    platform::SyncedRecords records = ledger();
    // Each entry's account as the older map kept it; one of the account that syncs now was in its copy.
    const QJsonObject accounts = readObject(kAccountsKey);
    QHash<QString, QString> made;
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const QJsonValue account = it.value().toObject().value(platform::AccountRecords::field);
        if (account.isString() && !account.toString().isEmpty() && indexOfId(m_scripts, it.key()) >= 0)
            made.insert(it.key(), account.toString());
    }
    records.adopt(made);
    const QString owner = records.owner().isEmpty() ? m_syncUid.value_or(platform::AccountRecords::current(syncPolicy())) : records.owner();
    QStringList synced;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (!owner.isEmpty() && it.value() == owner)
            synced.append(it.key());
    }
    if (!synced.isEmpty())
        records.markSynced(owner, synced);
    // The removals its copy had not heard of become stamps of their account.
    const QJsonObject deleted = readObject(kDeletedKey);
    for (auto it = deleted.begin(); it != deleted.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonValue at = record.value(kAtField);
        if (!isDocumentName(it.key()) || !at.isDouble())
            continue;
        records.recordRemoval(record.value(platform::AccountRecords::field).toString(), it.key(),
                              QDateTime::fromMSecsSinceEpoch(qint64(at.toDouble()), Qt::UTC));
    }
    prefs.remove(accountsKey);
    prefs.remove(deletedKey);
}

QList<UserScript> UserScriptService::heldEntries() const
{
    QList<UserScript> entries;
    const QJsonObject held = readObject(kHeldKey);
    for (const QJsonValue &account : held) {
        for (const QJsonValue &item : account.toObject().value(QStringLiteral("scripts")).toArray()) {
            platform::Result<UserScript, QString> entry = UserScript::fromJson(item.toObject());
            if (entry)
                entries.append(std::move(entry).value());
        }
    }
    return entries;
}

QSet<QString> UserScriptService::heldFolders() const
{
    QSet<QString> folders;
    for (const UserScript &entry : heldEntries()) {
        if (const std::optional<QString> dir = entry.managedExtensionDir())
            folders.insert(*dir);
    }
    return folders;
}

void UserScriptService::takeOverFor(const QString &uid)
{
    adoptOlderRecords();
    platform::SyncedRecords records = ledger();
    records.takeOver(uid);
    QJsonArray named;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        if (entry.sourceType == QLatin1StringView("builtin"))
            continue;
        QJsonObject item = entry.toJsonObject();
        if (const QString made = records.madeUnder(entry.id); !made.isEmpty())
            item.insert(platform::AccountRecords::field, made);
        named.append(item);
    }
    platform::HeldRecords held(platform::PrefsStore::instance(), QString::fromLatin1(kHeldKey));
    const platform::HeldRecords::Taken taken = held.takeOver(QStringLiteral("scripts"), named, uid);
    // Another account's entries leave the list (their folders stay on disk) until it syncs here again.
    QList<UserScript> kept;
    bool changed = false;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        const QString made = entry.sourceType == QLatin1StringView("builtin") ? QString() : records.madeUnder(entry.id);
        if (!made.isEmpty() && made != uid) {
            invalidateInjectionCache(entry.id);
            changed = true;
            continue;
        }
        kept.append(entry);
    }
    // uid's own come back, as they were set aside.
    QHash<QString, QString> back;
    for (const QJsonValue &item : taken.back) {
        QJsonObject data = item.toObject();
        data.remove(platform::AccountRecords::field);
        platform::Result<UserScript, QString> entry = UserScript::fromJson(data);
        if (!entry || entry->sourceType == QLatin1StringView("builtin") || indexOfId(kept, entry->id) >= 0)
            continue;
        back.insert(entry->id, uid);
        kept.append(std::move(entry).value());
        changed = true;
    }
    if (!changed)
        return;
    records.adopt(back);
    qCInfo(lcExtensions).noquote() << "[UserScriptService] Entries of another account set aside:" << m_scripts.size() + taken.back.size() - kept.size()
                                   << "brought back:" << taken.back.size();
    replaceList(kept);
    ++m_listGeneration;
    // What came back is uid's: the save claims it so.
    save();
    invalidateInjectionCache();
    fire(QStringLiteral("reloaded"));
}

QCoro::Task<platform::CloudDocsStatus> UserScriptService::pushToFirestore(QString uid)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs)
        co_return platform::CloudDocsStatus();
    const platform::WipeMark started;
    // The removals other devices made come first: this push never brings back an entry they removed.
    auto pulling = pullFor(uid);
    const Pulled pulled = co_await pulling;
    if (!pulled.ok)
        co_return platform::CloudDocsError{QStringLiteral("UNAVAILABLE"), QStringLiteral("The cloud list could not be read.")};
    if (started.wiped() || pulled.stale)
        co_return platform::CloudDocsStatus();
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    platform::SyncedRecords records = ledger();
    const QJsonObject stamps = records.removals();
    QList<platform::CloudWrite> writes;
    QStringList sent;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        if (entry.sourceType == QLatin1StringView("builtin") || !isDocumentName(entry.id))
            continue;
        // After the pull every entry here is uid's or was made signed out (and is uid's from now on).
        if (const QString made = records.madeUnder(entry.id); !made.isEmpty() && made != uid)
            continue;
        QJsonObject data = entry.toJsonObject();
        data.insert(QStringLiteral("updatedAt"), double(now));
        data.insert(platform::AccountRecords::field, uid);
        const QJsonObject stamp = stamps.value(entry.id).toObject();
        if (stamp.value(kRemovedField) == QJsonValue(false))
            data.insert(QString::fromLatin1(kAddedAtField), stamp.value(kAtField));
        platform::CloudWrite write{platform::CloudWrite::Kind::Merge, extensionsPath(uid) + QLatin1Char('/') + entry.id, data, {}};
        // Installed again after a removal: the entry lives again.
        write.removedFields.append(QStringList{QString::fromLatin1(kDeletedField)});
        writes.append(write);
        sent.append(entry.id);
    }
    // The removals whose stamp the copy does not hold as this device has it.
    for (auto it = stamps.begin(); it != stamps.end(); ++it) {
        const QJsonObject stamp = it.value().toObject();
        if (stamp.value(kRemovedField) != QJsonValue(true) || !isDocumentName(it.key()) || indexOfId(m_scripts, it.key()) >= 0
            || pulled.cloudRemovals.value(it.key()) == stamp.value(kAtField).toString())
            continue;
        const QDateTime at = platform::DeletionRecords::parseTime(stamp.value(kAtField).toString());
        writes.append({platform::CloudWrite::Kind::Set, extensionsPath(uid) + QLatin1Char('/') + it.key(), deletionDocument(it.key(), uid, at), {}});
    }
    auto committing = docs->commit(writes, 0);
    const platform::CloudDocsStatus status = co_await committing;
    // Synced, unless the data was deleted or another account took the ledger meanwhile.
    if (status && !started.wiped() && ledger().owner() == uid) {
        ledger().markSynced(uid, sent);
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Pushed" << writes.size() << "scripts";
    }
    co_return status;
}

QCoro::Task<bool> UserScriptService::syncFromFirestore(QString uid)
{
    auto pulling = pullFor(uid);
    const Pulled pulled = co_await pulling;
    co_return pulled.ok;
}

QCoro::Task<UserScriptService::Pulled> UserScriptService::pullFor(QString uid)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs)
        co_return Pulled{};
    const platform::WipeMark started;
    // Before anything of uid's copy is read: another account's entries go aside, uid's come back.
    takeOverFor(uid);
    const platform::CloudDocsResult<QList<platform::CloudDoc>> listed =
        co_await docs->list(extensionsPath(uid), QStringLiteral("updatedAt"), true, 10000);
    // Of before a wipe: no script of it is added.
    if (started.wiped()) {
        qCInfo(lcExtensions).noquote() << "[UserScriptService] sync dropped: the data was deleted while it waited";
        co_return Pulled{true, true, {}};
    }
    if (!listed) {
        qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore error:" << listed.error().code
                                          << listed.error().message;
        co_return Pulled{false, false, {}};
    }
    // Another account's turn came while the list was read (a test or a caller without the policy's
    // check): what it says is left for uid's next sync.
    if ((m_syncUid && *m_syncUid != uid) || ledger().owner() != uid) {
        qCInfo(lcExtensions).noquote() << "[UserScriptService] sync dropped: another account syncs now";
        co_return Pulled{true, true, {}};
    }
    // The copy's stamps join this device's: the later of two wins, a removal a tie, and a stamp
    // dated past now counts as now.
    Pulled pulled;
    platform::SyncedRecords records = ledger();
    QJsonObject cloudStamps;
    const QSet<QString> removedNow = records.uniteRemovals(uid, stampsOf(*listed, cloudStamps));
    const Merged merged = mergeCopy(*listed, removedNow);
    // What the copy holds is synced there; the entries it brought are uid's.
    records.markSynced(uid, merged.synced);
    if (merged.added > 0 || merged.updated > 0 || merged.removed > 0) {
        ++m_listGeneration;
        save();
        invalidateInjectionCache();
        fire(QStringLiteral("reloaded"));
    }
    qCInfo(lcExtensions).noquote() << QStringLiteral("[UserScriptService] Synced: added=%1 updated=%2 stubbed=%3 removed=%4")
                                          .arg(merged.added)
                                          .arg(merged.updated)
                                          .arg(merged.stubbed)
                                          .arg(merged.removed);
    QList<platform::CloudWrite> rewrites;
    pulled.cloudRemovals = countedStamps(uid, records.removals(), cloudStamps, rewrites);
    if (!rewrites.isEmpty()) {
        auto rewriting = docs->commit(rewrites, 0);
        if (const platform::CloudDocsStatus rewritten = co_await rewriting; !rewritten)
            qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore error:" << rewritten.error().code
                                              << rewritten.error().message;
    }
    co_return pulled;
}

UserScriptService::Merged UserScriptService::mergeCopy(const QList<platform::CloudDoc> &listed, const QSet<QString> &removedNow)
{
    Merged merged;
    for (qsizetype i = m_scripts.size() - 1; i >= 0; --i) {
        const UserScript &entry = m_scripts.at(i);
        if (entry.sourceType == QLatin1StringView("builtin") || !removedNow.contains(entry.id))
            continue;
        invalidateInjectionCache(entry.id);
        m_scripts.removeAt(i);
        ++merged.removed;
    }
    const QSet<QString> keptAside = heldFolders();
    for (const platform::CloudDoc &doc : listed) {
        if (!isDocumentName(doc.id) || removedNow.contains(doc.id) || doc.data.value(QString::fromLatin1(kDeletedField)).toBool())
            continue;
        platform::Result<UserScript, QString> read = UserScript::fromJson(doc.data);
        if (!read) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore doc error:" << read.error();
            continue;
        }
        const std::optional<double> updatedAt = cloudStamp(doc.data);
        if (!updatedAt) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore doc error: 'updatedAt' is not an integer";
            continue;
        }
        UserScript entry = std::move(read).value();
        // A document is the entry it is named after, nothing else.
        if (entry.sourceType == QLatin1StringView("builtin") || entry.id != doc.id)
            continue;
        // A folder another account's entry keeps here is not this account's to run.
        if (const std::optional<QString> dir = entry.managedExtensionDir(); dir && keptAside.contains(*dir))
            entry.extensionDir.reset();
        // Another device's entry is held to the store's rules as an install is; the list is left as it was.
        if (!admittedToStore(entry))
            continue;
        merged.stubbed += stubWithoutFolder(entry) ? 1 : 0;
        const qsizetype local = indexOfId(m_scripts, entry.id);
        if (local < 0) {
            m_scripts.append(entry);
            merged.synced.append(entry.id);
            ++merged.added;
            continue;
        }
        merged.synced.append(entry.id);
        if (*updatedAt < 1)
            continue;
        const UserScript &current = m_scripts.at(local);
        if (current.isExtension() && groupHasFolder(m_scripts, groupKeyOf(current)) && !entry.extensionDir)
            continue;
        entry.enabled = current.enabled;
        m_scripts[local] = entry;
        ++merged.updated;
    }
    return merged;
}

QCoro::Task<> UserScriptService::deleteFromFirestore(QString uid, QString id)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs || !isDocumentName(id))
        co_return;
    // Only a removal stamped in uid's ledger goes to its copy, with its stamp.
    platform::SyncedRecords records = ledger();
    const QJsonObject stamp = records.removals().value(id).toObject();
    const QDateTime at = platform::DeletionRecords::parseTime(stamp.value(kAtField).toString());
    if (records.owner() != uid || stamp.value(kRemovedField) != QJsonValue(true) || !at.isValid())
        co_return;
    auto marking = docs->set(extensionsPath(uid) + QLatin1Char('/') + id, deletionDocument(id, uid, at), {}, 6000);
    const platform::CloudDocsStatus status = co_await marking;
    if (status)
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Deleted" << id << "from Firestore";
    else
        qCWarning(lcExtensions).noquote() << "[UserScriptService] deleteFromFirestore error:" << status.error().code
                                          << status.error().message;
}

} // namespace corvane::filtering
