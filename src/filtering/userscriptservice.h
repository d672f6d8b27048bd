#pragma once

#include "filtering/extensionarchive.h"
#include "filtering/extensionpermissionpreview.h"
#include "filtering/installerror.h"
#include "filtering/userscript.h"
#include "platform/canceltoken.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/httpclient.h"
#include "platform/result.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class Lifecycle;
}

namespace corvane::filtering {

namespace detail {
struct PreparedPackage;
}

using InstallResult = platform::Result<UserScript, ExtensionInstallError>;

// Held while one install of an extension runs; later installs of the same key wait until it is
// released. Releasing twice does nothing more, and dropping the lock releases it, so every way out
// of an install lets the next one in.
class InstallLock {
public:
    InstallLock() = default;
    explicit InstallLock(std::function<void()> release)
        : m_release(std::move(release))
    {
    }
    InstallLock(InstallLock &&other) noexcept
        : m_release(std::exchange(other.m_release, {}))
    {
    }
    InstallLock &operator=(InstallLock &&other) noexcept;
    InstallLock(const InstallLock &) = delete;
    InstallLock &operator=(const InstallLock &) = delete;
    ~InstallLock() { release(); }

    void release();

private:
    std::function<void()> m_release;
};

// The user-script store: every user script, built-in script and converted browser extension as one
// ordered list of entries, kept in the preferences under corvane_userscripts_v1 and mirrored to the
// signed-in user's cloud documents (users/{uid}/extensions/{entry id}). It installs extension
// packages (CRX2, CRX3, XPI, ZIP) into <Documents>/corvane_extensions/<id>/ and user scripts, reads
// packages for the permission review, downloads them from the two extension stores, and announces
// every change on events() after the call that made it has returned. The browser page, the
// extension runtime's screens, the address bar, the request rule compiler and cloud sync use it.
class UserScriptService : public QObject {
    Q_OBJECT
public:
    using ConfirmInstall = std::function<QCoro::Task<bool>(ExtensionPermissionPreview)>;
    // Fraction done (none when the reply states no size), bytes received, total bytes.
    using InstallProgress = std::function<void(std::optional<double>, qint64, qint64)>;
    using MetaMap = QHash<QString, QStringList>;

    static constexpr auto kStoreKey = "corvane_userscripts_v1";
    static constexpr auto kIdentityRedirectDomainKey = "corvane_ext_identity_redirect_domain_v1";
    static constexpr auto kCorruptBackupKey = "corvane_userscripts_v1_corrupt_bak";
    static constexpr auto kInstallHistoryKey = "corvane_ext_install_history_v1";
    // The ledger of the entries' accounts (platform::SyncedRecords, removals stamped): the account
    // each entry was installed under, so that only that account's cloud copy receives it, the
    // entries synced there, and the stamps of their removals until the other devices have them.
    static constexpr auto kSyncedKey = "corvane_userscripts_synced_v2";
    // Another account's entries, set aside on this device while an account syncs here
    // (platform::HeldRecords, list "scripts"); their folders stay on disk.
    static constexpr auto kHeldKey = "corvane_userscripts_held_v1";
    // What older versions kept instead of the ledger, read into it once: entry id -> {"account", "at"}
    // (the account an entry was installed under), and the removals their copy had not heard of.
    static constexpr auto kAccountsKey = "corvane_userscripts_accounts_v1";
    static constexpr auto kDeletedKey = "corvane_userscripts_deleted_v1";
    static constexpr auto kReinstallMarker = "__corvane_extension_needs_reinstall__://*";
    static constexpr int kInstallHistoryLimit = 64;
    static constexpr int kMaxRules = 40000;
    static constexpr qint64 kMaxIconBytes = 262144;
    static constexpr qint64 kMaxPackageBytes = 104857600;
    // A package's manifest and its message catalogs are read (for the permission review and the
    // install) only when the archive states at most this many bytes for them: a manifest needs
    // kilobytes, and a package that inflates one to hundreds of MiB is refused before a byte is.
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;
    static constexpr qint64 kMaxMessagesBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;
    // An entry longer than this (UTF-16 code units) is never injected: it would stall the page.
    static constexpr qsizetype kMaxInjectedCodeUnits = 16777216;
    // An extension's content-script blocks together: past this its install fails.
    static constexpr qsizetype kMaxPackageCodeUnits = 4 * kMaxInjectedCodeUnits;
    // The compiled-pattern cache empties itself when a new key finds more than this many.
    static constexpr qsizetype kPatternCacheLimit = 2048;
    // Expressions ("/.../") among a script's page patterns: each is compiled and kept to be run at
    // every page load, so a script that names more never joins the store (filtering/scriptadmission.h).
    static constexpr qsizetype kMaxPageExpressions = 256;
    // Libraries (@require) and resources (@resource) a block may name together: each is a request
    // made in turn at install, so a block of thousands of lines is refused before any is made.
    static constexpr qsizetype kMaxPulledInParts = 100;
    // ServiceHosts entries: the store's package update endpoint, its detail pages, the add-on API and
    // the add-on store's pages.
    static constexpr auto kWebStoreUpdateService = "chrome_webstore_update";
    static constexpr auto kWebStoreService = "chrome_webstore";
    static constexpr auto kAddonsApiService = "addons_api";
    static constexpr auto kAddonsService = "addons";

