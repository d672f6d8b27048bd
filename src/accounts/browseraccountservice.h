#pragma once

#include "accounts/accountprofile.h"
#include "accounts/federatedsignin.h"
#include "platform/cloudauth.h"
#include "platform/cloudconfig.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/result.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class CloudDocs;
class Launcher;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::accounts {

class BrowserSyncService;

// The message of a failed sign-in, in the account catalog's words, shown to the user unchanged.
struct BrowserAccountSignInException {
    QString message;
};
// true: signed in; false: cancelled, or another account operation was running.
using SignInResult = platform::Result<bool, BrowserAccountSignInException>;

// The one object that knows who the user is: the account's kind (anonymous, Google, Apple), the
// facts the account screens show, the remembered provider accounts, the sync switches, and the
// start of cloud sync at every change of the signed-in user. Every installation has an account on
// the cloud authentication service (CloudAuth); its facts are cached in the preferences so the
// screens draw before the cloud answers. The account screens, the browser menu's account tile and
// the browser page's sign-in hint read it; start-up calls initialize().
class BrowserAccountService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Type type READ type NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString busyProvider READ busyProvider NOTIFY changed)
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString anonCode READ anonCodeText NOTIFY changed)
    Q_PROPERTY(QString anonEmoji READ anonEmojiText NOTIFY changed)
    Q_PROPERTY(QColor anonColor READ anonColorValue NOTIFY changed)
    Q_PROPERTY(bool hasAnonCode READ hasAnonCode NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photoUrl READ photoUrlText NOTIFY changed)
    Q_PROPERTY(bool isFederated READ isFederated NOTIFY changed)
    Q_PROPERTY(QString currentUid READ currentUid NOTIFY changed)
    Q_PROPERTY(QVariantList accounts READ accountList NOTIFY changed)
    Q_PROPERTY(QVariantList otherAccounts READ otherAccountList NOTIFY changed)
    Q_PROPERTY(bool syncBookmarks READ syncBookmarks NOTIFY changed)
    Q_PROPERTY(bool syncHistory READ syncHistory NOTIFY changed)
    Q_PROPERTY(bool syncTabs READ syncTabs NOTIFY changed)
    Q_PROPERTY(bool syncExtensions READ syncExtensions NOTIFY changed)
    Q_PROPERTY(bool syncLibrary READ syncLibrary NOTIFY changed)
    Q_PROPERTY(bool syncPlayHistory READ syncPlayHistory NOTIFY changed)
    Q_PROPERTY(bool useAccountWebSignIn READ useAccountWebSignIn NOTIFY changed)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAtValue NOTIFY changed)
public:
    enum class Type { Anonymous,
                      Google,
                      Apple };
    Q_ENUM(Type)

    struct Services {
        // Opens the system's default browser for sign-in.
        platform::Launcher &launcher;
        platform::PrefsStore *prefs = nullptr;                      // null: PrefsStore::instance()
        std::optional<platform::CloudConfig> config = std::nullopt; // none: the build's (CloudConfig::fromBuild())
    };

    // Preferences keys of the account cache and the switches.
    static inline const QString typeKey = QStringLiteral("bac_v4_type");
    static inline const QString anonCodeKey = QStringLiteral("bac_v4_anonCode");
    static inline const QString anonEmojiKey = QStringLiteral("bac_v4_anonEmoji");
    static inline const QString anonColorKey = QStringLiteral("bac_v4_anonColor");
    static inline const QString anonNickKey = QStringLiteral("bac_v4_anonNick");
    static inline const QString providerNameKey = QStringLiteral("bac_v4_gName");
    static inline const QString providerEmailKey = QStringLiteral("bac_v4_gEmail");
    static inline const QString providerPhotoKey = QStringLiteral("bac_v4_gPhoto");
    static inline const QString legacyCacheKey = QStringLiteral("bac_v3");
    static inline const QString profilesKey = QStringLiteral("bac_profiles_v1");
    static inline const QString webSignInKey = QStringLiteral("use_account_web_signin");
    static inline const QString webViewSignInAgreedKey = QStringLiteral("google_webview_signin_agreed");
    static const QStringList &syncToggleKeys();

    // The avatar choices of an anonymous identity, in the order the set-up page shows them.
    static const QStringList &anonEmojis();
    static const QList<quint32> &anonColors();
    // The colour of a restored identity that has none.
    static constexpr quint32 defaultAnonColor = 0xFF5E5CE6;

    // The composition root makes the one the program uses, over the sync its switches and sign-ins run, the cloud authentication it signs in
    // with (none: never signed in) and the keychain "Delete all data" empties of personal secrets (all three outlive it); create() answers its engine's SignedInAccount.
    BrowserAccountService(BrowserSyncService &sync, platform::CloudAuth *auth, platform::SecureStore &secrets, Services services, QObject *parent = nullptr);
    ~BrowserAccountService() override;

    static BrowserAccountService *create(QQmlEngine *engine, QJSEngine *);

    // "anonymous", "google", "apple"; any other stored text is no type (the cache holding it is not
    // read, rather than taken for an anonymous identity).
    static QString typeName(Type type);
    static std::optional<Type> typeFromName(const QString &name);
    // A stored or cloud colour: a whole number that fits 32 bits (ARGB), else none.
    static std::optional<quint32> colorFrom(const QVariant &value);
    // "BrowserAccountType.google" and the like.
    static QString typeText(Type type);

    // Start-up: the cache, the switches, the profiles, then the authentication state stream. Once.
    QCoro::Task<> initialize();
    // Resumes once initialize() has finished (at once after that).
    QCoro::Task<> waitReady();

    Type type() const { return m_type; }
    bool busy() const { return m_busy; }
    QString busyProvider() const { return m_busyProvider.value_or(QString()); }
    bool initialized() const { return m_initialized; }
    bool ready() const { return m_ready; }
    std::optional<QString> anonCode() const { return m_anonCode; }
    std::optional<QString> anonEmoji() const { return m_anonEmoji; }
    std::optional<quint32> anonColor() const { return m_anonColor; }
    std::optional<QString> anonNick() const { return m_anonNick; }
    std::optional<QString> providerName() const { return m_providerName; }
    std::optional<QString> providerEmail() const { return m_providerEmail; }
    std::optional<QString> providerPhoto() const { return m_providerPhoto; }
    bool syncBookmarks() const { return m_toggles[0]; }
    bool syncHistory() const { return m_toggles[1]; }
    bool syncTabs() const { return m_toggles[2]; }
    bool syncExtensions() const { return m_toggles[3]; }
    bool syncLibrary() const { return m_toggles[4]; }
    bool syncPlayHistory() const { return m_toggles[5]; }
    bool useAccountWebSignIn() const { return m_useAccountWebSignIn; }
    QList<AccountProfile> profiles() const { return m_profiles; }
    std::optional<QDateTime> lastSyncedAt() const { return m_lastSyncedAt; }

    // Derived facts.
    bool isFederated() const { return m_type != Type::Anonymous; }
    QString email() const;
    QString displayName() const;
    QString initials() const;
    std::optional<QString> photoUrl() const;
    std::optional<QString> webSignInHintEmail() const;
    QString currentUid() const;
    bool isSignedIn() const;
    QList<AccountProfile> accounts() const;
    QList<AccountProfile> otherAccounts() const;

    // Remembered accounts.
    QCoro::Task<bool> switchToAccount(AccountProfile profile);
    QCoro::Task<> forgetAccount(QString uid);
    // Signs out and wipes what the app keeps on this machine (preferences and personal secrets).
    QCoro::Task<> deleteAllData();

    // Provider sign-in through the system browser, and back to a fresh anonymous account.
    QCoro::Task<SignInResult> signIn();
    QCoro::Task<SignInResult> signInWithApple();
    QCoro::Task<> signOut();

    // Anonymous identities.
    QCoro::Task<> createAnonymousAccount(std::optional<quint32> color = std::nullopt,
                                         std::optional<QString> nickname = std::nullopt,
                                         std::optional<QString> emoji = std::nullopt);
    QCoro::Task<bool> restoreAnonymousCode(QString code);

    // Sync (syncNow answers whether every step succeeded), as the sync policy lets the data leave.
    void startCloudSync(const platform::CloudUser &user);
    QCoro::Task<bool> syncNow();
    QCoro::Task<> setSyncToggle(QString key, bool value);
    QCoro::Task<> setUseAccountForWebSignIn(bool value);

    // A fresh restore code drawn by the secure generator.
    static QString generateAnonCode();
    // A code as console lines may show it: it restores an identity, so only its first character.
    static QString maskCode(const QString &code);

