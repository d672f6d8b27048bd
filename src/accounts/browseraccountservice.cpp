/*
 * Keeps the account identity, anonymous or from Google or Apple, in memory with a copy in the
 * preferences, and follows the cloud session. initialize restores the cached identity, the sync
 * toggles and the known profiles, and only then listens to the cloud; from there handleAuthState
 * takes over the reported user, saves it and starts the sync. The signal changed announces new
 * state to the pages and also wakes waitReady. Since the getters for names, colours and toggles
 * read memory, memory and preferences have to change together, as they do in deleteAllData.
 */
#include "accounts/browseraccountservice.h"

#include "accounts/browsersyncservice.h"
#include "accounts/logging.h"
#include "accounts/views.h"
#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/clouddocs.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "settings/mcpserver.h"
#include "settings/orderedjson.h"
#include "uikit/qmltables.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>

#include <algorithm>

namespace corvane::accounts {

namespace {

// Secure-store entries of the app's personal data that "Delete all data" removes: saved logins,
// payment cards, and the tool servers' tokens (the default name of each and the one it names).
// The locked folder's PIN and key are not among them: they guard files that stay on the disk.
QStringList personalSecretKeys(const platform::PrefsStore &prefs)
{
    QStringList keys{QStringLiteral("browser_saved_credentials_v1"), QStringLiteral("corvane_payment_cards_v1"),
                     platform::RestCloudAuth::sessionKey};
    // A missing or unreadable server list parses to an empty array, which leaves just the fixed
    // names above.
    const QJsonArray servers = QJsonDocument::fromJson(
                                   prefs.getString(settings::BrowserPrefs::mcpServersKey()).value_or(QString()).toUtf8())
                                   .array();
    for (const QJsonValue &item : servers) {
        if (const auto server = settings::McpServer::fromJson(item)) {
            // A server with the id "a1" and the authRef " tok " adds "mcp_token_a1" and "tok".
            keys.append(QStringLiteral("mcp_token_") + server->id);
            if (!server->authRef.trimmed().isEmpty())
                keys.append(server->authRef.trimmed());
        }
    }
    // An authRef may repeat a default name or be shared by servers; each entry is then removed
    // once.
    keys.removeDuplicates();
    return keys;
}

std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    // A number, null or missing value counts as absent instead of becoming an empty text, so the
    // caller's field stays unset.
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (value.isString())
        return value.toString();
    return std::nullopt;
}
} // namespace

const QStringList &BrowserAccountService::syncToggleKeys()
{
    // Positions matter: initialize fills m_toggles by index and the account page picks its rows by
    // index. A new key belongs at the end, and the list must be at least as long as m_toggles.
    static const QStringList keys{QStringLiteral("sync_toggle_bookmarks"), QStringLiteral("sync_toggle_history"),
                                  QStringLiteral("sync_toggle_tabs"), QStringLiteral("sync_toggle_extensions"),
                                  QStringLiteral("sync_toggle_library"), QStringLiteral("sync_toggle_play_history")};
    return keys;
}

const QStringList &BrowserAccountService::anonEmojis()
{
    static const QStringList emojis{
        QStringLiteral("\U0001F98A"), QStringLiteral("\U0001F43A"), QStringLiteral("\U0001F981"), QStringLiteral("\U0001F42F"),
        QStringLiteral("\U0001F43B"), QStringLiteral("\U0001F99D"), QStringLiteral("\U0001F984"), QStringLiteral("\U0001F438"),
        QStringLiteral("\U0001F98B"), QStringLiteral("\U0001F419"), QStringLiteral("\U0001F988"), QStringLiteral("\U0001F985"),
        QStringLiteral("\U0001F432"), QStringLiteral("\U0001F99C"), QStringLiteral("\U0001F9A9"), QStringLiteral("\U0001F427"),
        QStringLiteral("\U0001F30A"), QStringLiteral("\u26A1"), QStringLiteral("\U0001F525"), QStringLiteral("\U0001F319"),
        QStringLiteral("\u2604\uFE0F"), QStringLiteral("\U0001F3AD"), QStringLiteral("\U0001F3AA"), QStringLiteral("\U0001F3AF")};
    return emojis;
}

