#pragma once

#include "filtering/adfilterservice.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::filtering {

// The ad-block settings page's state: the master switch, the site switch, the rule counts, the
// subscriptions with their metadata lines, the presets by category, the custom rules and the
// allowlist. It keeps nothing of its own: every read goes to the filter service and the preferences,
// and the page rebuilds on each revision. Messages go out as catalog keys for the page's message bar.
// The filter is its engine's (AdFilterViews, from classBegin), or the one a maker in C++ hands it.
class AdBlockSettingsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool siteBlocked READ siteBlocked NOTIFY changed)
    Q_PROPERTY(int networkRuleCount READ networkRuleCount NOTIFY changed)
    Q_PROPERTY(int cosmeticRuleCount READ cosmeticRuleCount NOTIFY changed)
    Q_PROPERTY(QString listStat READ listStat NOTIFY changed)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY changed)
    Q_PROPERTY(QVariantList subscriptions READ subscriptions NOTIFY changed)
    Q_PROPERTY(QVariantList presetGroups READ presetGroups NOTIFY changed)
    Q_PROPERTY(QStringList allowlist READ allowlist NOTIFY changed)
    Q_PROPERTY(QStringList customRules READ customRules NOTIFY customRulesChanged)
public:
    explicit AdBlockSettingsPageState(QObject *parent = nullptr);
    // Over a given service and preferences (the process's preferences when null).
    AdBlockSettingsPageState(AdFilterService &service, settings::BrowserPrefs *prefs, QObject *parent = nullptr);
    ~AdBlockSettingsPageState() override;

    void classBegin() override;
    void componentComplete() override {}

    QString host() const { return m_host; }
    void setHost(const QString &host);
    int revision() const;
    bool enabled() const;
    bool siteBlocked() const;
    int networkRuleCount() const;
    int cosmeticRuleCount() const;
    QString listStat() const;
    bool isUpdating() const;
    QVariantList subscriptions() const;
    QVariantList presetGroups() const;
    QStringList allowlist() const;
    QStringList customRules() const;

    // The metadata line of a subscription at a given wall-clock time.
    static QString meta(const FilterSubscription &subscription, qint64 nowMs);
    static QString rowTitle(const FilterSubscription &subscription);
    static QString categoryLabel(AdFilterCategory category);
    static QColor categoryColor(AdFilterCategory category);
    static QString text(const QString &key);

    Q_INVOKABLE void setEnabled(bool value);
    Q_INVOKABLE void setSiteBlocked(bool blocked);
    Q_INVOKABLE void setSubscriptionEnabled(const QString &url, bool enabled);
    Q_INVOKABLE void refreshSubscription(const QString &url);
    Q_INVOKABLE void deleteSubscription(const QString &url);
    Q_INVOKABLE void updateAll();
    // The add-list dialog's result (already trimmed by the caller or not): checks and adds.
    Q_INVOKABLE void addList(const QString &text);
    Q_INVOKABLE void addPreset(const QString &url);
    Q_INVOKABLE void addCustomRule(const QString &text);
    Q_INVOKABLE void deleteRule(int index);
    Q_INVOKABLE void addAllowlisted(const QString &text);
    Q_INVOKABLE void removeAllowlisted(const QString &host);
    // For the page: it leaves, so later results show no message.
    Q_INVOKABLE void dispose() { m_shown = false; }

signals:
    void hostChanged();
    void changed();
    void customRulesChanged();
    // A message for the page's message bar (a catalog text).
    void messageRequested(const QString &text);

private:
    AdFilterService &service() const;
    settings::BrowserPrefs &prefs() const;
    void snack(const QString &key);
    void connectSources();

    QPointer<AdFilterService> m_service;
    settings::BrowserPrefs *m_prefs = nullptr;
    QString m_host;
    bool m_shown = true;
};

} // namespace corvane::filtering
