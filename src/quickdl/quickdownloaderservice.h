#pragma once

#include "platform/clock.h"
#include "uikit/offeredobject.h"

#include <QObject>

#include <functional>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::quickdl {

// The app-wide state behind the floating quick-download overlay: which shared and pasted links,
// texts and images are offered, the offer while it shows, and the persisted switches several
// screens share (the quick-download tile, the browser page's floating download button, clipboard
// watching) with the share and clipboard bookkeeping. The bootstrap state makes the one instance
// and hands it out through the shared holders; the overlay, the start screen, the share intake,
// the settings and the browser pages read and call it.
// Where the floating overlay's card actions lead; the program's are made at start-up, with the
// service (installService), tests give their own.
struct OverlayActions {
    std::function<void(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)> openQuickDownload;
    // The browser page on an address; uploadPath: the file the image-search page is given.
    std::function<void(const QString &url, const QString &uploadPath)> openBrowser;
    std::function<void(const QString &url)> openLinkStorage;
    std::function<void(const QString &text)> copyText;
    std::function<void(const QString &text, int durationMs)> showMessage;
};

class QuickDownloaderService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the bootstrap state makes the one service")
    Q_PROPERTY(QString pendingUrl READ pendingUrlText NOTIFY changed)
    Q_PROPERTY(int openHomeRequestCount READ openHomeRequestCount NOTIFY changed)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool tileUnlocked READ tileUnlocked NOTIFY changed)
    Q_PROPERTY(bool floatingButtonEnabled READ floatingButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool clipboardAutoDetectEnabled READ clipboardAutoDetectEnabled NOTIFY changed)
    Q_PROPERTY(bool fromShare READ fromShare NOTIFY changed)
    Q_PROPERTY(corvane::quickdl::QuickDownloaderService::SharedContentType contentType READ contentType NOTIFY changed)
    // The kind by its enumerator name ("url", "imageUrl", "imageFile", "searchText").
    Q_PROPERTY(QString contentKind READ contentKind NOTIFY changed)
    Q_PROPERTY(QString pendingImage READ pendingImageText NOTIFY changed)
    Q_PROPERTY(QString pendingText READ pendingTextText NOTIFY changed)
    Q_PROPERTY(bool hasPendingUrl READ hasPendingUrl NOTIFY changed)
