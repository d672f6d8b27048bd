// Anonymous identities, their restore codes, and the start and steering of cloud sync.
#include "accounts/browseraccountservice.h"

#include "accounts/browsersyncservice.h"
#include "accounts/logging.h"
#include "platform/clock.h"
#include "platform/clouddocs.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>

namespace corvane::accounts {

namespace {
const QString kCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int kCodeWriteTimeoutMs = 6000;
constexpr int kCodeReadTimeoutMs = 8000;
// Codes drawn before giving up on finding a free one (each clash is one chance in 2^30).
constexpr int kCodeAttempts = 5;

template <typename T>
const T &drawFrom(const QList<T> &list)
{
    return list.at(qsizetype(QRandomGenerator::system()->bounded(quint32(list.size()))));
}

QString defaultNick(const QString &code) { return QStringLiteral("Anon ") + code; }

QCoro::Task<> runDetached(QCoro::Task<bool> task) { co_await std::move(task); }
QCoro::Task<> runDetached(QCoro::Task<> task) { co_await std::move(task); }
} // namespace

QString BrowserAccountService::generateAnonCode()
{
    QString code;
    for (int i = 0; i < 6; ++i)
        code += kCodeAlphabet.at(int(QRandomGenerator::system()->bounded(quint32(kCodeAlphabet.size()))));
    return code;
}

QCoro::Task<> BrowserAccountService::createAnonymousAccount(std::optional<quint32> color,
                                                            std::optional<QString> nickname,
                                                            std::optional<QString> emoji)
{
    setBusy(true);
    m_anonCode = generateAnonCode();
    m_anonEmoji = emoji ? *emoji : drawFrom(anonEmojis());
    m_anonColor = color ? *color : drawFrom(anonColors());
    m_anonNick = nickname && !nickname->isEmpty() ? *nickname : defaultNick(*m_anonCode);
    m_type = Type::Anonymous;
    clearProviderFields();
    platform::CloudAuth *cloud = auth();
    bool signedIn = false;
    if (cloud) {
        const std::optional<platform::CloudUser> current = cloud->currentUser();
        if (current && current->isAnonymous) {
            signedIn = true;
        } else {
            co_await cloud->signOut();
            const platform::CloudUserResult anonymous = co_await cloud->signInAnonymously();
            if (anonymous)
                signedIn = true;
            else
                qCWarning(lcAccounts).noquote() << "[BrowserAccount] Anon create error:" << anonymous.error().code
                                                << anonymous.error().message;
        }
    } else {
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] Anon create error: no cloud app";
    }
    if (signedIn) {
        co_await saveCache();
        [[maybe_unused]] auto published = runDetached(saveAnonCodeToFirestore());
        emit changed();
    }
    setBusy(false);
}

QCoro::Task<> BrowserAccountService::saveAnonCodeToFirestore()
{
    // The code is published only once the store has shown it free: a create that finds the
    // document there draws a new code instead of replacing another identity's.
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        platform::CloudDocs *store = docs();
        platform::CloudAuth *cloud = auth();
        const std::optional<platform::CloudUser> user = cloud ? cloud->currentUser() : std::nullopt;
        if (!m_anonCode || !store || !user)
            co_return;
        const QString code = m_anonCode->toUpper();
        QJsonObject data;
        data.insert(QStringLiteral("ownerUid"), user->uid);
        data.insert(QStringLiteral("emoji"), m_anonEmoji ? QJsonValue(*m_anonEmoji) : QJsonValue());
        data.insert(QStringLiteral("color"), m_anonColor ? QJsonValue(qint64(*m_anonColor)) : QJsonValue());
        data.insert(QStringLiteral("nickname"), m_anonNick ? QJsonValue(*m_anonNick) : QJsonValue());
        QList<platform::CloudWrite> writes;
        writes.append(platform::CloudWrite{platform::CloudWrite::Kind::Create, QStringLiteral("anonCodes/") + code, data,
                                           QStringList(QStringLiteral("createdAt"))});
        const platform::CloudDocsStatus written = co_await store->commit(writes, kCodeWriteTimeoutMs);
        if (written) {
            qCInfo(lcAccounts).noquote() << "[BrowserAccount] Saved anon code" << maskCode(code) << "to Firestore";
            co_return;
        }
        if (written.error().code != QLatin1StringView("ALREADY_EXISTS")) {
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firestore anon save error:" << written.error().code
                                            << written.error().message;
            co_return;
        }
        if (!m_anonCode || m_anonCode->toUpper() != code)
            co_return; // the identity changed meanwhile
        const QString fresh = generateAnonCode();
        qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code" << maskCode(code) << "is taken; drawing" << maskCode(fresh);
        if (m_anonNick == defaultNick(*m_anonCode))
            m_anonNick = defaultNick(fresh);
        m_anonCode = fresh;
        co_await saveCache();
        emit changed();
    }
    qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firestore anon save error: no free code found";
}

