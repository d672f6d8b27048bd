#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::audio {

class AudioManager;

// The key-value store that home-screen widgets read. This desktop has no home-screen widgets:
// the store in use answers every save with a failure, as on Windows.
class IHomeWidgetStore {
public:
    virtual ~IHomeWidgetStore();
    // False when the value could not be saved.
    virtual QCoro::Task<bool> saveWidgetData(QString key, QVariant value) = 0;
};

// Mirrors what the engine plays (artist, position, neighbours, favourite state) into the
// home-widget store, for an audio widget. The full-screen player calls it whenever what it shows
// changes. Every failure is swallowed: the keys keep their previous values.
class WidgetAudioSyncService {
public:
    static constexpr auto kFavouritePathsKey = "audio_favorite_paths";

    static WidgetAudioSyncService &instance();
    // The store and the preferences it reads favourites from (null: none, the process's own).
    void setStore(IHomeWidgetStore *store) { m_store = store; }
    void setPrefs(platform::PrefsStore *prefs) { m_prefs = prefs; }

    // Pushes the current state; nothing before the engine exists. Completes when the keys are written.
    static QCoro::Task<void> syncManually(QString artworkUrl = {});
    QCoro::Task<void> pushCurrent(AudioManager &manager, QString artworkUrl);
    QCoro::Task<void> writeExtendedKeys(QString artist, QString artworkPath, qint64 durationMs, bool hasNext, bool hasPrevious,
                                        bool favourite, qint64 positionMs);
    QCoro::Task<void> clearExtendedState();

    // "MM:SS" ("00:00" below 1 ms; 6,000,000 ms is "100:00").
    static QString formatMs(qint64 ms);
    bool isPathFavorited(const QString &path) const;
    // The widget's copy of the artwork, or "" (no widget art folder exists here).
    QString prepareArt(const std::optional<QUrl> &artUri) const;
    static QString titleFromFile(const std::optional<QString> &file);

private:
    QCoro::Task<void> saveAll(QList<std::pair<QString, QVariant>> values);

    IHomeWidgetStore *m_store = nullptr;
    platform::PrefsStore *m_prefs = nullptr;
    std::optional<QString> m_widgetArtFolder;
};

// The audio files of the device's media library, for the audio library screen. A desktop has no
// media library, so the scan finds nothing.
class DeviceAudioService {
public:
    static QCoro::Task<QStringList> scan() { co_return {}; }
};

} // namespace corvane::audio
