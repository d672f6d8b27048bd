// Switching entries on and off, private tabs, removal, and the store's copy in the cloud.
#include "filtering/userscriptservice.h"

#include "filtering/logging.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        const QString aside = QFileInfo(folder).absolutePath() + QStringLiteral("/.removed-%1-%2")
                                  .arg(QFileInfo(folder).fileName())
                                  .arg(platform::Clock::instance().now().toMSecsSinceEpoch());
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
        [[maybe_unused]] auto deletion = runDetached(deleteFromFirestore(*m_syncUid, id));
}

QCoro::Task<platform::CloudDocsStatus> UserScriptService::pushToFirestore(QString uid)
{
    platform::CloudDocs *docs = firestoreOrNull();
    if (!docs)
        co_return platform::CloudDocsStatus();
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    QList<platform::CloudWrite> writes;
    for (const UserScript &entry : std::as_const(m_scripts)) {
        if (entry.sourceType == QLatin1StringView("builtin") || !isDocumentName(entry.id))
            continue;
        QJsonObject data = entry.toJsonObject();
        data.insert(QStringLiteral("updatedAt"), double(now));
        writes.append({platform::CloudWrite::Kind::Merge, extensionsPath(uid) + QLatin1Char('/') + entry.id, data, {}});
    }
    const platform::CloudDocsStatus status = co_await docs->commit(writes, 0);
    if (status)
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Pushed" << writes.size() << "scripts";
    co_return status;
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
    for (const platform::CloudDoc &doc : *listed) {
        platform::Result<UserScript, QString> read = UserScript::fromJson(doc.data);
        if (!read) {
            qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore doc error:" << read.error();
            continue;
        }
        const QJsonValue stamp = doc.data.value(QLatin1StringView("updatedAt"));
        double updatedAt = 0;
        if (!stamp.isUndefined() && !stamp.isNull()) {
            if (!stamp.isDouble() || stamp.toDouble() != std::trunc(stamp.toDouble())) {
                qCWarning(lcExtensions).noquote() << "[UserScriptService] syncFromFirestore doc error: 'updatedAt' is not an integer";
                continue;
            }
            updatedAt = stamp.toDouble();
        }
        UserScript entry = std::move(read).value();
        if (entry.sourceType == QLatin1StringView("builtin"))
            continue;
        if (entry.isExtension()) {
            const std::optional<QString> dir = entry.managedExtensionDir();
            if (!dir || !QFileInfo(*dir).isDir()) {
                // The files are not on this device: a stub that never injects until it is reinstalled.
                entry.extensionDir.reset();
                entry.popupPath.reset();
                entry.optionsPath.reset();
                entry.content.clear();
                entry.matchPatterns = QStringList{QString::fromLatin1(kReinstallMarker)};
                entry.excludePatterns.clear();
                ++stubbed;
            }
        }
        const qsizetype local = indexOfId(m_scripts, entry.id);
        if (local < 0) {
            m_scripts.append(entry);
            ++added;
            continue;
        }
        if (updatedAt < 1)
            continue;
        const UserScript &current = m_scripts.at(local);
        if (current.isExtension() && groupHasFolder(m_scripts, groupKeyOf(current)) && !entry.extensionDir)
            continue;
        entry.enabled = current.enabled;
        m_scripts[local] = entry;
        ++updated;
    }
    if (added > 0 || updated > 0) {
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
    const platform::CloudDocsStatus status = co_await docs->remove(extensionsPath(uid) + QLatin1Char('/') + id, 6000);
    if (status)
        qCInfo(lcExtensions).noquote() << "[UserScriptService] Deleted" << id << "from Firestore";
    else
        qCWarning(lcExtensions).noquote() << "[UserScriptService] deleteFromFirestore error:" << status.error().code
                                          << status.error().message;
}

} // namespace corvane::filtering