const QList<quint32> &BrowserAccountService::anonColors()
{
    // Written as alpha, red, green, blue with full alpha. The second one, 0xFF30D158, is also the
    // fallback when an identity has no colour.
    static const QList<quint32> colors{0xFF5E5CE6, 0xFF30D158, 0xFFFF9F0A, 0xFFFF453A, 0xFF64D2FF,
                                       0xFFBF5AF2, 0xFFFF6B35, 0xFF00C7BE, 0xFFE5192A};
    return colors;
}

BrowserAccountService::BrowserAccountService(BrowserSyncService &sync, platform::CloudAuth *auth, platform::SecureStore &secrets,
                                             Services services, QObject *parent)
    : QObject(parent)
    , m_sync(sync)
    , m_auth(auth)
    , m_secrets(secrets)
    , m_services(std::move(services))
{
}

BrowserAccountService::~BrowserAccountService() = default;

BrowserAccountService *BrowserAccountService::create(QQmlEngine *engine, QJSEngine *)
{
    BrowserAccountService *service = &uikit::engineTable<SignedInAccount>(*engine, "BrowserAccountService").account;
    // The engine would otherwise own what a singleton factory returns and delete it at its end,
    // although the account belongs to the table.
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

platform::PrefsStore &BrowserAccountService::prefs() const
{
    // A store handed in with the services wins; without one the program's shared store is used.
    // config below chooses in the same way.
    return m_services.prefs ? *m_services.prefs : platform::PrefsStore::instance();
}

platform::CloudAuth *BrowserAccountService::auth() const { return m_auth; }

platform::CloudDocs *BrowserAccountService::docs() const { return m_sync.docs(); }

platform::CloudConfig BrowserAccountService::config() const
{
    return m_services.config ? *m_services.config : platform::CloudConfig::fromBuild();
}

QString BrowserAccountService::typeName(Type type)
{
    // These names are written to the preferences and into the saved profiles, so changing one
    // would make loadCache refuse an identity saved earlier.
    switch (type) {
    case Type::Google: return QStringLiteral("google");
    case Type::Apple: return QStringLiteral("apple");
    case Type::Anonymous: break;
    }
    return QStringLiteral("anonymous");
}

std::optional<BrowserAccountService::Type> BrowserAccountService::typeFromName(const QString &name)
{
    // Tries each type's written name, so the two directions cannot drift apart. The match is
    // exact: "Google" with a capital gives nothing.
    for (Type type : {Type::Anonymous, Type::Google, Type::Apple}) {
        if (name == typeName(type))
            return type;
    }
    return std::nullopt;
}

std::optional<quint32> BrowserAccountService::colorFrom(const QVariant &value)
{
    // The range is that of an unsigned 32-bit number, checked in 64 bits: 0xFF30D158 is
    // 4281389400, too large for a signed 32-bit integer. A value of -1 or 4294967296 gives no
    // colour.
    const std::optional<qint64> color =
        platform::checked::variantInt64(value, platform::checked::Fraction::Refuse, 0, qint64(0xFFFFFFFFu));
    return color ? std::optional<quint32>(quint32(*color)) : std::nullopt;
}

QString BrowserAccountService::typeText(Type type) { return QStringLiteral("BrowserAccountType.") + typeName(type); }

QString BrowserAccountService::maskCode(const QString &code)
{
    if (code.isEmpty())
        return code;
    // Keeps the first character and the length: "ab12" becomes "a***".
    return code.left(1) + QString(code.size() - 1, QLatin1Char('*'));
}

QCoro::Task<> BrowserAccountService::waitReady()
{
    // A loop, because changed is emitted for many reasons, among them by loadCache before the
    // service is ready; each wake-up tests the flag again. A service that is already ready does
    // not wait at all.
    while (!m_ready)
        co_await qCoro(this, &BrowserAccountService::changed);
}

QCoro::Task<> BrowserAccountService::initialize()
{
    if (m_initialized)
        co_return;
    co_await loadCache();
    platform::PrefsStore &store = prefs();
    // A toggle that was not saved yet counts as on.
    for (int i = 0; i < int(m_toggles.size()); ++i)
        m_toggles[i] = store.getBool(syncToggleKeys().at(i)).value_or(true);
    m_useAccountWebSignIn = store.getBool(webSignInKey).value_or(true);
    // The profiles must be loaded before listening starts. A reported user leads to
    // upsertCurrentProfile, which saves the whole list; run on an empty list, it would replace the
    // stored profiles with a single one.
    co_await loadProfiles();
    if (platform::CloudAuth *cloud = auth())
        cloud->listen(this, [this](const std::optional<platform::CloudUser> &user) { handleAuthState(user); });
    m_initialized = true;
    // Set before the signal, since waitReady wakes on changed and would go back to waiting if the
    // flag were still off.
    m_ready = true;
    emit changed();
}

QCoro::Task<> BrowserAccountService::loadCache()
{
    platform::PrefsStore &store = prefs();
    // The type key marks the per-field cache. Once it exists the older single entry is not read,
    // even if the type turns out to be unknown; in that case the fields in memory stay as they
    // are.
    if (store.contains(typeKey)) {
        const std::optional<Type> type = typeFromName(store.getString(typeKey).value_or(QString()));
        if (!type) {
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] Cache ignored: unknown account type";
            emit changed();
            co_return;
        }
        m_type = *type;
        m_anonCode = store.getString(anonCodeKey);
        m_anonEmoji = store.getString(anonEmojiKey);
        const auto color = store.getInt(anonColorKey);
        // A colour out of range is dropped on its own, and the rest of the identity still loads.
        m_anonColor = color ? colorFrom(QVariant(*color)) : std::nullopt;
        m_anonNick = store.getString(anonNickKey);
        m_providerName = store.getString(providerNameKey);
        m_providerEmail = store.getString(providerEmailKey);
        m_providerPhoto = store.getString(providerPhotoKey);
        emit changed();
        co_return;
    }
    if (!store.contains(legacyCacheKey))
        co_return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(store.getString(legacyCacheKey).value_or(QString()).toUtf8(), &error);
    // An entry that cannot be read, or whose type is unknown, stays in the store: it is removed
    // only after a successful takeover further down.
    if (!doc.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError ? error.errorString()
                                                                       : QStringLiteral("not a JSON object");
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] Legacy cache parse error (ignored):" << reason;
        emit changed();
        co_return;
    }
    const QJsonObject legacy = doc.object();
    // The old cache left the type out for an anonymous identity.
    const QJsonValue typeValue = legacy.value(QStringLiteral("type"));
    // Only a missing or null type means anonymous. A type of another kind, such as a number, reads
    // as an empty name and is refused.
    const std::optional<Type> type = typeValue.isUndefined() || typeValue.isNull()
                                         ? std::optional<Type>(Type::Anonymous)
                                         : typeFromName(typeValue.toString());
    if (!type) {
        qCWarning(lcAccounts).noquote() << "[BrowserAccount] Legacy cache ignored: unknown account type";
        emit changed();
        co_return;
    }
    m_type = *type;
    m_anonCode = optionalText(legacy, "anonCode");
    m_anonEmoji = optionalText(legacy, "anonEmoji");
    const QJsonValue color = legacy.value(QStringLiteral("anonColor"));
    m_anonColor = color.isDouble() ? colorFrom(color.toVariant()) : std::nullopt;
    m_anonNick = optionalText(legacy, "anonNick");
    m_providerName = optionalText(legacy, "gName");
    m_providerEmail = optionalText(legacy, "gEmail");
    m_providerPhoto = optionalText(legacy, "gPhoto");
    // The new fields are written before the old entry is removed, so the identity is held in at
    // least one of the two places throughout.
    co_await saveCache();
    store.remove(legacyCacheKey);
    qCInfo(lcAccounts).noquote() << "[BrowserAccount] Migrated from bac_v3 to per-field cache.";
    emit changed();
}