QCoro::Task<bool> BrowserAccountService::applyAnonRestore()
{
    m_type = Type::Anonymous;
    clearProviderFields();
    platform::CloudAuth *cloud = auth();
    if (cloud && !cloud->currentUser()) {
        const platform::CloudUserResult anonymous = co_await cloud->signInAnonymously();
        if (!anonymous)
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] anonymous sign-in for the restore failed:"
                                            << anonymous.error().code;
    }
    co_await saveCache();
    emit changed();
    co_return true;
}

QCoro::Task<bool> BrowserAccountService::restoreAnonymousCode(QString typed)
{
    const QString code = typed.trimmed().toUpper();
    if (code.size() != 6)
        co_return false;
    if (!m_anonCode)
        co_await loadCache();
    if (m_anonCode && m_anonCode->toUpper() == code) {
        qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code matched in-memory:" << maskCode(code);
        co_return co_await applyAnonRestore();
    }

    platform::PrefsStore &store = prefs();
    std::optional<QString> stored = store.getString(anonCodeKey);
    if (!stored) {
        const QJsonValue legacy = QJsonDocument::fromJson(store.getString(legacyCacheKey).value_or(QString()).toUtf8())
                                      .object()
                                      .value(QStringLiteral("anonCode"));
        if (legacy.isString())
            stored = legacy.toString();
    }
    if (stored && stored->toUpper() == code) {
        qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code matched in SharedPreferences:" << maskCode(code);
        m_anonCode = *stored;
        m_anonEmoji = store.getString(anonEmojiKey);
        const std::optional<qint64> color = store.getInt(anonColorKey);
        m_anonColor = color ? colorFrom(QVariant(*color)).value_or(defaultAnonColor) : defaultAnonColor;
        m_anonNick = store.getString(anonNickKey).value_or(defaultNick(*stored));
        co_return co_await applyAnonRestore();
    }

    platform::CloudDocs *cloudDocs = docs();
    platform::CloudAuth *cloud = auth();
    if (cloudDocs && cloud) {
        bool canRead = cloud->currentUser().has_value();
        if (!canRead) {
            // Reads need a signed-in user.
            const platform::CloudUserResult anonymous = co_await cloud->signInAnonymously();
            canRead = bool(anonymous);
            if (!anonymous)
                qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firestore lookup error:" << anonymous.error().code;
        }
        if (canRead) {
            qCInfo(lcAccounts).noquote() << "[BrowserAccount] Looking up code" << (u'"' + maskCode(code) + u'"') << "in Firestore...";
            const auto read = co_await cloudDocs->get(QStringLiteral("anonCodes/") + code, kCodeReadTimeoutMs);
            if (!read) {
                qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firestore lookup error:" << read.error().code
                                                << read.error().message;
            } else if (read->has_value()) {
                const QJsonObject doc = read->value();
                const QJsonValue emoji = doc.value(QStringLiteral("emoji"));
                const QJsonValue color = doc.value(QStringLiteral("color"));
                const QJsonValue nick = doc.value(QStringLiteral("nickname"));
                // A colour that is a number no ARGB value holds marks a record this program did not write.
                const std::optional<quint32> colorValue = color.isDouble() ? colorFrom(color.toVariant()) : defaultAnonColor;
                if (!colorValue) {
                    qCWarning(lcAccounts).noquote() << "[BrowserAccount] Firestore record refused: colour out of range for"
                                                    << maskCode(code);
                    co_return false;
                }
                m_anonCode = code;
                m_anonEmoji = emoji.isString() ? emoji.toString() : anonEmojis().first();
                m_anonColor = *colorValue;
                m_anonNick = nick.isString() ? nick.toString() : defaultNick(code);
                qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code found in Firestore:" << maskCode(code);
                co_return co_await applyAnonRestore();
            } else {
                qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code" << (u'"' + maskCode(code) + u'"') << "not found in Firestore";
            }
        }
    }
    qCInfo(lcAccounts).noquote() << "[BrowserAccount] Code" << (u'"' + maskCode(code) + u'"') << "not found anywhere";
    co_return false;
}

