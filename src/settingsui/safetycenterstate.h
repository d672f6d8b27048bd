#pragma once

#include "settings/safetyauditservice.h"
#include "settingsui/screenneighbours.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::settingsui {

// The safety centre's fourteen controls, read once when the screen opens, and the score of the
// twelve that count (safe browsing has no checker here, so it counts for nothing). Each change shows at once and is then written where that control lives
// (the preferences record, the older browser switches, the navigation's ad-block switch, the link
// cleaning of sharing). The app lock goes on only when a way to unlock exists. The views' engine
// makes it as SafetyCenterPageView.
class SafetyCenterPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int score READ score NOTIFY changed)
    Q_PROPERTY(int scoreTotal READ scoreTotal CONSTANT)
    Q_PROPERTY(bool adBlock READ adBlock NOTIFY changed)
    Q_PROPERTY(bool fingerprint READ fingerprint NOTIFY changed)
    Q_PROPERTY(int cookieMode READ cookieMode NOTIFY changed)
    Q_PROPERTY(bool cleanLinks READ cleanLinks NOTIFY changed)
    Q_PROPERTY(bool blockNotificationPrompts READ blockNotificationPrompts NOTIFY changed)
    Q_PROPERTY(bool httpsOnly READ httpsOnly NOTIFY changed)
    Q_PROPERTY(bool safeBrowsing READ safeBrowsing NOTIFY changed)
    Q_PROPERTY(bool blockPopups READ blockPopups NOTIFY changed)
    Q_PROPERTY(bool blockMixedContent READ blockMixedContent NOTIFY changed)
    Q_PROPERTY(bool doNotTrack READ doNotTrack NOTIFY changed)
    Q_PROPERTY(bool strictDownloads READ strictDownloads NOTIFY changed)
    Q_PROPERTY(bool appLock READ appLock NOTIFY changed)
    Q_PROPERTY(bool clearOnExit READ clearOnExit NOTIFY changed)
    Q_PROPERTY(bool lockedPrivateTabs READ lockedPrivateTabs NOTIFY changed)
public:
    struct Values {
        bool adBlock = true;
        bool fingerprint = false;
        int cookieMode = 0;
        bool cleanLinks = true;
        bool blockNotificationPrompts = true;
        bool httpsOnly = false;
        bool safeBrowsing = true;
        bool blockPopups = true;
        bool blockMixedContent = true;
        bool doNotTrack = true;
        bool strictDownloads = true;
        bool appLock = false;
        bool clearOnExit = false;
        bool lockedPrivateTabs = false;
    };
    static constexpr int kScoreTotal = 12;
    // How many of the thirteen protections hold (strict downloads does not count).
    static int scoreOf(const Values &values);

    explicit SafetyCenterPageState(ScreenNeighbours neighbours, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    int score() const { return scoreOf(m_values); }
    int scoreTotal() const { return kScoreTotal; }
    const Values &values() const { return m_values; }
    bool adBlock() const { return m_values.adBlock; }
    bool fingerprint() const { return m_values.fingerprint; }
    int cookieMode() const { return m_values.cookieMode; }
    bool cleanLinks() const { return m_values.cleanLinks; }
    bool blockNotificationPrompts() const { return m_values.blockNotificationPrompts; }
    bool httpsOnly() const { return m_values.httpsOnly; }
    bool safeBrowsing() const { return m_values.safeBrowsing; }
    bool blockPopups() const { return m_values.blockPopups; }
    bool blockMixedContent() const { return m_values.blockMixedContent; }
    bool doNotTrack() const { return m_values.doNotTrack; }
    bool strictDownloads() const { return m_values.strictDownloads; }
    bool appLock() const { return m_values.appLock; }
    bool clearOnExit() const { return m_values.clearOnExit; }
    bool lockedPrivateTabs() const { return m_values.lockedPrivateTabs; }

    // Reads every value (the preferences record again, the older switches, link cleaning).
    QCoro::Task<> load();

    Q_INVOKABLE void setAdBlock(bool on);
    Q_INVOKABLE void setFingerprint(bool on);
    Q_INVOKABLE void setCookieMode(int mode);
    Q_INVOKABLE void setCleanLinks(bool on);
    Q_INVOKABLE void setHttpsOnly(bool on);
    // The switches that are plain settings of the record, by their key ("safeBrowsing").
    Q_INVOKABLE void setPref(const QString &key, bool on);
    // Off at once; on only with a way to unlock, else appLockSetupAsked() (the dialog, whose
    // "Set up" opens the locked folder; recheckAppLock() when it closes).
    Q_INVOKABLE void setAppLock(bool on);
    QCoro::Task<> switchAppLockOn();
    Q_INVOKABLE void recheckAppLock();
    QCoro::Task<> recheck();
    // After the confirmation: the browsing history goes, bookmarks and settings stay.
    Q_INVOKABLE void clearBrowsingData();

    // Local authentication, or a PIN in the secure store: the ways to unlock of the table, asked
    // at each check.
    QCoro::Task<bool> hasCredential();

signals:
    void changed();
    void appLockSetupAsked();

protected:
    // The view's state, whose table its engine hands it as it starts it (takeNeighbours).
    SafetyCenterPageState();
    // The switches load once the table is there.
    void takeNeighbours(ScreenNeighbours neighbours);

private:
    const ScreenNeighbours &neighbours() const;
    void setValue(bool &field, bool on);

    Values m_values;
    bool m_loading = true;
    std::optional<ScreenNeighbours> m_neighbours;
};

// SafetyCenterPage.qml's SafetyCenterPageState: the engine makes it and hands it the
// ScreenNeighbours attached to it.
class SafetyCenterPageView : public SafetyCenterPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SafetyCenterPageState)
public:
    SafetyCenterPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

// The block audit page: the total, the six kinds and the hosts with the most blocks, following
// every recorded block while shown; reset empties it.
class SafetyAuditViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    // {key, count} per kind in display order ("ads", "trackers", ...).
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // {host, count}, highest first, at most 30.
    Q_PROPERTY(QVariantList topHosts READ topHosts NOTIFY changed)
public:
    explicit SafetyAuditViewState(QObject *parent = nullptr);
    SafetyAuditViewState(settings::SafetyAuditService &audit, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    qint64 total() const { return m_snapshot.totalBlocked(); }
    QVariantList categories() const;
    QVariantList topHosts() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    settings::SafetyAuditService &m_audit;
    settings::SafetyAuditSnapshot m_snapshot;
    bool m_loading = true;
};

} // namespace corvane::settingsui