QCoro::Task<> BrowserAccountService::saveCache()
{
    platform::PrefsStore &store = prefs();
    store.setString(typeKey, typeName(m_type));
    // An unset value removes its key. If the old text stayed there, the next loadCache would bring
    // back a field that had been cleared.
    const auto put = [&store](const QString &key, const std::optional<QString> &value) {
        if (value)
            store.setString(key, *value);
        else
            store.remove(key);
    };
    put(anonCodeKey, m_anonCode);
    put(anonEmojiKey, m_anonEmoji);
    if (m_anonColor)
        store.setInt(anonColorKey, qint64(*m_anonColor));
    else
        store.remove(anonColorKey);
    put(anonNickKey, m_anonNick);
    put(providerNameKey, m_providerName);
    put(providerEmailKey, m_providerEmail);
    put(providerPhotoKey, m_providerPhoto);
    co_return;
}

QCoro::Task<> BrowserAccountService::loadProfiles()
{
    m_profiles.clear();
    const QString text = prefs().getString(profilesKey).value_or(QString());
    if (text.isEmpty())
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        co_return;
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject())
            continue;
        QString error;
        const auto profile = AccountProfile::fromJson(item.toObject(), &error);
        // A profile that reports an error ends the loading, and those read before it are kept. An
        // item that gives neither a profile nor an error is passed over.
        if (!error.isEmpty()) {
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] _loadProfiles error:" << error;
            co_return;
        }
        if (profile)
            m_profiles.append(*profile);
    }
}

