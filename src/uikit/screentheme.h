#pragma once

#include "uikit/themenotifier.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// The colours of the theme in force, for every screen: the theme notifier the holders offer, and
// the light theme while there is none yet (so that no screen writes a fallback of its own).
// One per process; follows a change of holder and every change of the notifier.
class ScreenTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(corvane::uikit::AppTheme colors READ colors NOTIFY changed)
public:
    static ScreenTheme &instance();
    static ScreenTheme *create(QQmlEngine *, QJSEngine *);

    bool dark() const;
    AppTheme colors() const;

signals:
    void changed();

private:
    explicit ScreenTheme(QObject *parent = nullptr);
    void follow();

    QPointer<ThemeNotifier> m_notifier;
    QMetaObject::Connection m_notifierChanged;
};

} // namespace corvane::uikit
