#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::desktop {

// The quick screens' modes.
enum class WidgetEntryMode { Search,
                             PlayUrl };
enum class WidgetUrlActionMode { Browser,
                                 Play,
                                 Download };

// Turns launcher links "corvane://widget/<action>?url=&path=" into audio transport, the audio
// favourite toggle, or a screen. Links come from the application-links service: this start's link
// and those a later start hands over. A link needing a screen before the navigator is there waits
// for the next frame; the same link again within 1200 ms is dropped.
class WidgetRouterService {
public:
    struct Audio {
        std::function<bool()> exists;
        std::function<bool()> isPlaying;
        std::function<QCoro::Task<>()> play;
        std::function<void()> pause;
        std::function<QCoro::Task<>()> skipToNext;
        std::function<QCoro::Task<>()> skipToPrevious;
        // The current file's path; empty for an online track or none.
        std::function<QString()> currentFilePath;
    };
    struct Screens {
        std::function<bool()> navigatorReady;
        std::function<void(std::function<void()>)> afterFrame;
        std::function<void()> hideQuickDownloaderWithDismissal;
        std::function<void()> enableFloatingButton;
        std::function<void(WidgetEntryMode)> searchEntry;
        std::function<void(WidgetUrlActionMode)> urlActions;
        // A browser page on an address (private: about:blank).
        std::function<void(const QString &url, bool isPrivate)> browser;
        std::function<QString()> searchHomeUrl;
        std::function<void()> mainNavigationAlone;
        std::function<void()> downloads;
        std::function<void()> audioLibrary;
        std::function<void(const QString &url)> onlineMedia;
        std::function<void()> extensionLibrary;
        std::function<void(const QString &url)> quickDownload;
        std::function<void(const QString &path)> audioPlayer;
    };

    static constexpr QLatin1StringView favoritesKey{"audio_favorite_paths"};
    static constexpr qint64 repeatWindowMs = 1200;

    static WidgetRouterService &instance();
    void setServices(Audio audio, Screens screens);
    // Tests give a store of their own.
    void setPrefs(platform::PrefsStore *prefs) { m_prefs = prefs; }

    // Listens to the application links and handles this start's link; acts once.
    void start();
    void handleUri(const QUrl &link) { handle(link, true); }
    // The "url" value as a screen may use it: http(s) only (and the extension store for "open").
    static std::optional<QString> usableUrl(const QString &value, bool allowExtensionStore);

private:
    void handle(const QUrl &link, bool guard);
    void act(const QString &action, const QString &url, const QString &path);
    void transport(const QString &action);
    void toggleFavorite();
    platform::PrefsStore &prefs() const;

    Audio m_audio;
    Screens m_s;
    platform::PrefsStore *m_prefs = nullptr;
    bool m_started = false;
    QString m_lastLink;
    std::optional<qint64> m_lastAt;
};

} // namespace corvane::desktop