public:
    // The kind of an offer of the floating overlay.
    enum class SharedContentType { url,
                                   imageUrl,
                                   imageFile,
                                   searchText };
    Q_ENUM(SharedContentType)

    static constexpr qint64 kRepeatGuardMs = 500;
    static constexpr qint64 kSearchOfferMs = 12000;
    static constexpr qint64 kStashMaxAgeMs = 600000;
    static constexpr qint64 kShareRepeatMs = 120000;
    // Set once by the first start's switch-on of the floating button, so a later switch-off stands.
    static inline const QString floatingAutoEnabledKey = QStringLiteral("floating_button_auto_enabled_v1");
    // The last link handed in from outside and when, which keep a repeated share from opening twice.
    static inline const QString lastShareKey = QStringLiteral("qds_last_share_url");
    static inline const QString lastShareTimeKey = QStringLiteral("qds_last_share_url_ts");
    // A shared link kept for the quick downloader until its screen is up, and when it came.
    static inline const QString pendingShareKey = QStringLiteral("pending_shared_url");
    static inline const QString pendingShareTimeKey = QStringLiteral("pending_shared_url_ts");

    explicit QuickDownloaderService(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);
    // actions: where the overlay's cards lead (FloatingQuickDownloaderState reads them here).
    QuickDownloaderService(OverlayActions actions, platform::PrefsStore *prefs, QObject *parent = nullptr);
    const OverlayActions &overlayActions() const { return m_overlayActions; }
    ~QuickDownloaderService() override;

    // The instance the bootstrap state made, or none before it / after its disposal.
    static QuickDownloaderService *current();

    void initialize();
    // Takes back the card of a link offered from typing once that text went on as a navigation or
    // was replaced; a card of any other link stays.
    void withdrawOffer(const QString &link);
    Q_INVOKABLE void showDownloader(const QString &link, bool fromShare = false, bool isPaste = false,
                                    const QString &source = {});
    Q_INVOKABLE void hideDownloader(bool dismiss);
    Q_INVOKABLE void showTextSearch(const QString &text);
    Q_INVOKABLE void showImageSearch(const QString &source, bool isLocalFile);
    void stashPendingUrl(const QString &link);
    std::optional<QString> takePendingUrl();
    bool shouldProcessShareUrl(const QString &link) const;
    void recordShareHandled(const QString &link);
    bool shouldProcessClipboardContent(const QString &text) const;
    void recordClipboardHandled(const QString &text);
    bool claimClipboardAutoDetectPrompt();
    Q_INVOKABLE void setClipboardAutoDetectEnabled(bool enabled);
    Q_INVOKABLE void enableFloatingButton();
    Q_INVOKABLE void setFloatingButtonEnabled(bool enabled);
    Q_INVOKABLE void markUnlocked();
    void requestOpenHomeForShare();
    void dispose();

    // The start-up check of the overlay: a stashed shared link is offered once.
    Q_INVOKABLE void offerStashedShare();

    std::optional<QString> pendingUrl() const { return m_pendingUrl; }
    QString pendingUrlText() const { return m_pendingUrl.value_or(QString()); }
    bool hasPendingUrl() const { return m_pendingUrl.has_value(); }
    int openHomeRequestCount() const { return m_openHomeRequestCount; }
    bool isVisible() const { return m_isVisible; }
    bool tileUnlocked() const { return m_tileUnlocked; }
    bool floatingButtonEnabled() const { return m_floatingButtonEnabled; }
    bool clipboardAutoDetectEnabled() const { return m_clipboardAutoDetectEnabled; }
    bool clipboardAutoDetectPrompted() const { return m_clipboardAutoDetectPrompted; }
    bool isFirstLaunch() const { return m_isFirstLaunch; }
    bool fromShare() const { return m_fromShare; }
    SharedContentType contentType() const { return m_contentType; }
    QString contentKind() const { return contentTypeName(m_contentType).mid(18); }
    std::optional<QString> pendingImage() const { return m_pendingImage; }
    QString pendingImageText() const { return m_pendingImage.value_or(QString()); }
    std::optional<QString> pendingText() const { return m_pendingText; }
    QString pendingTextText() const { return m_pendingText.value_or(QString()); }
    bool autoHideTimerActive() const { return m_autoHideTimer.isActive(); }

    // The trimmed, unescaped link with trailing punctuation removed.
    static QString cleanSharedUrl(const QString &link);
    static bool isBlockedOverlayLink(const QString &link);
    static bool isActualLink(const QString &link);
    static bool isAllowedYouTubeUrl(const QString &link);
    // The text form of a content kind: "SharedContentType." and its name.
    static QString contentTypeName(SharedContentType type);
    // What the last handled clipboard text is kept as: its SHA-256 in hex, never the text.
    static QString clipboardFingerprint(const QString &trimmed);

signals:
    void changed();

private:
    OverlayActions m_overlayActions;
    bool isRepeat(const QString &content) const;
    void accept(const QString &content);
    // The common start of a text or image offer: false when it is not taken.
    bool takeSearchOffer(const QString &value);
    void unlockTile();
    void restartAutoHide();
    void notify() { emit changed(); }

    platform::PrefsStore &m_prefs;
    std::optional<QString> m_pendingUrl;
    int m_openHomeRequestCount = 0;
    bool m_isVisible = false;
    bool m_tileUnlocked = false;
    bool m_floatingButtonEnabled = false;
    bool m_clipboardAutoDetectEnabled = true;
    bool m_clipboardAutoDetectPrompted = false;
    bool m_isFirstLaunch = false;
    platform::TimerHandle m_autoHideTimer;
    std::optional<QString> m_lastShownContent;
    std::optional<qint64> m_lastShownAt;
    bool m_fromShare = false;
    SharedContentType m_contentType = SharedContentType::url;
    std::optional<QString> m_pendingImage;
    std::optional<QString> m_pendingText;
    bool m_disposed = false;
};

// The quick downloader the running tree offers to the views (the one the start-up made), typed:
// views read `QuickDownloaderOffer.service`. Null while none is offered.
class QuickDownloaderOffer : public uikit::OfferedObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::quickdl::QuickDownloaderService *service READ service NOTIFY offeredChanged)
public:
    static QuickDownloaderOffer &instance();
    static QuickDownloaderOffer *create(QQmlEngine *, QJSEngine *);

    QuickDownloaderService *service() const { return static_cast<QuickDownloaderService *>(offeredObject()); }
    void offer(QuickDownloaderService *service) { offerObject(service); }

private:
    QuickDownloaderOffer() = default;
};

} // namespace corvane::quickdl
