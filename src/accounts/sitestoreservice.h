#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class CloudSyncPolicy;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::accounts {

// One saved site of the site store.
struct SiteStoreEntry {
    QString url;
    QString title;

    QJsonObject toJson() const;
    static SiteStoreEntry fromJson(const QJsonObject &json);
    bool operator==(const SiteStoreEntry &) const = default;
};

// One category of the user's own catalogue of favourite sites; only its name changes once made.
struct SiteStoreCategory {
    QString id; // "cat_" and microseconds since the epoch
    QString name;
    QList<SiteStoreEntry> sites;

    QJsonObject toJson() const;
    static SiteStoreCategory fromJson(const QJsonObject &json);
    bool operator==(const SiteStoreCategory &) const = default;
};

// The user's catalogue of favourite sites in named categories, kept under "site_store_v1" and
// handed to cloud sync: every change pushes the whole catalogue through its cloud push, and a pull
// merges the cloud's copy into it (mergeRemote), so categories made here before the first sync
// stay. Removed categories and sites are recorded under "site_store_deleted_v1" (and pushed beside
// the catalogue), so that another device's copy does not bring them back. The main navigation's
// site store section shows and edits it.
class SiteStoreService : public QObject {
    Q_OBJECT
public:
    static inline const QString storeKey = QStringLiteral("site_store_v1");
    static inline const QString deletedKey = QStringLiteral("site_store_deleted_v1");
    // The cloud's deletion times dated ahead, as the merges counted them.
    static inline const QString aheadKey = QStringLiteral("site_store_deleted_ahead_v1");
    // The account the catalogue last synced with and the categories it synced there.
    static inline const QString syncedKey = QStringLiteral("site_store_synced_v1");
    // Categories and deletion records of other accounts, set aside on this device (platform::HeldRecords).
    static inline const QString heldKey = QStringLiteral("site_store_held_v1");

    // null store: PrefsStore::instance() at each use. policy says which account the categories are
    // made under (none: no account's; it must outlive the store).
    explicit SiteStoreService(platform::PrefsStore *store = nullptr, QObject *parent = nullptr,
                              const platform::CloudSyncPolicy *policy = nullptr);
    ~SiteStoreService() override;

    // Reads the stored catalogue once per process (every change waits for it first).
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }
    QList<SiteStoreCategory> categories() const { return m_categories; }
    bool isEmpty() const { return m_categories.isEmpty(); }

    QCoro::Task<SiteStoreCategory> addCategory(QString name);
    QCoro::Task<> renameCategory(QString id, QString name);
    QCoro::Task<> removeCategory(QString id);
    QCoro::Task<> addSite(QString categoryId, QString url, QString title);
    QCoro::Task<> removeSite(QString categoryId, QString url);

    // What each change pushes the catalogue through from now on (start-up hands the sync's push);
    // while there is none, changes stay on the device.
    void setCloudPush(std::function<QCoro::Task<bool>()> push) { m_cloudPush = std::move(push); }
    const std::function<QCoro::Task<bool>()> &cloudPush() const { return m_cloudPush; }

    QJsonArray toJsonList() const;
    // The cloud copy replaces the catalogue wholesale (not pushed back); a value that is not an
    // array changes nothing.
    QCoro::Task<> applyRemote(QJsonValue value);
    // The stored catalogue read again, as after a restart (the stored data was deleted).
    void reload();

    // The cloud copy merged in (not pushed back): categories by id, the cloud's name winning; sites
    // by URL, local order first; whatever a deletion record of either side names is left out, and
    // the records of both are kept. A categories value that is not an array changes nothing.
    QCoro::Task<> mergeRemote(QJsonValue categories, QJsonValue deleted);
    // The deletion records: {"categories": {id: true}, "sites": {key: {"category": id, "url": url,
    // "at": time, "removed": false once added again}}} (an empty part left out).
    QJsonObject deletedJson() const;

    // Before anything of the catalogue goes to uid's cloud copy: when it last synced with another
    // account, the categories synced there stay with that account (they leave the catalogue, with
    // that account's deletion records); categories made since go on with this one.
    void separateFrom(const QString &uid);
    // The catalogue as it stands has synced with uid.
    void markSynced(const QString &uid);

    // An array read tolerantly: non-objects skipped, missing ids made fresh, missing names "Category".
    static QList<SiteStoreCategory> parseList(const QJsonArray &array);
    static QString newCategoryId();

signals:
    void changed();

private:
    platform::PrefsStore &store() const;
    std::optional<qsizetype> byId(const QString &id) const;
    QCoro::Task<> save();
    void persistOnly();
    void pushToCloud();
    void recordDeletion(const QString &categoryId, const QString &url);
    void forgetDeletion(const QString &categoryId, const QString &url);
    void writeDeletions(const QJsonObject &deleted);

    platform::PrefsStore *m_store;
    const platform::CloudSyncPolicy *m_policy;
    std::function<QCoro::Task<bool>()> m_cloudPush;
    QList<SiteStoreCategory> m_categories;
    bool m_loaded = false;
};

} // namespace corvane::accounts