void BrowserAccountService::startCloudSync(const platform::CloudUser &user)
{
    // An anonymous account's data stays on this device (the sync policy says so); sync begins with a
    // provider account (linking one pushes the local data then).
    const platform::CloudSyncPolicy *policy = m_sync.syncPolicy();
    const bool leaves = policy && policy->mayLeaveDevice(user.uid);
    m_sync.peers().setExtensionSyncUid(leaves ? user.uid : QString());
    if (!leaves)
        return;
    [[maybe_unused]] auto links = runDetached(m_sync.peers().syncSavedLinks(user.uid));
    [[maybe_unused]] auto browsing = runDetached(m_sync.pullThenPushAll());
    [[maybe_unused]] auto media = runDetached(m_sync.pullThenPushMedia());
}

// The program may quit while a step waits for the cloud: the service (and the sync it was handed,
// which goes after it) is then gone, and the steps left are not taken.
QCoro::Task<bool> BrowserAccountService::syncNow()
{
    platform::CloudAuth *cloud = auth();
    const std::optional<platform::CloudUser> user = cloud ? cloud->currentUser() : std::nullopt;
    const platform::CloudSyncPolicy *policy = m_sync.syncPolicy();
    if (!user || !policy || !policy->mayLeaveDevice(user->uid))
        co_return false;
    setBusy(true);
    const QPointer<BrowserAccountService> self(this);
    const bool pulled = co_await m_sync.pullAll();
    const bool mediaPulled = self && co_await m_sync.peers().mediaPullAll();
    const bool pushed = self && co_await m_sync.pushAll();
    const bool mediaPushed = self && co_await m_sync.peers().mediaPushAll();
    if (!self)
        co_return false;
    const bool complete = pulled && mediaPulled && pushed && mediaPushed;
    // Only a sync whose every step went through counts as the last sync.
    if (complete)
        m_lastSyncedAt = platform::Clock::instance().now().toLocalTime();
    else
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] syncNow error: a step failed";
    setBusy(false);
    co_return complete;
}

QCoro::Task<> BrowserAccountService::setSyncToggle(QString key, bool value)
{
    const qsizetype index = syncToggleKeys().indexOf(key);
    if (index < 0)
        co_return;
    m_toggles[size_t(index)] = value;
    prefs().setBool(key, value);
    emit changed();
    if (!value || !isSignedIn())
        co_return;
    CloudSyncPeers &peers = m_sync.peers();
    if (key == QLatin1StringView("sync_toggle_library")) {
        [[maybe_unused]] auto push = runDetached(peers.mediaPushLibrary());
    } else if (key == QLatin1StringView("sync_toggle_play_history")) {
        [[maybe_unused]] auto push = runDetached(peers.mediaPushPlayHistory());
    } else if (key == QLatin1StringView("sync_toggle_bookmarks")) {
        [[maybe_unused]] auto push = runDetached(m_sync.pushBookmarks());
    } else if (key == QLatin1StringView("sync_toggle_history")) {
        [[maybe_unused]] auto push = runDetached(m_sync.pushHistory());
    } else if (key == QLatin1StringView("sync_toggle_extensions")) {
        [[maybe_unused]] auto push = runDetached(m_sync.pushExtensions());
    }
}

QCoro::Task<> BrowserAccountService::setUseAccountForWebSignIn(bool value)
{
    m_useAccountWebSignIn = value;
    prefs().setBool(webSignInKey, value);
    emit changed();
    co_return;
}

} // namespace corvane::accounts
