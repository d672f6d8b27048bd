#pragma once

#include "settings/sitesettingsservice.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::settingsui {

// How long ago a site was last visited, for its visit line ("2mo ago", "60d ago", "just now").
QString relativeVisitTime(qint64 lastVisitMs, qint64 nowMs);

// The site settings list: every site with saved overrides, filtered by a search text and by
// "all", "allowed" or "blocked", the clean-up period and clearing everything. Follows the store.
class SiteSettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(bool hasSites READ hasSites NOTIFY changed)
    // {host, changedCount, iconUrl} per site shown, most recent visit first.
    Q_PROPERTY(QVariantList sites READ sites NOTIFY changed)
    Q_PROPERTY(int autoCleanupDays READ autoCleanupDays NOTIFY changed)
public:
    explicit SiteSettingsPageState(QObject *parent = nullptr);
    SiteSettingsPageState(settings::SiteSettingsService &store, QObject *parent = nullptr);

    // The slider yields multiples of seven: v / 7 rounded (halves up), times 7, within 7..365.
    static int cleanupDaysForSlider(double value);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    bool hasSites() const { return !m_store.sites().isEmpty(); }
    QVariantList sites() const;
    int autoCleanupDays() const { return m_store.autoCleanupDays(); }

    Q_INVOKABLE void setCleanupFromSlider(double value);
    Q_INVOKABLE void cleanUpNow();
    Q_INVOKABLE void clearAll();

signals:
    void changed();

private:
    settings::SiteSettingsService &m_store;
    QString m_query;
    QString m_filter = QStringLiteral("all");
};

// One site's eight capabilities with their three states, following the store; reset removes the site.
class SiteDetailPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY changed REQUIRED)
    // {key, icon, label, description, state} per capability in display order; state is 0 ask,
    // 1 grant, 2 block.
    Q_PROPERTY(QVariantList capabilities READ capabilities NOTIFY changed)
    Q_PROPERTY(QString visitLine READ visitLine NOTIFY changed)
    Q_PROPERTY(QString iconUrl READ iconUrl NOTIFY changed)
public:
    explicit SiteDetailPageState(QObject *parent = nullptr);
    SiteDetailPageState(settings::SiteSettingsService &store, QObject *parent = nullptr);

    QString host() const { return m_host; }
    void setHost(const QString &host);
    QVariantList capabilities() const;
    QString visitLine() const;
    QString iconUrl() const;

    Q_INVOKABLE void setPermission(int capabilityIndex, int state);
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    settings::SiteSettingsService &m_store;
    QString m_host;
};

} // namespace corvane::settingsui