QCoro::Task<> BrowserAccountService::saveProfiles()
{
    // The list is written whole each time, in its present order; an empty one is stored as an
    // empty array.
    QList<QByteArray> encoded;
    for (const AccountProfile &profile : std::as_const(m_profiles))
        encoded.append(profile.toOrderedJson());
    prefs().setString(profilesKey, QString::fromUtf8(settings::encodeJsonArray(encoded)));
    co_return;
}

BrowserAccountService::Type BrowserAccountService::providerTypeOf(const platform::CloudUser &user)
{
    // Apple wins when a user has both providers linked, and any user without Apple counts as
    // Google, so callers have to sort out anonymous users first.
    return user.providerIds.contains(platform::CloudAuth::appleProviderId) ? Type::Apple : Type::Google;
}

void BrowserAccountService::upsertCurrentProfile()
{
    platform::CloudAuth *cloud = auth();
    const std::optional<platform::CloudUser> user = cloud ? cloud->currentUser() : std::nullopt;
    // The profile is built from m_type and the provider fields, so these must already describe the
    // current user; handleAuthState sets them before it calls this.
    if (!user || user->isAnonymous || m_type == Type::Anonymous)
        return;
    AccountProfile profile;
    profile.uid = user->uid;
    profile.provider = typeName(m_type);
    profile.name = m_providerName;
    profile.email = m_providerEmail;
    // A photo is kept for Google only, matching photoUrl, which shows none for other types.
    profile.photo = m_type == Type::Google ? m_providerPhoto : std::nullopt;
    profile.lastUsed = platform::Clock::instance().now().toMSecsSinceEpoch();
    // Removing before appending keeps one profile for each uid and refreshes its data and time:
    // with A and B in the list, using A again leaves B, A.
    m_profiles.removeIf([&](const AccountProfile &p) { return p.uid == profile.uid; });
    m_profiles.append(profile);
    // saveProfiles has no wait inside, so it is finished when it returns and nothing is lost by
    // dropping its task.
    auto save = saveProfiles();
    emit changed();
}

void BrowserAccountService::clearProviderFields()
{
    m_providerPhoto.reset();
    m_providerEmail.reset();
    m_providerName.reset();
}

void BrowserAccountService::clearIdentity()
{
    m_anonCode.reset();
    m_anonEmoji.reset();
    m_anonColor.reset();
    m_anonNick.reset();
}