signals:
    void changed();
    // Every stored value is gone: services that keep preferences in memory read them again.
    void allDataDeleted();

private:
    platform::PrefsStore &prefs() const;
    platform::CloudAuth *auth() const;
    platform::CloudDocs *docs() const;
    platform::CloudConfig config() const;

    QCoro::Task<> loadCache();
    QCoro::Task<> saveCache();
    QCoro::Task<> loadProfiles();
    QCoro::Task<> saveProfiles();
    void upsertCurrentProfile();
    static Type providerTypeOf(const platform::CloudUser &user);
    void handleAuthState(const std::optional<platform::CloudUser> &user);
    void setBusy(bool busy, std::optional<QString> provider = std::nullopt);

    QCoro::Task<SignInResult> runProviderSignIn(QString providerId);
    QCoro::Task<platform::Result<FederatedResult, SignInFailure>> runWindowsFederatedBrowserFlow(QString providerId);
    QCoro::Task<platform::Result<bool, SignInFailure>> signInWithGoogleProviderOnWindows();
    QCoro::Task<platform::Result<bool, SignInFailure>> signInWithAppleProviderOnWindows();
    QCoro::Task<platform::CloudUserResult> linkOrSignIn(platform::AuthCredential credential);

    QCoro::Task<> saveAnonCodeToFirestore();
    QCoro::Task<bool> applyAnonRestore();

    void clearProviderFields();
    void clearIdentity();

    QString anonCodeText() const { return m_anonCode.value_or(QString()); }
    QString anonEmojiText() const { return m_anonEmoji.value_or(QString()); }
    QColor anonColorValue() const;
    bool hasAnonCode() const { return m_anonCode.has_value(); }
    QString photoUrlText() const { return photoUrl().value_or(QString()); }
    QVariantList accountList() const;
    QVariantList otherAccountList() const;
    QDateTime lastSyncedAtValue() const { return m_lastSyncedAt.value_or(QDateTime()); }

    BrowserSyncService &m_sync;
    platform::CloudAuth *m_auth;
    platform::SecureStore &m_secrets;
    Services m_services;
    bool m_busy = false;
    std::optional<QString> m_busyProvider;
    bool m_initialized = false;
    bool m_ready = false;
    Type m_type = Type::Anonymous;
    std::optional<QString> m_anonCode;
    std::optional<QString> m_anonEmoji;
    std::optional<quint32> m_anonColor;
    std::optional<QString> m_anonNick;
    std::optional<QString> m_providerName;
    std::optional<QString> m_providerEmail;
    std::optional<QString> m_providerPhoto;
    std::array<bool, 6> m_toggles{true, true, true, true, true, true};
    bool m_useAccountWebSignIn = true;
    QList<AccountProfile> m_profiles;
    std::optional<QDateTime> m_lastSyncedAt;
};

} // namespace corvane::accounts
