#pragma once

#include "filtering/extensionpermissionpreview.h"
#include "platform/result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class Lifecycle;
}

namespace corvane::desktop {

// The intake of what reaches the app from outside: the launch arguments, links handed over by a
// second start, a link left pending by an earlier run, share links ("corvane://share") and shared
// files. A link goes through the quick downloader's pending slot and, after the next frame, to the
// quick-download overlay or straight into a browser page; a media file opens full screen; an
// extension package or user script installs only after the user approved it. The bootstrap state
// makes one and starts it after the first frame.
class ShareIntentCoordinator : public QObject {
    Q_OBJECT
public:
    // What the coordinator asks of the quick downloader.
    struct QuickDownloader {
        std::function<void(const QString &url)> stashPendingUrl;
        std::function<std::optional<QString>()> takePendingUrl;
        std::function<bool(const QString &url)> shouldProcessShareUrl;
        std::function<void(const QString &url)> recordShareHandled;
        // The overlay for a shared link (from a share, source "share_intent").
        std::function<void(const QString &url)> showDownloader;
        std::function<void(const QString &text)> showTextSearch;
        std::function<void(const QString &target, bool isLocalFile)> showImageSearch;
        std::function<void(bool dismiss)> hideDownloader;
        std::function<void()> requestOpenHomeForShare;
    };
    // An install's outcome: the installed entry's name, or the error's text.
    struct InstallOutcome {
        bool ok = false;
        QString text;
    };
    // Installs from a shared file.
    struct Installer {
        std::function<platform::Result<filtering::ExtensionPermissionPreview, QString>(const QByteArray &bytes,
                                                                                       const QString &name)>
            inspect;
        // The permission review (true only when approved) and the user script's confirmation,
        // which names the script by its own @name (scriptName; empty when it has none).
        std::function<QCoro::Task<bool>(QString name, filtering::ExtensionPermissionPreview preview)> review;
        std::function<QCoro::Task<bool>(QString fileName, QString scriptName)> confirmUserScript;
        std::function<QCoro::Task<InstallOutcome>(QByteArray bytes, QString name, QString sourceUrl, bool isXpi)> installPackage;
        std::function<QCoro::Task<InstallOutcome>(QString text)> installUserScript;
    };
    struct Services {
        QuickDownloader quick;
        Installer installer;
        // The bootstrap state's: the main navigation replaces the first-launch screens.
        std::function<void()> openHome;
        // Whether the app's navigator is there.
        std::function<bool()> navigatorReady;
        // Pops to the first screen; then a browser page on the link. False when it could not.
        std::function<bool(const QString &url, bool isPrivate)> openBrowserPage;
        std::function<void()> popToFirstScreen;
        // The audio player (audio) or the media viewer on one file.
        std::function<void(const QString &path, bool isAudio)> openMediaScreen;
        std::function<void(std::function<void()>)> afterFrame;
        // The browser preference openSharedUrlsDirectly, read at each hand-over.
        std::function<bool()> openSharedUrlsDirectly;
        // A floating message bar: red for an error, green for success.
        std::function<void(const QString &text, bool isError)> showMessage;
        // The launcher links ("corvane://widget/..."), which the router takes.
        std::function<void(const QUrl &link)> launcherLink;
        // A later second start's links and the link of this start, for the share links.
        std::function<std::optional<QString>()> initialLink;
        std::function<qint64()> nowMs;
    };

    // Each return to the front that lifecycle reports asks the share channel again.
    ShareIntentCoordinator(Services services, platform::Lifecycle &lifecycle, QObject *parent = nullptr);

