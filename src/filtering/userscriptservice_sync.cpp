// Switching entries on and off, private tabs, removal, and the store's copy in the cloud.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "platform/clock.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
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

void writeObject(const char *key, const QJsonObject &object)
{
    platform::PrefsStore::instance().setString(QString::fromLatin1(key),
                                               QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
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

// Of the entries' accounts (kAccountsKey): an entry's account, and when it came to this device.
QString ownerIn(const QJsonObject &accounts, const QString &id)
{
    return accounts.value(id).toObject().value(platform::AccountRecords::field).toString();
}

double arrivedIn(const QJsonObject &accounts, const QString &id)
{
    return accounts.value(id).toObject().value(QLatin1StringView("at")).toDouble();
}

void setOwner(QJsonObject &accounts, const QString &id, const QString &uid, std::optional<double> at = std::nullopt)
{
    accounts.insert(id, QJsonObject{{platform::AccountRecords::field, uid},
                                    {QStringLiteral("at"), at.value_or(arrivedIn(accounts, id))}});
}

// An entry's deletion record in the cloud: its document stays, marked, so that every device's
// next pull removes its copy.
constexpr auto kDeletedField = "deleted";

} // namespace

platform::CloudDocs *UserScriptService::firestoreOrNull() { return platform::CloudDocs::instance(); }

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
        mirrorDeletion(id);
        return;
    }
    const UserScript named = m_scripts.at(found);
    const QList<UserScript> group = siblingsOf(named);
    QSet<QString> ids;
    QStringList folders;
    QStringList keys;
    QStringList prefixes;
    for (const UserScript &entry : group) {
        ids.insert(entry.id);
        // Only a folder inside the extensions folder: a stored or synced value elsewhere is never deleted.
        if (const std::optional<QString> dir = entry.managedExtensionDir(); dir && !folders.contains(*dir))
            folders.append(*dir);
        const QString key = extensionIdOf(entry).value_or(entry.id);
        if (key.isEmpty())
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
    // Each removal is kept as a deletion record of the entry's account until its cloud copy has it.
    QJsonObject deleted = readObject(kDeletedKey);
    const qint64 at = platform::Clock::instance().now().toMSecsSinceEpoch();
    for (const QString &removed : std::as_const(ids))
        deleted.insert(removed, QJsonObject{{platform::AccountRecords::field, accountOf(removed)}, {QStringLiteral("at"), double(at)}});
    writeObject(kDeletedKey, deleted);
    for (const QString &removed : std::as_const(ids))
        invalidateInjectionCache(removed);
    for (const QString &folder : std::as_const(folders))
        invalidateI18nCache(folder);
    save();
    fire(QStringLiteral("removed"), named);
    startPrefCleanup(keys, prefixes);
    if (m_syncUid) {
        for (const QString &removed : std::as_const(ids))
            [[maybe_unused]] auto deletion = runDetached(deleteFromFirestore(*m_syncUid, removed));
    }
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

QCoro::Task<platform::CloudDocsStatus> UserScriptService::pushToFirestore(QString uid)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs)
        co_return platform::CloudDocsStatus();
    // The removals other devices made come first: this push never brings back an entry they removed.
    auto pulling = syncFromFirestore(uid);
    if (const bool pulled = co_await pulling; !pulled)
        co_return platform::CloudDocsError{QStringLiteral("UNAVAILABLE"), QStringLiteral("The cloud list could not be read.")};
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    QList<platform::CloudWrite> writes;
    QJsonObject accounts = readObject(kAccountsKey);
    for (const UserScript &entry : std::as_const(m_scripts)) {
        if (entry.sourceType == QLatin1StringView("builtin") || !isDocumentName(entry.id))
            continue;
        // An entry installed under another account stays out of this one's copy; one installed
        // signed out is this account's from now on.
        const QString account = ownerIn(accounts, entry.id);
        if (!account.isEmpty() && account != uid)
            continue;
        setOwner(accounts, entry.id, uid);
        QJsonObject data = entry.toJsonObject();
        data.insert(QStringLiteral("updatedAt"), double(now));
        data.insert(platform::AccountRecords::field, uid);
        platform::CloudWrite write{platform::CloudWrite::Kind::Merge, extensionsPath(uid) + QLatin1Char('/') + entry.id, data, {}};
        // Installed again after a removal: the entry lives again.
        write.removedFields.append(QStringList{QString::fromLatin1(kDeletedField)});
        writes.append(write);
    }
    writeObject(kAccountsKey, accounts);
    // The removals this account's copy has not heard of.
    const QJsonObject deleted = readObject(kDeletedKey);
    QStringList recorded;
    for (auto it = deleted.begin(); it != deleted.end(); ++it) {
        const QString account = it.value().toObject().value(platform::AccountRecords::field).toString();
        if (!isDocumentName(it.key()) || (!account.isEmpty() && account != uid) || indexOfId(m_scripts, it.key()) >= 0)
            continue;
        recorded.append(it.key());
        writes.append({platform::CloudWrite::Kind::Set, extensionsPath(uid) + QLatin1Char('/') + it.key(), QJsonObject{{QStringLiteral("id"), it.key()}, {QString::fromLatin1(kDeletedField), true}, {platform::AccountRecords::field, uid}, {QStringLiteral("updatedAt"), double(now)}}, {}});
    }
    auto committing = docs->commit(writes, 0);
    const platform::CloudDocsStatus status = co_await committing;
    if (status) {
        QJsonObject left = readObject(kDeletedKey);
        for (const QString &id : std::as_const(recorded))
            left.remove(id);
        writeObject(kDeletedKey, left);
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Pushed" << writes.size() << "scripts";
    }
    co_return status;
}