void BrowserAccountService::setBusy(bool busy, std::optional<QString> provider)
{
    // Leaving out the provider clears the one named before, so a finished sign-in does not linger
    // in busyProvider.
    m_busy = busy;
    m_busyProvider = std::move(provider);
    emit changed();
}

void BrowserAccountService::handleAuthState(const std::optional<platform::CloudUser> &user)
{
    // Without a user the extension sync loses its uid, but the type and the names stay, so the
    // last identity is still shown.
    if (!user) {
        m_sync.peers().setExtensionSyncUid(QString());
        emit changed();
        return;
    }
    if (user->isAnonymous) {
        // Coming from a provider account, its name, address and photo are dropped so that they do
        // not show up under the anonymous identity.
        if (m_type != Type::Anonymous) {
            m_type = Type::Anonymous;
            clearProviderFields();
        }
        startCloudSync(*user);
        emit changed();
        return;
    }
    // An empty name or address keeps the value already held, since Apple hands over the name only
    // at the first sign-in. The photo follows the user in both directions: an empty one clears it.
    m_type = providerTypeOf(*user);
    if (!user->displayName.isEmpty())
        m_providerName = user->displayName;
    if (!user->email.isEmpty())
        m_providerEmail = user->email;
    m_providerPhoto = user->photoUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->photoUrl);
    // Runs after the fields are set, as both the cache and the profile are copied from them.
    auto save = saveCache();
    upsertCurrentProfile();
    startCloudSync(*user);
    emit changed();
}

QString BrowserAccountService::email() const
{
    return isFederated() ? m_providerEmail.value_or(QString()) : QString();
}

QString BrowserAccountService::displayName() const
{
    if (m_type == Type::Anonymous)
        return m_anonNick.value_or(QStringLiteral("Anon"));
    if (m_providerName && !m_providerName->isEmpty())
        return *m_providerName;
    const QString mail = m_providerEmail.value_or(QString());
    if (mail.contains(QLatin1Char('@')))
        return mail.section(QLatin1Char('@'), 0, 0);
    return mail;
}

QString BrowserAccountService::initials() const
{
    if (m_type == Type::Anonymous)
        return m_anonEmoji.value_or(QStringLiteral("?"));
    // From the words, so white space around the name never makes a blank initial.
    const QString fromName = initialsOfWords(displayName());
    if (!fromName.isEmpty())
        return fromName;
    // Reached when the display name holds no word to take an initial from; the first character of
    // the address stands in, and "?" if there is no address.
    const QString mail = email();
    return mail.isEmpty() ? QStringLiteral("?") : firstCharacter(mail).toUpper();
}

std::optional<QString> BrowserAccountService::photoUrl() const
{
    if (m_type != Type::Google || !m_providerPhoto)
        return std::nullopt;
    QString url = *m_providerPhoto;
    // Google writes the picture's size into its address. "=s96-c" becomes "=s400-c" here, and the
    // next replacement handles "=s96" without the "-c"; an address with neither form stays as it
    // is.
    url.replace(QStringLiteral("s96-c"), QStringLiteral("s400-c"));
    url.replace(QStringLiteral("=s96"), QStringLiteral("=s400"));
    return url;
}

std::optional<QString> BrowserAccountService::webSignInHintEmail() const
{
    // The hint goes out only while the user allows it and only for a Google account; an address
    // without "@" is held back as well.
    if (!m_useAccountWebSignIn || m_type != Type::Google)
        return std::nullopt;
    const QString mail = email().trimmed();
    if (!mail.contains(QLatin1Char('@')))
        return std::nullopt;
    return mail;
}

QString BrowserAccountService::currentUid() const
{
    // auth() may be null, in which case there is no user and the uid is empty, the same answer as
    // when signed out.
    platform::CloudAuth *cloud = auth();
    const std::optional<platform::CloudUser> user = cloud ? cloud->currentUser() : std::nullopt;
    return user ? user->uid : QString();
}

bool BrowserAccountService::isSignedIn() const
{
    platform::CloudAuth *cloud = auth();
    return cloud && cloud->currentUser().has_value();
}

