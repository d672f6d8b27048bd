#pragma once

#include "i18n/applocale.h"
#include "shell/localenotifier.h"
#include "shell/toolkittranslations.h"
#include "uikit/themenotifier.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::shell {

class BootstrapServices;
class WindowManager;

// The root of the app tree: creates the theme and locale holders, reads the first-launch flag,
// starts the services that belong to the running tree and offers the shared holders. Built by the
// start-up sequence; the root element binds to it.
class BootstrapState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the start-up sequence")
    Q_PROPERTY(bool firstLaunch READ firstLaunch NOTIFY rebuilt)
    Q_PROPERTY(QStringList launchArgs READ launchArgs CONSTANT)
    // The launch opens a web page: the start screen waits with its own pages until it has.
    Q_PROPERTY(bool launchOpensPage READ launchOpensPage CONSTANT)
    // A launch whose web page went to the browser before the first screen holds the app-wide
    // overlays, dialogs and shortcuts until the root's first frame is on screen: none of them shows
    // before then, and the UI thread they would take is the one the page's request waits for.
    Q_PROPERTY(bool overlaysHeld READ overlaysHeld NOTIFY overlaysHeldChanged)
    Q_PROPERTY(corvane::uikit::ThemeNotifier *theme READ theme CONSTANT)
    Q_PROPERTY(corvane::shell::LocaleNotifier *localeNotifier READ localeNotifier CONSTANT)
public:
    BootstrapState(platform::PrefsStore &prefs, QStringList launchArgs, BootstrapServices &services,
                   QObject *parent = nullptr);
    ~BootstrapState() override;

    // The main window, prepared at each locale change; set before start().
    void setWindowManager(WindowManager *manager) { m_windowManager = manager; }
    // The state's start; schedules the background start.
    void start();

    bool firstLaunch() const { return m_firstLaunch; }
    QStringList launchArgs() const { return m_launchArgs; }
    bool launchOpensPage() const;
    // The launch's page, when start() opened one, made ahead of the screens (see
    // BootstrapServices::prepareLaunchPage); ready is called once its request has gone out, at
    // once when start() opened none.
    void prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> ready);
    bool overlaysHeld() const { return m_overlaysHeld; }
    uikit::ThemeNotifier *theme() const { return m_theme; }
    LocaleNotifier *localeNotifier() const { return m_localeNotifier; }
    QObject *backend() const { return m_backend; }
    QObject *notifications() const { return m_notifications; }
    QObject *shareCoordinator() const { return m_shareCoordinator; }

    // Follows the device language while the user has chosen none.
    QCoro::Task<> maybeSetDeviceLocale(i18n::AppLocale locale);
    // A share arrived: leave the onboarding for the main navigation (the stored flag stays).
    void openHomeForIncomingShare();

signals:
    // The holders or the first-launch flag were refreshed.
    void rebuilt();
    void backgroundStartFinished();
    void overlaysHeldChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> initBackground();
    void makeShareCoordinator();
    QCoro::Task<> startNotifications();
    void rebuild();

    platform::PrefsStore &m_prefs;
    const QStringList m_launchArgs;
    BootstrapServices &m_services;
    WindowManager *m_windowManager = nullptr;
    uikit::ThemeNotifier *m_theme = nullptr;
    LocaleNotifier *m_localeNotifier = nullptr;
    // The toolkit's own texts, in the language the locale notifier follows.
    ToolkitTranslations m_toolkitTexts;
    QPointer<QObject> m_quickDownloader;
    QPointer<QObject> m_homeBackground;
    QPointer<QObject> m_shareCoordinator;
    // The launch's web page was handed to the browser before the first screen was made.
    bool m_launchPageOpened = false;
    bool m_overlaysHeld = false;
    QPointer<QObject> m_backend;
    QPointer<QObject> m_notifications;
    bool m_firstLaunch = true;
};

} // namespace corvane::shell
