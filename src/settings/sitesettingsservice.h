#pragma once

#include "settings/settingsenums.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::settings {

// One site's overrides as callers see them: a copy, taken at one moment.
struct SitePermissions {
    Q_GADGET
    Q_PROPERTY(QString host MEMBER host CONSTANT)
    Q_PROPERTY(QDateTime lastVisit MEMBER lastVisit CONSTANT)
    Q_PROPERTY(int changedCount READ changedCount CONSTANT)
public:
    QString host;
    QMap<SiteCapability, SitePermissionState> permissions;
    QDateTime lastVisit;

    // Ask for every capability without an override.
    Q_INVOKABLE corvane::settings::SitePermissionState stateFor(corvane::settings::SiteCapability capability) const;
    // The number of capabilities that are granted or blocked.
    int changedCount() const;
};

// The user's per-site permission overrides and when each site was last visited, stored under
// "site_settings_v1". The permission prompt and the site settings screens write it; the web view
// host reads it at the start of each page load and reports finished loads with noteVisit(). Sites
// not visited for autoCleanupDays lose their overrides.
//
// Nothing loads it at start-up: the first visit, change or clean-up does (or an explicit load()).
// Until then permissionsFor() answers "no overrides" for every host.
class SiteSettingsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int autoCleanupDays READ autoCleanupDays NOTIFY changed)
public:
    static QString recordKey(); // "site_settings_v1"
    static constexpr int kDefaultCleanupDays = 60;
    static constexpr int kMinCleanupDays = 7;
    static constexpr int kMaxCleanupDays = 365;

    // A store on `store`, or on whatever PrefsStore::instance() is at each access when null. Time
    // comes from platform::Clock::instance().
    explicit SiteSettingsService(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);
    ~SiteSettingsService() override;

    static SiteSettingsService &instance();

    // The form every operation keys sites by: trimmed, lower case, without scheme, path, port or
    // a leading "www.".
    static QString normalizeHost(const QString &host);

    // Reads the stored record; only the first call does anything.
    Q_INVOKABLE void load();
    bool isLoaded() const { return m_loaded; }
    // The stored record was deleted behind the service's back (all data deleted): the sites in
    // memory go and the record is read again.
    void reload();

    int autoCleanupDays() const { return m_autoCleanupDays; }
    // Every site with overrides, most recently visited or changed first.
    QList<SitePermissions> sites() const;
    // From memory, never loading; a host without an entry has no overrides and a last visit at the epoch.
    SitePermissions permissionsFor(const QString &host) const;

    // A page of a site with overrides finished loading. Written at most once an hour per site.
    Q_INVOKABLE void noteVisit(const QString &host);
    // Ask clears the override. A change counts as a visit.
    Q_INVOKABLE void setPermission(const QString &host, corvane::settings::SiteCapability capability,
                                   corvane::settings::SitePermissionState state);
    Q_INVOKABLE void resetHost(const QString &host);
    Q_INVOKABLE void clearAll();
    // Drops the sites not visited within the period; the number dropped.
    Q_INVOKABLE int runAutoCleanup();
    // Kept within 7..365 days; the sites now too old go at once.
    Q_INVOKABLE void setAutoCleanupDays(int days);

signals:
    void changed();

private:
    struct Entry {
        // Storage key to stored number, in the order read or set; keys we do not know are kept.
        QList<std::pair<QString, qint64>> overrides;
        qint64 lastVisitMs = 0;
    };

    platform::PrefsStore &store() const;
    qint64 nowMs() const;
    qsizetype indexOf(const QString &host) const;
    int removeStale();
    void persist();
    static SitePermissions view(const QString &host, const Entry &entry);

    platform::PrefsStore *m_store = nullptr;
    QList<std::pair<QString, Entry>> m_sites;
    int m_autoCleanupDays = kDefaultCleanupDays;
    bool m_loaded = false;
};

} // namespace corvane::settings

Q_DECLARE_METATYPE(corvane::settings::SitePermissions)
