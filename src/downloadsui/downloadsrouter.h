#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace corvane::downloads {
class CentralDownloadManager;
}
namespace corvane::navigation {
class NavigatorRequests;
}
namespace corvane::platform {
class Launcher;
class ShareSheet;
} // namespace corvane::platform
namespace corvane::storage {
class StorageService;
}

namespace corvane::downloadsui {

// How the download surfaces open from outside the downloads screen: a tapped download notice asks
// the main navigation for the downloads screen (one at a time; a tap before the navigation is
// there waits for it), and a download the queue finishes asks for the download-complete pop-up,
// whose share and folder buttons act through here. The composition root makes the one router,
// connects the notices and the queue to it and hands it to its users (the views' engine reads it
// from the engine's DownloadsViews); the main navigation shows what is asked.
class DownloadsRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The main navigation is there to open screens (it follows the attached navigator's).
    Q_PROPERTY(bool navigatorReady READ navigatorReady NOTIFY navigatorReadyChanged)
public:
    // The share button shares through shareSheet; the folder button opens the storage's base
    // folder through launcher. All three outlive the router.
    DownloadsRouter(storage::StorageService &storage, platform::Launcher &launcher, platform::ShareSheet &shareSheet,
                    QObject *parent = nullptr);
    // The router of the engine's DownloadsViews (a wiring fault of the program when it has none).
    static DownloadsRouter *create(QQmlEngine *engine, QJSEngine *);

    // Follows the queue: each task that it carries to its end with a saved file asks for the pop-up
    // once (again after a retry). Tasks that come in complete (restored ones, files listed as
    // saved) ask for nothing, also when they arrive after watching starts.
    void watch(downloads::CentralDownloadManager &queue);
    // Asks the main navigation through its requests (screens, the pop-up) and follows its reports
    // (ready, the notice's screen opened and closed, the pop-up's buttons). Once is enough; a
    // second call changes nothing.
    void attach(navigation::NavigatorRequests &navigator);

    bool navigatorReady() const { return m_navigatorReady; }

    // A tapped notice's payload: the JSON object {"target": ...}. "downloads" asks for the
    // downloads screen; other targets and text that is not such an object are logged and ignored.
    Q_INVOKABLE void handleNotificationPayload(const QString &payload);
    // Asks the main navigation for the downloads screen for a tapped notice; onClosed runs once it
    // has gone. False when nothing was shown (no navigation yet, or a notice's screen shows).
    bool openDownloadsScreen(std::function<void()> onClosed);
    // The navigation reports the screen it opened on request, and its closing.
    Q_INVOKABLE void screenOpened();
    Q_INVOKABLE void screenClosed();

    // The pop-up's buttons: the file through the share sheet (its outcome is not reported), and
    // the product's downloads folder in the file manager.
    Q_INVOKABLE void shareFile(const QString &path);
    Q_INVOKABLE bool openDownloadsFolder();
    // A finished download opened outside the downloads screen: the main navigation shows the
    // screen, which opens it as a tap on its row does (its players, its questions).
    void openDownloadedFile(const QString &path) { emit downloadedFileOpenRequested(path); }

    // The saved-links screen, optionally offering url for saving; the main navigation opens it.
    Q_INVOKABLE void openLinkStorage(const QString &initialUrl = QString());
    // The quick downloader with a URL, through what the composition root installed.
    Q_INVOKABLE void openQuickDownload(const QString &url);
    void setQuickDownloader(std::function<void(const QString &url)> open) { m_quickDownload = std::move(open); }

signals:
    void navigatorReadyChanged();
    void downloadsScreenRequested();
    void downloadedFileOpenRequested(const QString &path);
    // A file the queue saved. The queue only fetches files (an audio file too is a plain
    // download); the quick downloader announces its own extractions.
    void downloadCompleted(const QString &path);
    void linkStorageRequested(const QString &initialUrl);

private:
    void setNavigatorReady(bool ready);
    void handleTaskCompleted(const QString &id);
    void deliver();

    // Guarded: the queue may go before the router (a test, a shutdown).
    QPointer<downloads::CentralDownloadManager> m_queue;
    storage::StorageService &m_storage;
    platform::Launcher &m_launcher;
    platform::ShareSheet &m_shareSheet;
    bool m_navigatorReady = false;
    bool m_pending = false;
    bool m_screenShown = false;
    std::function<void(const QString &url)> m_quickDownload;
    std::function<void()> m_onScreenClosed;
    bool m_attached = false;
};

} // namespace corvane::downloadsui