    // http: what scripts, their libraries and extension packages are fetched through; docs: the
    // document store the scripts sync through (none: nothing syncs, as in a build without a cloud
    // project).
    explicit UserScriptService(platform::HttpClient &http, platform::CloudDocs *docs = nullptr, QObject *parent = nullptr);
    ~UserScriptService() override;

    // The client the scripts' and the extensions' own fetches go through.
    platform::HttpClient &http() const { return m_http; }

    static void registerHosts();
    // A save still on its worker as lifecycle reports the end of the process is stored then, and
    // every save after that at once, before the preferences are written out for the last time.
    void storeAtTheEndOf(platform::Lifecycle &lifecycle);

    // ---- The store and its record
    QList<UserScript> scripts() const { return m_scripts; }
    // Moves with every change of the entries (each change fires an event; the count moves when it
    // is fired, before the event reaches its listeners) and with every list put in the store.
    quint64 changeCount() const { return m_changeCount; }
    // One entry per group: every extension once, as its first entry; cached until the list changes.
    QList<UserScript> visibleScripts();
    QList<QJsonObject> getInstallHistory();
    void recordInstallHistory(const QString &url, const QString &name);
    void invalidateInjectionCache(const std::optional<QString> &id = std::nullopt);
    static void invalidateI18nCache(const std::optional<QString> &folder);
    // Built injection pieces by entry id (filled by the injection), merged message texts by folder.
    QHash<QString, QString> &injectionCache() { return m_injectionCache; }
    static QHash<QString, QByteArray> &i18nJsonCache();
    static QString groupKeyOf(const UserScript &entry);
    QList<UserScript> siblingsOf(const UserScript &entry) const;
    std::optional<QString> syncUid() const { return m_syncUid; }
    void setSyncUid(const std::optional<QString> &uid) { m_syncUid = uid; }
    // The extensions the engine runs itself (their rules and scripts leave the emulation).
    const QSet<QString> &nativeExtensionIds() const { return m_nativeExtensionIds; }
    // Marks one so or not; a change of the set counts as a change of the entries.
    void setNativeExtension(const QString &id, bool native)
    {
        if (native == m_nativeExtensionIds.contains(id))
            return;
        if (native)
            m_nativeExtensionIds.insert(id);
        else
            m_nativeExtensionIds.remove(id);
        ++m_changeCount;
    }

    void fire(const QString &kind, const std::optional<UserScript> &script = std::nullopt);
    // Stores the list as it is now. A list holding kSaveOnWorkerChars of text or more (a script
    // of megabytes) is put into its stored form on a worker and stored when that ends, unless a
    // later save or a wipe came meanwhile: the last save wins. finishSaving() stores a save still
    // on its worker at once; the store does so as the application quits (and saves at once from
    // then on) and as it goes.
    void save();
    void finishSaving();
    static constexpr qsizetype kSaveOnWorkerChars = 1024 * 1024;
    static QString normaliseRunAt(const std::optional<QString> &value);
    static int compareExtensionVersions(const QString &a, const QString &b);
    int collapseDuplicateScriptIds();
    QCoro::Task<InstallLock> acquireExtensionInstallLock(QString key);

    // ---- Loading and repair
    void load();
    static QList<UserScript> buildDefaultScripts();
    int mergeNewDefaults();
    int repairMovedExtensionDirectories();
    int repairMissingInstalledExtensionBodies();
    static std::optional<QString> safeExtensionFile(const QString &folder, const QString &relative);
    static bool hasEmptyUserscriptBody(const QString &content);
    static UserScript cookieBlocker();
    // The description a view shows: a built-in extension's in the language of the moment, any
    // other as its author wrote it.
    static QString shownDescription(const UserScript &entry);
    // The name a view shows, by the same rule.
    static QString shownName(const UserScript &entry);
    static UserScript videoSpeed();

