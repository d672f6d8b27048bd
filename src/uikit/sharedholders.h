#pragma once

#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// What the bootstrap state offers to every screen, read by views as `Holders.theme`,
// `Holders.localeCode`, ... and by a few states in C++: the ui kit's own theme, the locale code and
// the bootstrap state (the root element's). The accessibility settings are their own singleton
// (`AccessibilityService`), which views read directly. Objects whose types live
// above the ui kit are offered by the folder that owns the type (an OfferedObject of its own, or a
// table the composition root hands out), never here. The locale code and the bootstrap state are
// refreshed when the bootstrap state rebuilds. A holder of a subsystem that has not started is null.
class SharedHolders : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Holders)
    QML_SINGLETON
    Q_PROPERTY(corvane::uikit::ThemeNotifier *theme READ theme NOTIFY holdersChanged)
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY holdersChanged)
    // The root of the tree, for the root element the host loads.
    Q_PROPERTY(QObject *bootstrap READ bootstrap NOTIFY holdersChanged)
public:
    static SharedHolders &instance();
    static SharedHolders *create(QQmlEngine *, QJSEngine *);

    ThemeNotifier *theme() const { return m_theme; }
    void setTheme(ThemeNotifier *theme);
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
    QString m_localeCode = QStringLiteral("en");
    QPointer<QObject> m_bootstrap;
};

} // namespace corvane::uikit
