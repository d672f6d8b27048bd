#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSizeF>
#include <QStringList>

#include <functional>

class QQmlEngine;

namespace corvane::shell {

// What the bootstrap state starts of other subsystems. Objects it creates are handed over to the
// bootstrap state, which owns and disposes them; a service not built yet answers null.
class BootstrapServices {
public:
    virtual ~BootstrapServices() = default;

    virtual QObject *createQuickDownloader() = 0;
    virtual QObject *createHomeBackground() = 0;
    virtual void installSiteStorePushHook() = 0;

    virtual QCoro::Task<> initQuickDownloader(QObject *quickDownloader) = 0;
    virtual QCoro::Task<> initBackgroundDownloads() = 0;
    virtual QObject *createShareCoordinator(QObject *quickDownloader, std::function<void()> openHome) = 0;
    virtual void whenNextFrame(std::function<void()> callback) = 0;
    // Once the window's first frame is made: soon after when it already was.
    virtual void whenFirstFrame(std::function<void()> callback) { whenNextFrame(std::move(callback)); }
    virtual QCoro::Task<> startShareCoordinator(QObject *coordinator) = 0;
    virtual QCoro::Task<> handleLaunchArguments(QObject *coordinator, QStringList args) = 0;
    // Whether the launch arguments open a web page (a returning user's start then asks for it
    // before the first screen is made).
    virtual bool launchOpensWebPage(const QStringList &args) = 0;
    // A launch's web page handed to the browser at once; false when the launch is not one (its
    // arguments then go to handleLaunchArguments after the first frame).
    virtual bool openLaunchPage(QObject *coordinator, const QStringList &args)
    {
        Q_UNUSED(coordinator);
        Q_UNUSED(args);
        return false;
    }
    // The page openLaunchPage opened, made now on engine with a view of size, ahead of the screens;
    // requested is called once its request has gone out (or it could not go), at once when there
    // is no such page to make.
    virtual void prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested)
    {
        Q_UNUSED(engine);
        Q_UNUSED(size);
        requested();
    }
    virtual QObject *createBackend() = 0;
    virtual QCoro::Task<> initAccounts() = 0;

    // Notifications: any step may throw; the bootstrap state then offers none.
    virtual QObject *notificationService() = 0;
    virtual QCoro::Task<> loadNotificationsEnabled(QObject *service) = 0;
    virtual QCoro::Task<> initializeNotifications(QObject *service) = 0;
    virtual QCoro::Task<> setNotificationLanguage(QObject *service, QString code) = 0;
};

} // namespace corvane::shell