    // ---- Enabling, private mode, removal and cloud sync
    void setEnabled(const QString &id, bool value);
    void setAllowedInPrivate(const QString &id, bool value);
    void remove(const QString &id);
    void mirrorDeletion(const QString &id);
    // Pulls first (so that the removals of other devices hold), then writes every entry of uid's
    // (or of no account) and the removals the cloud has not heard of.
    QCoro::Task<platform::CloudDocsStatus> pushToFirestore(QString uid);
    // Never fails; answers false when the cloud list could not be read (nothing changed then).
    QCoro::Task<bool> syncFromFirestore(QString uid);
    // Marks the entry's cloud document as deleted, with the removal's stamp in uid's ledger (its
    // deletion record, which other devices' pulls honour).
    QCoro::Task<> deleteFromFirestore(QString uid, QString id);
    platform::CloudDocs *firestoreOrNull() const;
    // Who syncs, as the document store says (none without one: nobody).
    const platform::CloudSyncPolicy *syncPolicy() const;
    // The account the entry was installed under; empty: installed signed out (the next account takes it).
    QString accountOf(const QString &id) const;
    // Before anything of uid's copy is read or written: the entries of another account leave the
    // list (set aside, their folders kept), uid's own set aside before come back.
    void takeOverFor(const QString &uid);

    // ---- Package reading and extension ids
    static platform::Result<QByteArray, QString> extractZip(const QByteArray &bytes);
    static QString normaliseArchivePath(const QString &path);
    static std::optional<int> findFileCaseInsensitive(const ExtensionArchive &archive, const QString &name);
    static QString resolveMessage(const QString &text, const ExtensionArchive &archive);
    static std::optional<QString> extensionIdOf(const UserScript &entry);
    static std::optional<QString> packageExtensionId(const QString &sourceUrl, const QJsonObject &manifest);
    static QString geckoIdTo32(const QString &geckoId);
    static const QRegularExpression &kCrxIdPattern();
    static const QRegularExpression &kCwsIdPattern();
    // Text that must be UTF-8 without a single malformed sequence.
    static std::optional<QString> decodeStrictUtf8(const QByteArray &bytes);

    // ---- The permission preview and installation
    // A package the review cannot read comes back as an invalid package, the reader's reason its detail.
    // The name shown is name when given, else the manifest's own (its __MSG_ key resolved), else
    // unnamed ("Extension" when none is given).
    static platform::Result<ExtensionPermissionPreview, ExtensionInstallError> inspectCrxBytes(const QByteArray &bytes,
                                                                                               const std::optional<QString> &name,
                                                                                               const std::optional<QString> &unnamed = std::nullopt);
    static platform::Result<ExtensionPermissionPreview, QString> readPackagePreview(const QByteArray &bytes,
                                                                                    const std::optional<QString> &name,
                                                                                    const std::optional<QString> &unnamed = std::nullopt);
    QCoro::Task<InstallResult> installFromCrxBytes(QByteArray bytes, std::optional<QString> name, QString sourceUrl);
    QCoro::Task<InstallResult> installFromXpiBytes(QByteArray bytes, std::optional<QString> name, QString sourceUrl);

    // ---- Downloads from the stores
    QCoro::Task<InstallResult> installFromExtensionId(QString id, ConfirmInstall confirm,
                                                      std::optional<QString> name = std::nullopt,
                                                      InstallProgress onProgress = {});
    QCoro::Task<InstallResult> installFromXpiUrl(QString url, ConfirmInstall confirm,
                                                 std::optional<QString> name = std::nullopt,
                                                 std::optional<QString> amoSlug = std::nullopt,
                                                 InstallProgress onProgress = {});
    QCoro::Task<InstallResult> installFromAmoSlug(QString slug, ConfirmInstall confirm,
                                                  std::optional<QString> name = std::nullopt,
                                                  InstallProgress onProgress = {});