bool UserScriptService::dropRemovedElsewhere(const QString &id, const QString &uid, const QJsonObject &accounts,
                                             double removedAt)
{
    // Removed on another device: this account's copy here goes too (another account's stays, and
    // so does one installed here after that removal).
    const qsizetype local = indexOfId(m_scripts, id);
    const QString account = ownerIn(accounts, id);
    if (local < 0 || m_scripts.at(local).sourceType == QLatin1StringView("builtin") || (!account.isEmpty() && account != uid)
        || arrivedIn(accounts, id) > removedAt)
        return false;
    m_scripts.removeAt(local);
    invalidateInjectionCache(id);
    return true;
}

QCoro::Task<bool> UserScriptService::syncFromFirestore(QString uid)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs)
        co_return true;
    const quint64 generation = platform::DataWipe::instance().generation();
    const platform::CloudDocsResult<QList<platform::CloudDoc>> listed =
        co_await docs->list(extensionsPath(uid), QStringLiteral("updatedAt"), true, 10000);
    // Of before a wipe: no script of it is added.
    if (platform::DataWipe::instance().wipedSince(generation)) {
        qCInfo(lcExtensions).noquote() << "[UserScriptService] sync dropped: the data was deleted while it waited";
        co_return true;
    }
    if (!listed) {
        qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore error:" << listed.error().code
                                          << listed.error().message;
        co_return false;
    }
    int added = 0;
    int updated = 0;
    int stubbed = 0;
    int removed = 0;
    const QJsonObject deletedHere = readObject(kDeletedKey);
    QJsonObject accounts = readObject(kAccountsKey);
    for (const platform::CloudDoc &doc : *listed) {
        // A removal on this device the cloud has not heard of yet: the entry does not come back.
        if (deletedHere.contains(doc.id) || !isDocumentName(doc.id))
            continue;
        if (doc.data.value(QString::fromLatin1(kDeletedField)).toBool()) {
            removed += dropRemovedElsewhere(doc.id, uid, accounts, cloudStamp(doc.data).value_or(0)) ? 1 : 0;
            continue;
        }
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
        if (entry.sourceType == QLatin1StringView("builtin"))
            continue;
        stubbed += stubWithoutFolder(entry) ? 1 : 0;
        const qsizetype local = indexOfId(m_scripts, entry.id);
        if (local < 0) {
            m_scripts.append(entry);
            setOwner(accounts, entry.id, uid, *updatedAt);
            ++added;
            continue;
        }
        // This device's entry of another account is not replaced by this one's copy.
        if (const QString account = ownerIn(accounts, entry.id); !account.isEmpty() && account != uid)
            continue;
        if (*updatedAt < 1)
            continue;
        const UserScript &current = m_scripts.at(local);
        if (current.isExtension() && groupHasFolder(m_scripts, groupKeyOf(current)) && !entry.extensionDir)
            continue;
        entry.enabled = current.enabled;
        m_scripts[local] = entry;
        setOwner(accounts, entry.id, uid);
        ++updated;
    }
    writeObject(kAccountsKey, accounts);
    if (added > 0 || updated > 0 || removed > 0) {
        ++m_listGeneration;
        save();
        invalidateInjectionCache();
        fire(QStringLiteral("reloaded"));
    }
    qCInfo(lcExtensions).noquote() << QStringLiteral("[UserScriptService] Synced: added=%1 updated=%2 stubbed=%3")
                                          .arg(added)
                                          .arg(updated)
                                          .arg(stubbed);
    co_return true;
}

QCoro::Task<> UserScriptService::deleteFromFirestore(QString uid, QString id)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs || !isDocumentName(id))
        co_return;
    // Only the deletion of an entry of this account (or of none) goes to its copy.
    const QJsonObject record = readObject(kDeletedKey).value(id).toObject();
    const QString account = record.value(platform::AccountRecords::field).toString();
    if (!account.isEmpty() && account != uid)
        co_return;
    const QJsonObject marked{{QStringLiteral("id"), id}, {QString::fromLatin1(kDeletedField), true}, {platform::AccountRecords::field, uid}, {QStringLiteral("updatedAt"), double(platform::Clock::instance().now().toMSecsSinceEpoch())}};
    auto marking = docs->set(extensionsPath(uid) + QLatin1Char('/') + id, marked, {}, 6000);
    const platform::CloudDocsStatus status = co_await marking;
    if (status) {
        QJsonObject left = readObject(kDeletedKey);
        left.remove(id);
        writeObject(kDeletedKey, left);
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Deleted" << id << "from Firestore";
    } else
        qCWarning(lcExtensions).noquote() << "[UserScriptService] deleteFromFirestore error:" << status.error().code
                                          << status.error().message;
}

} // namespace corvane::filtering
