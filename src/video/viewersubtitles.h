#pragma once

#include "video/subtitlecues.h"
#include "video/subtitlehubpagestate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {

// The subtitles of the video on the media viewer's screen: the cues attached (from a file, the
// subtitle cache or the subtitle hub), the file they came from and the line shown at the player's
// position. Every attach and detach bumps a generation, so that a cache lookup or a file load that
// finishes after the page changed attaches nothing to the video now on screen.
class ViewerSubtitles : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    Q_PROPERTY(int cueCount READ cueCount NOTIFY cuesChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The subtitle style the overlay draws with (SubtitleStyleService).
    Q_PROPERTY(QObject *style READ style CONSTANT)
public:
    struct Hooks {
        // A message for the bar and how long it stays.
        std::function<void(const QString &text, int durationMs)> showMessage;
        // The file of the page on screen.
        std::function<QString()> currentVideo;
    };

    explicit ViewerSubtitles(Hooks hooks, QObject *parent = nullptr);

    bool hasFile() const { return !m_file.isEmpty(); }
    QString file() const { return m_file; }
    const CueList &cues() const { return m_cues; }
    int cueCount() const { return int(m_cues.size()); }
    QObject *style() const { return m_style ? m_style() : nullptr; }
    // Where the style is found when it is read.
    void setStyle(std::function<QObject *()> style) { m_style = std::move(style); }
    QString text() const { return m_text; }

    // Attaches cues (file: where they came from, empty for cues of no file); the line shown goes
    // until the next position.
    void attach(const QString &file, CueList cues);
    void detach();
    // The line at the player's position.
    void follow(qint64 positionMs);
    // The cache's subtitle of videoPath, when nothing was attached meanwhile and the page is still
    // the one on screen.
    QCoro::Task<> attachCached(QString videoPath);
    // Reads and attaches a subtitle file, caches it for the video on screen and reports; a failure
    // keeps what was attached.
    QCoro::Task<> loadFile(QString path);
    // The hub's cue list with its source label: attached without a file, cached, reported.
    void attachHubCues(const QString &videoPath, CueList cues, const QString &label);
    // The hub's turn-off: nothing attached, the cache entry gone.
    void clearHub(const QString &videoPath);
    // Shows the subtitle hub for video, its choices coming back here; hubParent owns it until it
    // closes (then it is deleted); its searches go through http and read their key from secrets, and
    // its caption search follows style's lyrics fallback.
    // open shows it, false when it could not (empty: its route on the app navigator). Null when it
    // could not be shown.
    using HubOpener = std::function<bool(SubtitleHubPageState *hub, std::function<void()> closed)>;
    SubtitleHubPageState *openHub(const QString &video, CaptionSiteFactory captionSite, platform::FilePicker &picker, const HubOpener &open,
                                  QObject *hubParent, platform::HttpClient &http, platform::SecureStore &secrets,
                                  SubtitleStyleService &style);
    // The screen goes: nothing that finishes later attaches or reports.
    void stop() { m_live = false; }

    // The subtitle search's query made of a video file's base name without extension.
    static QString cleanMovieQuery(const QString &baseName);

signals:
    void fileChanged();
    void cuesChanged();
    void textChanged();

private:
    void setText(const QString &text);
    void setFile(const QString &file);

    Hooks m_hooks;
    std::function<QObject *()> m_style;
    bool m_live = true;
    QString m_file;
    CueList m_cues;
    QString m_text;
    quint64 m_generation = 0;
};

} // namespace corvane::video
