#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::video {

// The two stored options of video playback: the preferred quality of video-site streams ("auto",
// "1080" or "2160") and whether the players follow the window's shape into full-screen mode. The
// start-up sequence loads it once; the viewer reads autoRotate when it opens, the quality screens
// read and set the quality.
class VideoPlaybackSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString preferredQuality READ preferredQuality NOTIFY preferredQualityChanged)
public:
    static constexpr QLatin1StringView kQualityKey{"video_preferred_quality"};
    static constexpr QLatin1StringView kAutoRotateKey{"video_auto_rotate"};

    // prefs: the store to read and write (null: the installed one at each use).
    explicit VideoPlaybackSettings(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);

    // Reads the stored values once; a value of the wrong type ends the reading there (what was read
    // stays, the rest keeps its default). Listeners are not told.
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }
    // Sets the quality ("auto" for anything but the three allowed), tells the listeners, then stores it.
    QCoro::Task<> setPreferredQuality(QString quality);

    QString preferredQuality() const { return m_preferredQuality; }
    bool autoRotate() const { return m_autoRotate; }

    // "auto", "1080" and "2160" as they are; everything else "auto".
    static QString allowedQuality(const QString &quality);

signals:
    void preferredQualityChanged();

private:
    platform::PrefsStore &prefs() const;

    platform::PrefsStore *m_prefs;
    QString m_preferredQuality = QStringLiteral("auto");
    bool m_autoRotate = true;
    bool m_loaded = false;
};

} // namespace corvane::video