    QCoro::Task<> start();
    // Stops following the app's returns to the front.
    void dispose();
    // The share channel asked every 400 ms, on at most maxTries ticks, until it hands something over.
    void pollNativeSharedTextBriefly(int maxTries = kPollTriesAtStart);
    static constexpr int kPollIntervalMs = 400;
    static constexpr int kPollTriesAtStart = 10;
    static constexpr int kPollTriesOnResume = 5;
    QCoro::Task<> handleLaunchArguments(QStringList arguments);
    // A launch whose first item is a web page hands that page to the browser at once, before the
    // window's first screen is made (the browser session keeps the request until the start screen
    // takes it). True when the launch was handled so: its arguments need no handleLaunchArguments.
    bool openLaunchPage(const QStringList &arguments);
    // Whether these launch arguments open a web page (their first address or file is a web
    // address with a host), known before the window is made.
    static bool launchOpensWebPage(const QStringList &arguments);
    // A link another start of the program handed over, or one of the app-links service.
    void handleIncomingLink(const QString &link) { processIncomingUri(link, true); }

    // The pure rules, shared with the tests.
    static bool isBlockedInternalDeepLink(const QString &text);
    static std::optional<QString> extractFirstUrl(const QString &text);
    static QString cleanExtractedUrl(const QString &text);
    static QString normalizeShareType(const QString &type);
    static bool isAudioPath(const QString &lowerPath);
    static bool isVideoPath(const QString &lowerPath);
    static bool isImagePath(const QString &lowerPath);
    static bool isExtensionFile(const QString &lowerPath);

    // The hand-over of a link waits for a frame, unless one was made since the link came: the
    // launch's links are taken in once the first frame is made.
    QCoro::Task<> handleRawText(QString text, bool live = false, bool waitForFrame = true);
    QCoro::Task<> handleSharePayload(QVariantMap payload, bool live = false);
    void processIncomingUri(const QString &link, bool live = false);
    void openMediaFile(const QString &path);

private:
    QCoro::Task<> handleInitial();
    // A payload or a text waiting on the share channel, handled and cleared; false when none was.
    QCoro::Task<bool> takeNativeShare();
    struct Poll {
        int tries = 0;
        int ticks = 0;
        bool stopped = false;
    };
    void schedulePollTick(std::shared_ptr<Poll> poll);
    QCoro::Task<> pollTick(std::shared_ptr<Poll> poll);
    QCoro::Task<> handOver();
    QCoro::Task<> emitLink(QString link, bool live);
    bool opensSharedUrlsDirectly() const;
    // Before a link opens directly: the home to the front and the quick downloader hidden.
    void prepareDirectOpen();
    // After a link's direct open, or in place of it: the quick downloader's way, and the link noted.
    void finishLink(const QString &link, bool opened);
    bool openSharedUrlDirectly(const QString &link, bool isPrivate);
    void bringHomeToFrontForShare();
    QCoro::Task<> installExtensionFromSharedFile(QString path);
    // A shared file's local path: a file URL becomes its path, anything else stays as it came.
    static QString localSharedPath(const QString &path);
    enum class SharedPackage { xpi,
                               crx,
                               userScript };
    // The kind of install a shared file's name asks for; none for a file that is no extension.
    static std::optional<SharedPackage> sharedPackageOf(const QString &path);
    // Each installs after the user's say and answers the failure to show (empty: none, or declined).
    QCoro::Task<QString> installSharedUserScript(QString name, QString text);
    QCoro::Task<QString> installSharedPackage(QByteArray bytes, QString path, bool xpi);
    // The success message for an install that worked; the failure's text for one that did not.
    QString reportInstalled(const InstallOutcome &installed);
    void reportInstallFailure(const QString &failure);
    void showInstallSnack(const QString &text, bool isError);
    void hideWithDismissal();
    // An internal link is refused: the overlay hides with dismissal. True when it was one.
    bool refuseInternalLink(const QString &text);
    // Media opens full screen, an image becomes an image search, any other file a text search.
    void openSharedFile(const QString &path);
    void runAfterFrame(std::function<void()> action);
    qint64 now() const;

    Services m_s;
    platform::Lifecycle &m_lifecycle;
    bool m_started = false;
    bool m_draining = false;
    bool m_pendingLive = false;
    // Handed over again after a hand-over: a link stashed while one ran.
    bool m_stashedWhileDraining = false;
    bool m_privateLaunch = false;
    std::optional<QString> m_lastLink;
    qint64 m_lastLinkMs = 0;
};

} // namespace corvane::desktop