    // ---- User scripts
    // Asked before a user script is installed, with its name, match patterns and grants; false
    // declines the install.
    using ScriptReview = std::function<QCoro::Task<bool>(QString name, QStringList matches, QStringList grants)>;
    QCoro::Task<InstallResult> installFromUrl(QString link, ScriptReview review = {});
    QCoro::Task<InstallResult> installFromText(QString text, ScriptReview review = {});
    QCoro::Task<InstallResult> installContent(QString text, MetaMap meta, std::optional<QString> sourceUrl = std::nullopt);
    // A script's metadata block, read on a worker; none once the store stopped its reads.
    QCoro::Task<std::optional<MetaMap>> readMeta(QString text);
    // Stops the reads of the installs under way: each ends as cancelled, and nothing of what its
    // worker read comes back. Later installs read as before.
    void stopScriptReads();
    static QString normaliseUserScriptUrl(const QString &link);
    static MetaMap parseMeta(const QString &text);
    static std::optional<QUrl> resolveUserScriptAssetUrl(const QString &asset, const std::optional<QString> &sourceUrl);
    static QString resourceMimeType(const platform::HttpResponse &reply, const QUrl &url);

    // ---- Matching and injection
    // The entries, in store order, that run on url at the moment runAt ("document-start",
    // "document-end", "document-idle"), in a private tab when isIncognito.
    QList<UserScript> matchingScripts(const QString &url, const QString &runAt, bool isIncognito) const;
    // A user script's stored values: the preferences hold each under gmValuePrefix(id) + name, as
    // the JSON text of the value, and only the app reads or writes them (never the page's storage).
    static QString gmValuePrefix(const QString &scriptId);
    // The installed user script a value's key belongs to (the longest id it starts with), or none.
    QString gmValueOwner(const QString &prefsKey) const;
    // The script's values by name, as JSON texts.
    QJsonObject gmValuesOf(const QString &scriptId) const;
    // One script that runs every entry in order (empty for none); its value is true. Pieces are
    // built once per entry and kept in injectionCache(). tokens (entry id to the token the view's
    // registry minted) go to each entry's page-side API, which sends them with its messages.
    QString buildInjectionJS(const QList<UserScript> &entries, const QHash<QString, QString> &tokens = {});
    // Whether the address is itself a user-script file (nothing is injected there).
    static bool isDirectUserScriptUrl(const QString &url);
    static bool match(const QString &pattern, const QString &url);
    static bool matchChrome(const QString &pattern, const QString &url);
    // Whether the text is an extension match pattern: "<all_urls>", or scheme ("*", http, https,
    // ws, wss, ftp, file), host ("*", "*." and a name, or a name; none for file) and a path.
    static bool isMatchPattern(const QString &pattern);
    // An extension's pattern, read as a match pattern only: anything else matches nothing.
    static bool matchExtensionPattern(const QString &pattern, const QString &url);
    static bool glob(const QString &pattern, const QString &text);
    // A glob that names a host, matched by the address's parts; none for one that names no host.
    static std::optional<bool> matchGlobByParts(const QString &pattern, const QString &url);
    static QString normaliseHost(const QString &host);
    static std::optional<QRegularExpression> compiledPattern(const QString &key,
                                                             const std::function<QRegularExpression()> &build);
    // Page expressions ("/.../") the store compiled for its scripts' page loads so far: each
    // stored script's are compiled once, again only when an update changes its patterns.
    qsizetype expressionsCompiled() const { return m_expressionsCompiled; }
    static const QRegularExpression &kChromePatternShape();
    static QString buildPerFrameBody(const UserScript &entry, const QString &bindingId);

    // ---- Page-side texts
    // The user-script API bridge with the content-script extension API, its sign-in redirect host
    // that of identityRedirectDomain.
    static QString buildGMBridge();
    // The host under which an extension's sign-in redirect address lives ("https://<id>.<host>/"):
    // the setting's host name, else the default (also for a setting that is no host name).
    static QString identityRedirectDomain();
    // The extension page API shim: chrome.* for an extension's own pages over the extension
    // channel, with storage seeded by the page's wrapper and sign-in flows under the same redirect
    // host as the bridge; safe to run many times in one page.
    static QString kExtensionChromeShim();

