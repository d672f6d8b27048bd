#pragma once

#include "home/bgtheme.h"
#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/required.h"
#include "platform/result.h"
#include "uikit/offeredobject.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace corvane::platform {
class HttpClient;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::home {

// The user's home background: which catalogue entry applies in light and in dark brightness (or one
// for both), the local copies of downloaded images, videos and posters and of the user's own photo,
// the blur and dim laid over it, and automatic rotation through the catalogue. One per app run: the
// start-up makes it and offers it (HomeBackgroundOffer), the bootstrap state disposes it. The customise sheet
// is the only screen that changes it; every view that draws the background rebuilds on `changed`.
class HomeBackgroundNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bootstrap state")
    Q_PROPERTY(bool sameForBoth READ sameForBoth NOTIFY changed)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(QString lightThemeId READ lightThemeId NOTIFY changed)
    Q_PROPERTY(QString darkThemeId READ darkThemeId NOTIFY changed)
    Q_PROPERTY(double overlayOpacity READ overlayOpacity NOTIFY changed)
    Q_PROPERTY(double blur READ blur NOTIFY changed)
    Q_PROPERTY(bool autoRotateEnabled READ autoRotateEnabled NOTIFY changed)
    Q_PROPERTY(int autoRotateMinutes READ autoRotateMinutes NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(bool rotating READ rotating NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    // Grows with every notification, for bindings that call the lookups below.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    struct Services {
        platform::PrefsStore *prefs = nullptr;
        platform::Given<platform::HttpClient> http; // what background files are fetched through
        // Where the background files go (the app's own data folder).
        QString documentsDir{};
        // The platform's brightness (the system setting, not the app's theme choice).
        std::function<bool()> platformDark{};
    };

    static constexpr qint64 kUsableBytes = 512;
    static constexpr int kConnectTimeoutMs = 30000;
    static constexpr int kIdleTimeoutMs = 300000;
    static constexpr int kMaxTimerMinutes = 15;

    explicit HomeBackgroundNotifier(Services services, QObject *parent = nullptr);
    ~HomeBackgroundNotifier() override;

    // Reads the twelve keys, arms the rotation timer, notifies, repairs missing posters and rotates
    // when due at start-up. The bootstrap state calls it once, right after making the notifier.
    QCoro::Task<> load();

    bool sameForBoth() const { return m_sameForBoth; }
    QString themeId() const { return m_themeId; }
    QString localPath() const { return m_localPath; }
    QString lightThemeId() const { return m_lightThemeId; }
    QString darkThemeId() const { return m_darkThemeId; }
    QString lightLocalPath() const { return m_lightLocalPath; }
    QString darkLocalPath() const { return m_darkLocalPath; }
    double overlayOpacity() const { return m_overlayOpacity; }
    double blur() const { return m_blur; }
    bool autoRotateEnabled() const { return m_autoRotateEnabled; }
    int autoRotateMinutes() const { return m_autoRotateMinutes; }
    qint64 autoRotateLastMs() const { return m_autoRotateLastMs; }
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    bool rotating() const { return m_rotating; }
    bool disposed() const { return m_disposed; }
    int revision() const { return m_revision; }
    QString documentsDir() const { return m_services.documentsDir; }

    // The entry of the slot that applies to the brightness, else the catalogue's first entry.
    Q_INVOKABLE corvane::home::BgTheme themeFor(bool dark) const;
    Q_INVOKABLE bool hasBackgroundFor(bool dark) const;
    bool hasBackground() const;
    // The usable file (existing, larger than 512 bytes) at that slot's path, else null.
    QString localFileFor(bool dark) const;
    // The usable poster of the applicable video entry, else null.
    QString localPosterFileFor(bool dark) const;
    Q_INVOKABLE QUrl localFileUrlFor(bool dark) const;
    Q_INVOKABLE QUrl localPosterUrlFor(bool dark) const;
    // The colour of text drawn straight on the background of that brightness: by the luminance of
    // its picture (a video's poster) or of its colours, under its dim (the theme's one rule).
    Q_INVOKABLE QColor textColourFor(bool dark) const;
    // The background of that brightness as a ground for colours drawn on it (its mean grey).
    Q_INVOKABLE QColor groundColourFor(bool dark) const;

    using Progress = std::function<void(double fraction)>;
    // Downloads the entry's video or image (through "<target>.part") and applies it. A failure
    // keeps the previous choice and is answered to the caller.
    QCoro::Task<platform::Status> applyMedia(BgTheme theme, bool forDark, bool forLight, Progress onProgress = {});
    void applyGradient(const BgTheme &theme, bool forDark, bool forLight);
    void applySolid(const BgTheme &theme, bool forDark, bool forLight);
    // Copies the picked photo and applies the custom entry; a failed copy keeps the previous choice.
    QCoro::Task<platform::Status> applyCustomImage(QString pickedFile, bool forDark, bool forLight);
    void resetMode(bool dark);
    void resetToDefault();
    Q_INVOKABLE void setUseSameForBoth(bool value);
    Q_INVOKABLE void setAutoRotateEnabled(bool value);
    Q_INVOKABLE void setAutoRotateMinutes(int minutes);
    // Rotates at once while rotation is on.
    Q_INVOKABLE void rotateWallpaperNow();
    Q_INVOKABLE void setBlur(double value);
    Q_INVOKABLE void setOverlayOpacity(double value);
    // Stops the timer and every transfer; later notifications reach nobody.
    void dispose();

    // The rotation step that the timer, start-up and rotateWallpaperNow go through.
    QCoro::Task<> rotateIfDue(bool force, bool fromStartup);
    // The entry rotation picks after currentId in that brightness at that time (epoch ms), or null.
    static const BgTheme *nextAutoTheme(const QString &currentId, bool dark, qint64 nowEpochMs);
    // The file a media entry downloads to.
    QString targetFor(const BgTheme &theme) const;
    QString posterFor(const QString &themeId, const QString &folder) const;
    // A file that exists and is larger than 512 bytes.
    static bool isUsableFile(const QString &path);

    static QString keySameForBoth() { return QStringLiteral("home_bg_same_for_both"); }

signals:
    void changed();
    // load() has finished (its start-up rotation included).
    void loadFinished();

private:
    struct Slot {
        QString id;
        QString path;
    };
    Slot applicableSlot(bool dark) const;
    void applyPrefs();
    void persist();
    void notify();
    void setSolidSlots(const BgTheme &theme, bool forDark, bool forLight);
    void writeMediaSlots(const QString &id, const QString &path, bool forDark, bool forLight);
    void noteUserChoice() { ++m_choiceGeneration; }
    QCoro::Task<platform::Status> downloadAtomically(QString url, QString target, Progress onProgress);
    QCoro::Task<> cacheVideoPoster(BgTheme theme, QString folder);
    QCoro::Task<> ensureAppliedVideoPosters();
    void scheduleAutoTimer();
    void armTimer();

    Services m_services;
    bool m_sameForBoth = true;
    QString m_themeId = QStringLiteral("default");
    QString m_localPath;
    QString m_lightThemeId = QStringLiteral("default");
    QString m_darkThemeId = QStringLiteral("default");
    QString m_lightLocalPath;
    QString m_darkLocalPath;
    double m_overlayOpacity = 0;
    double m_blur = 0;
    bool m_autoRotateEnabled = false;
    int m_autoRotateMinutes = 0;
    qint64 m_autoRotateLastMs = 0;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
    bool m_rotating = false;
    bool m_disposed = false;
    int m_revision = 0;
    // Every choice the user makes moves it on; a rotation that finds it moved writes nothing.
    quint64 m_choiceGeneration = 0;
    platform::TimerHandle m_timer;
    platform::CancelToken m_cancel;
};

// The home background the running tree offers to the views (the one the start-up made), typed:
// views read `HomeBackgroundOffer.notifier`, C++ readers `HomeBackgroundOffer::instance().notifier()`.
// Null while none is offered.
class HomeBackgroundOffer : public uikit::OfferedObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvane::home::HomeBackgroundNotifier *notifier READ notifier NOTIFY offeredChanged)
public:
    static HomeBackgroundOffer &instance();
    static HomeBackgroundOffer *create(QQmlEngine *, QJSEngine *);

    HomeBackgroundNotifier *notifier() const { return static_cast<HomeBackgroundNotifier *>(offeredObject()); }
    void offer(HomeBackgroundNotifier *notifier) { offerObject(notifier); }

private:
    HomeBackgroundOffer() = default;
};

} // namespace corvane::home
