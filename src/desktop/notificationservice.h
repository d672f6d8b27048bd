#pragma once

#include "desktop/notificationmodel.h"
#include "platform/notifier.h"
#include "platform/result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace corvane::platform {
class PrefsStore;
} // namespace corvane::platform

namespace corvane::desktop {

// The app's one notification service: the in-app notification list under "notifications", the
// master switch of the toasts it shows itself, the notification language, the download-complete
// toast, and where a tapped notice or list item leads. Start-up loads and initialises it; the
// notifications screen, the settings' master switch and the language picker call it. It opens
// screens through what the composition root gives it, one notification-opened screen at a time.
class NotificationService : public QObject {
    Q_OBJECT
public:
    // How the screens a notice names are opened. Each opener answers false when nothing was shown;
    // onClosed runs once the screen it showed has gone.
    struct Screens {
        // The app-wide navigator is there to push screens.
        std::function<bool()> navigatorReady;
        // Runs a callback after the next rendered frame.
        std::function<void(std::function<void()>)> afterFrame;
        std::function<bool(const QString &url, std::function<void()> onClosed)> quickDownloader;
        std::function<bool(std::function<void()> onClosed)> downloads;
        std::function<bool(std::function<void()> onClosed)> notifications;
    };
    // The system notices: where toasts are shown (null: none are, as before start-up hands the
    // program's) and how the one plug-in of the process is brought up with its tap callback.
    // Without an initialiser the service hears the notifier's taps itself.
    struct Plugin {
        // Watched: the composition's notifier goes before this process-wide service at quit.
        QPointer<platform::Notifier> notifier;
        std::function<platform::Status()> initialize;
    };

    static NotificationService &instance();
    // prefs null: the installed store.
    explicit NotificationService(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);

    void setScreens(Screens screens) { m_screens = std::move(screens); }
    void setPlugin(Plugin plugin) { m_plugin = std::move(plugin); }
    bool hasPluginStarter() const { return bool(m_plugin.initialize); }

    // First call: brings up the plug-in, loads the list and the language. Every call then opens a
    // waiting navigation when it can. A plug-in failure fails it and leaves it to be tried again.
    QCoro::Task<platform::Status> initialize();
    bool isInitialized() const { return m_initialized; }

    void loadEnabledFromPrefs();
    bool enabled() const { return m_enabled; }
    bool setEnabled(bool on);
    // The desktop asks for no permission.
    bool isOsPermissionGranted() const { return true; }
    QCoro::Task<> requestOsPermission();

    QString language() const { return m_language; }
    void setLanguage(const QString &code);

    // The "Download complete" toast for a file the browser saved; nothing while the switch is off.
    QCoro::Task<platform::Status> showDownloadComplete(QString fileName);
    // The same on the app's service, for callers that do not wait (a failure is logged).
    static void announceDownloadComplete(const QString &fileName);

    // The payload of an activated toast: opens or queues the screen it names.
    void handleNotificationPayload(const QString &payload);
    // A tapped list item: marks it read when unread, then opens or queues what its data names.
    void openNotification(const NotificationModel &notification);

    QList<NotificationModel> notifications() const { return m_notifications; }
    int unreadCount() const;
    void markAsRead(const QString &id);
    void markAllAsRead();
    // Removes every notification with that id.
    void deleteNotification(const QString &id);
    // Removes exactly the notification at that position and answers it (none: out of range).
    std::optional<NotificationModel> deleteNotificationAt(int position);
    void restoreNotification(const NotificationModel &notification, int position);
    void clearAllNotifications();

    static QString canonicalTarget(const QVariant &value);
    static QVariantMap normalizedData(const QVariantMap &data);
    bool canNavigateNow() const;
    // Set while a screen that a notification opened is shown.
    bool isNavigating() const { return m_navigating; }
    std::optional<QVariantMap> pendingNavigation() const { return m_pending; }

signals:
    void enabledChanged();
    void notificationsChanged();

private:
    platform::PrefsStore &prefs() const;
    void loadSaved();
    void saveAndNotify();
    void openOrQueueFromData(const QVariantMap &data);
    void openFromData(const QVariantMap &data);
    void tryFlushPendingNavigation();

    platform::PrefsStore *m_prefs;
    Screens m_screens;
    Plugin m_plugin;
    bool m_initialized = false;
    bool m_enabled = true;
    QList<NotificationModel> m_notifications;
    QString m_language = QStringLiteral("en");
    std::optional<QVariantMap> m_pending;
    bool m_navigating = false;
};

} // namespace corvane::desktop
