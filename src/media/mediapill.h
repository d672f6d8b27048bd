#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QUrl>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::media {

class MediaDetectionService;

// Whether the browser page shows the media pill and what it carries: media was detected on the
// current page, the floating button is switched on, and the user has not dismissed the pill for
// this address. The browser page feeds it; MediaDetectionPill.qml binds to it.
class MediaPillController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browser page")
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString mediaType READ mediaType NOTIFY changed)
    Q_PROPERTY(bool audioGlyph READ audioGlyph NOTIFY changed)
    Q_PROPERTY(bool hasAddToPlaylist READ hasAddToPlaylist NOTIFY changed)
public:
    explicit MediaPillController(QObject *parent = nullptr);

    void setService(MediaDetectionService *service);
    void setPageUrl(const QUrl &url);
    QUrl pageUrl() const { return m_pageUrl; }
    void setFloatingButtonEnabled(bool on);
    // The quick downloader's floating-button setting ("floating_button_enabled") decides whether the
    // pill shows at all, followed from now on. Absent counts as on: the quick downloader switches
    // it on once at its first start.
    static QString floatingButtonKey() { return QStringLiteral("floating_button_enabled"); }
    void followFloatingButtonSetting(platform::PrefsStore *prefs);
    // The add-to-playlist button shows only once something adds the media to a playlist.
    void setPlaylistsAvailable(bool available);
    // A page that always counts as a video page (a video site's watch page).
    void setAlwaysVideoPage(bool on);

    bool isVisible() const;
    QString mediaType() const;
    bool audioGlyph() const { return audioGlyphFor(mediaType()); }
    bool hasAddToPlaylist() const { return m_playlists && addToPlaylistFor(mediaType()); }
    bool mediaFlagged() const { return m_mediaFlagged; }

    // The download glyph turns into a music note for a type holding "audio" (case as given).
    static bool audioGlyphFor(const QString &type) { return type.contains(QLatin1StringView("audio")); }
    // No playlist button for a type that names audio and not video.
    static bool addToPlaylistFor(const QString &type);

    // The pill's download button: the browser page routes it (downloadRequested).
    Q_INVOKABLE void download();
    // The close badge: hidden for this address from now on.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void addToPlaylist();

signals:
    void changed();
    void downloadRequested();
    void addToPlaylistRequested();

private:
    QPointer<MediaDetectionService> m_service;
    QUrl m_pageUrl;
    QSet<QUrl> m_dismissed;
    bool m_floatingEnabled = true;
    bool m_playlists = false;
    bool m_alwaysVideo = false;
    bool m_mediaFlagged = false;
};

// Where the pill sits (MediaDetectionBanner's state): its right offset and lift over the web area,
// dragged by the user and kept for every page in "mdb_pill_dx" and "mdb_pill_dy".
class MediaDetectionBannerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double rightOffset READ rightOffset NOTIFY placeChanged)
    Q_PROPERTY(double lift READ lift NOTIFY placeChanged)
    Q_PROPERTY(double base READ base NOTIFY placeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(int optionalButtons READ optionalButtons WRITE setOptionalButtons NOTIFY placeChanged)
public:
    static constexpr double kDefaultRightOffset = 16;
    static constexpr double kPillHeight = 48;
    static constexpr double kMargin = 12;

    explicit MediaDetectionBannerState(QObject *parent = nullptr);

    double rightOffset() const { return m_rightOffset; }
    double lift() const { return m_lift; }
    double base() const { return m_base; }
    bool dragging() const { return m_dragging; }
    int optionalButtons() const { return m_optionalButtons; }
    void setOptionalButtons(int count);
    void setPrefs(platform::PrefsStore *prefs) { m_prefs = prefs; }

    // 40 for each optional button, 52 for download, 12 of padding.
    double estimatedWidth() const { return 40.0 * m_optionalButtons + 52 + 12; }

    Q_INVOKABLE void setBottomInset(double inset);
    Q_INVOKABLE void loadPosition();
    Q_INVOKABLE void beginDrag();
    // Pointer movement (right and down are positive) within a stack of width by height.
    Q_INVOKABLE void dragBy(double dx, double dy, double width, double height);
    Q_INVOKABLE void endDrag();

signals:
    void placeChanged();
    void draggingChanged();

private:
    platform::PrefsStore &prefs() const;
    void savePosition();

    platform::PrefsStore *m_prefs = nullptr;
    double m_rightOffset = kDefaultRightOffset;
    double m_lift = 0;
    double m_base = 90;
    bool m_dragging = false;
    int m_optionalButtons = 0;
};

} // namespace corvane::media