    // ---- Extension page wrappers and the served-page head
    // Writes <page folder>/__corvane_wrapper_<page file name>: the page with its local scripts,
    // style sheets (and their resources up to 2 MiB) and images (up to 1 MiB) inlined, its content
    // security policy dropped and the head block (base, seed, messages, manifest, survival script,
    // bridge, shim) before its own scripts. The page itself for a wrapper; none when the page is
    // missing or anything fails.
    static std::optional<QString> writeShimmedExtensionWrapper(const QString &pagePath, const QString &seedJson);
    // The head block of a page the extension server serves (nothing inlined).
    static QString buildServedPageHeadInjection(const QString &messagesJson, const QString &manifestText,
                                                const QString &pageUrl, const QString &rootBaseUrl, const QString &seedJson);
    // The merged _locales messages of the extension rooted at folder (compact JSON, or empty), memoised.
    static QString i18nMessagesJsonForDir(const std::optional<QString> &folder);
    // JSON made safe inside an inline script element.
    static QString safeInlineJson(const QString &json);
    // The user's locale name ("pt_BR"); the override, when set, stands in for the system's (tests).
    static QString localeName();
    static QString &localeNameOverride();

signals:
    // The store's change events, delivered after the firing call has returned, in firing order.
    void events(const corvane::filtering::UserScriptEvent &event);

private:
    // The page expressions of one stored script, compiled from the patterns it had then (its match
    // and exclude lists): kept with the store's copy, made again when an update changes them and
    // dropped with the script, so they take what the stored scripts' own limits allow.
    struct CompiledExpressions {
        QStringList patterns;
        QHash<QString, std::optional<QRegularExpression>> byPattern;
    };
    const CompiledExpressions &expressionsOf(const UserScript &entry) const;
    mutable QHash<QString, CompiledExpressions> m_expressions;
    mutable qsizetype m_expressionsCompiled = 0;
    platform::CancelToken m_scriptReads;
    struct LockLink;

    // The list as the last save left it, while its stored form is made on a worker.
    QCoro::Task<> saveOnWorker(quint64 turn);
    void storeList(const QString &text);
    void quitting();
    std::optional<QList<UserScript>> m_unsaved;
    quint64 m_unsavedWipes = 0; // the wipe generation of that save
    quint64 m_saveTurn = 0;
    bool m_quitting = false;
    platform::CancelToken m_saves;

    void replaceList(QList<UserScript> scripts);
    void startPrefCleanup(const QStringList &keys, const QStringList &prefixes);
    // What a pull of uid's copy did: ok false when the list could not be read; stale when it was
    // answered after a wipe or another account's turn (nothing merged); the removals the copy holds
    // (entry id -> stamp as written there).
    struct Pulled {
        bool ok = true;
        bool stale = false;
        QHash<QString, QString> cloudRemovals;
    };
    QCoro::Task<Pulled> pullFor(QString uid);
    // What merging a listed copy into the list did, and the entries of it this device now holds.
    struct Merged {
        int added = 0;
        int updated = 0;
        int stubbed = 0;
        int removed = 0;
        QStringList synced;
    };
    // The copy's live entries into the list, the ones removedNow out of it.
    Merged mergeCopy(const QList<platform::CloudDoc> &listed, const QSet<QString> &removedNow);
    static platform::SyncedRecords ledger();
    QStringList syncRecords() const;
    // The older account and deletion maps, read into the ledger once.
    void adoptOlderRecords();
    // The entries set aside for other accounts, and their folders.
    QList<UserScript> heldEntries() const;
    QSet<QString> heldFolders() const;
    QCoro::Task<InstallResult> commitPackage(std::shared_ptr<detail::PreparedPackage> package);
    std::optional<UserScript> installedToKeep(detail::PreparedPackage &package, int collapsed);
    void retireReplaced(const QList<UserScript> &replaced, const std::optional<QString> &folder);
    void storeInstalled(const detail::PreparedPackage &package, const QList<UserScript> &created,
                        const QList<UserScript> &replaced, const QList<UserScript> &kept);

    QList<UserScript> m_scripts;
    quint64 m_listGeneration = 0;
    quint64 m_changeCount = 0;
    std::optional<QList<UserScript>> m_visibleCache;
    quint64 m_visibleGeneration = 0;
    qsizetype m_visibleLength = -1;
    std::optional<QList<QJsonObject>> m_installHistoryCache;
    QHash<QString, std::shared_ptr<LockLink>> m_installLocks;
    QHash<QString, QString> m_injectionCache;
    QSet<QString> m_nativeExtensionIds;
    std::optional<QString> m_syncUid;
    platform::HttpClient &m_http;
    QPointer<platform::CloudDocs> m_docs;
    // False after a load that could not read every stored entry: what it lost is no removal.
    bool m_readWhole = true;
};

} // namespace corvane::filtering
