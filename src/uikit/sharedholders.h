#pragma once

#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// What the bootstrap state offers to every screen, read by views as `Holders.theme`,
// `Holders.localeCode`, ... and by a few states in C++. The theme and the accessibility service are
// the ui kit's own types; the other four are made by folders above it (the locale notifier by the
// start-up, the quick downloader, the home background, the notifications), so they are held as
// objects and each view names its type. The locale code and the bootstrap state are refreshed when
// the bootstrap state rebuilds. A holder of a subsystem that has not started is null.
class SharedHolders : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Holders)
    QML_SINGLETON
    Q_PROPERTY(corvane::uikit::ThemeNotifier *theme READ theme NOTIFY holdersChanged)
    Q_PROPERTY(corvane::uikit::AccessibilityService *accessibility READ accessibility NOTIFY holdersChanged)
    Q_PROPERTY(QObject *localeNotifier READ localeNotifier NOTIFY holdersChanged)
    Q_PROPERTY(QObject *quickDownloader READ quickDownloader NOTIFY holdersChanged)
    Q_PROPERTY(QObject *homeBackground READ homeBackground NOTIFY holdersChanged)
    Q_PROPERTY(QObject *notifications READ notifications NOTIFY holdersChanged)
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY holdersChanged)
    // The root of the tree, for the root element the host loads.
    Q_PROPERTY(QObject *bootstrap READ bootstrap NOTIFY holdersChanged)
public:
    // The holders whose types live above the ui kit.
    enum class Role {
        Locale,
        QuickDownloader,
        HomeBackground,
        Notifications,
        Count
    };

    static SharedHolders &instance();
    static SharedHolders *create(QQmlEngine *, QJSEngine *);

    QObject *holder(Role role) const { return m_holders[size_t(role)]; }
    void setHolder(Role role, QObject *holder);

    ThemeNotifier *theme() const { return m_theme; }
    void setTheme(ThemeNotifier *theme);
    AccessibilityService *accessibility() const { return m_accessibility; }
    void setAccessibility(AccessibilityService *accessibility);
    // The locale notifier the start-up offers (a QObject here: its type belongs to the start-up).
    QObject *localeNotifier() const { return holder(Role::Locale); }
    QObject *quickDownloader() const { return holder(Role::QuickDownloader); }
    QObject *homeBackground() const { return holder(Role::HomeBackground); }
    QObject *notifications() const { return holder(Role::Notifications); }
    QString localeCode() const { return m_localeCode; }
    void setLocaleCode(const QString &code);
    QObject *bootstrap() const { return m_bootstrap; }
    void setBootstrap(QObject *state);

    void clear();

signals:
    void holdersChanged();

private:
    explicit SharedHolders(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QPointer<ThemeNotifier> m_theme;
    QPointer<AccessibilityService> m_accessibility;
    std::array<QPointer<QObject>, size_t(Role::Count)> m_holders;
    QString m_localeCode = QStringLiteral("en");
    QPointer<QObject> m_bootstrap;
};

} // namespace corvane::uikit
