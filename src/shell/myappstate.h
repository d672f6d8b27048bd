#pragma once

#include "i18n/applocale.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::shell {

// The root application element's state: which first screen shows. `showSplash` starts as the
// first-launch flag and only ever goes from true to false.
class MyAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool firstLaunch READ firstLaunch WRITE setFirstLaunch NOTIFY firstLaunchChanged)
    Q_PROPERTY(bool showSplash READ showSplash NOTIFY showSplashChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    explicit MyAppState(QObject *parent = nullptr);

    bool firstLaunch() const { return m_firstLaunch; }
    // The first value sets showSplash; a later false ends the onboarding from outside.
    void setFirstLaunch(bool firstLaunch);
    bool showSplash() const { return m_showSplash; }
    QString title() const { return QStringLiteral("Corvane"); }

    // The onboarding's completion.
    Q_INVOKABLE void onboardingFinished();

signals:
    void firstLaunchChanged();
    void showSplashChanged();
    // The onboarding gave way to the main navigation (once, never at the start).
    void onboardingEnded();

private:
    bool m_initialised = false;
    bool m_firstLaunch = true;
    bool m_showSplash = true;
};

namespace MyApp {
// Changes the language from any screen: through the offered LocaleNotifier, when there is one.
QCoro::Task<> setLocale(i18n::AppLocale locale);
} // namespace MyApp

} // namespace corvane::shell