QList<AccountProfile> BrowserAccountService::accounts() const
{
    // Sorts a copy, most recently used first, and leaves the stored order alone; profiles with
    // equal times keep their stored order.
    QList<AccountProfile> sorted = m_profiles;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AccountProfile &a, const AccountProfile &b) { return a.lastUsed > b.lastUsed; });
    return sorted;
}

QList<AccountProfile> BrowserAccountService::otherAccounts() const
{
    // When signed out the uid is empty and matches no profile that has one, so the known accounts
    // are all listed.
    const QString uid = currentUid();
    QList<AccountProfile> others = accounts();
    others.removeIf([&uid](const AccountProfile &p) { return p.uid == uid; });
    return others;
}

QColor BrowserAccountService::anonColorValue() const
{
    return QColor::fromRgba(m_anonColor.value_or(0xFF30D158));
}

QVariantList BrowserAccountService::accountList() const
{
    QVariantList out;
    for (const AccountProfile &profile : accounts())
        out.append(profile.toVariant());
    return out;
}

QVariantList BrowserAccountService::otherAccountList() const
{
    QVariantList out;
    for (const AccountProfile &profile : otherAccounts())
        out.append(profile.toVariant());
    return out;
}

QCoro::Task<bool> BrowserAccountService::switchToAccount(AccountProfile profile)
{
    // The current account answers true without a new sign-in. For another one the provider's whole
    // sign-in runs again, and of the profile only its provider is used.
    if (profile.uid == currentUid())
        co_return true;
    // A named task: GCC 12 destroys a temporary picked by ?: inside co_await twice.
    QCoro::Task<SignInResult> signingIn = profile.isApple() ? signInWithApple() : signIn();
    const SignInResult result = co_await std::move(signingIn);
    if (!result) {
        // A failed switch is not shown on the page; it is logged like any uncaught failure.
        qCWarning(lcAccounts).noquote() << "switching accounts failed:" << result.error().message;
        co_return false;
    }
    co_return result.value();
}

QCoro::Task<> BrowserAccountService::forgetAccount(QString uid)
{
    // Takes the account off the list and saves that; the cloud session is not touched, even if it
    // belongs to this uid.
    m_profiles.removeIf([&uid](const AccountProfile &p) { return p.uid == uid; });
    co_await saveProfiles();
    emit changed();
}

// The session ends before anything is erased, because a user reported while it lives would make
// handleAuthState save the identity again. The secrets, the preferences and the fields in memory
// follow in that order, and other services are told once all of these are empty.
QCoro::Task<> BrowserAccountService::deleteAllData()
{
    setBusy(true);
    // The Google sign-in client has nothing to disconnect on the desktop; the cloud session goes.
    if (platform::CloudAuth *cloud = auth())
        co_await cloud->signOut();
    platform::PrefsStore &store = prefs();
    // Secrets first: the names of the tool servers' tokens are read from the preferences.
    for (const QString &key : personalSecretKeys(store)) {
        // A secret that cannot be removed is logged and the loop goes on, so one failure does not
        // keep the others or the preferences in place.
        const platform::Status removed = co_await m_secrets.remove(key);
        if (!removed)
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] deleteAllData error:" << removed.error().message;
    }
    store.clear();
    m_type = Type::Anonymous;
    clearIdentity();
    clearProviderFields();
    // What the cleared store now says; kept in memory the old values would be written back.
    m_profiles.clear();
    // On is what initialize reads for a toggle with no saved value, so memory now matches a fresh
    // start.
    m_toggles.fill(true);
    m_useAccountWebSignIn = true;
    m_lastSyncedAt.reset();
    qCInfo(lcAccounts).noquote() << "[BrowserAccount] All data deleted.";
    // Every store holding personal data in memory drops it and reads its emptied copy again.
    platform::DataWipe::instance().announce();
    // Sent after the announcement, so its listeners run when the other stores have been told to
    // drop their copies.
    emit allDataDeleted();
    // Comes last because its changed signal is the one that announces the reset fields.
    setBusy(false);
}

} // namespace corvane::accounts
