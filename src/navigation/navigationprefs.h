#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// The two app-wide switches that shape the navigation: the bottom navigation layout and ad
// blocking. One instance for the process; the start-up sequence and the main navigation load it,
// screens and the browser page read and switch it.
class NavigationPrefs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool bottomNavEnabled READ bottomNavEnabled NOTIFY bottomNavEnabledChanged)
    Q_PROPERTY(bool adBlockEnabled READ adBlockEnabled NOTIFY adBlockEnabledChanged)
public:
    static QString bottomNavKey() { return QStringLiteral("bottom_navigation_enabled"); }
    static QString adBlockKey() { return QStringLiteral("ad_block_enabled"); }

    // QML takes the one instance (create()), so there is no default constructor.
    // On `store`, or on whatever PrefsStore::instance() is at each access when null.
    explicit NavigationPrefs(platform::PrefsStore *store, QObject *parent = nullptr);

    static NavigationPrefs &instance();
    static NavigationPrefs *create(QQmlEngine *, QJSEngine *);

    bool bottomNavEnabled() const { return m_bottomNav; }
    bool adBlockEnabled() const { return m_adBlock; }

    // Reads both keys again. A value of the wrong type stops the read there: what was read stays,
    // the rest keeps its current value.
    Q_INVOKABLE void initialize();
    // The value changes (and listeners run) before the write; the write cannot undo it.
    Q_INVOKABLE void setBottomNav(bool enabled);
    Q_INVOKABLE void setAdBlock(bool enabled);

signals:
    void bottomNavEnabledChanged();
    void adBlockEnabledChanged();

private:
    platform::PrefsStore &store() const;
    void assignBottomNav(bool value);
    void assignAdBlock(bool value);

    platform::PrefsStore *m_store;
    bool m_bottomNav = false;
    bool m_adBlock = true;
};

} // namespace corvane::navigation
