#pragma once

#include "platform/filepicker.h"
#include "platform/required.h"
#include "video/subtitlecues.h"
#include "video/subtitleservice.h"
#include "video/youtubesubtitleservice.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {

// What the hub hands back to the player that opened it.
struct SubtitleHubCallbacks {
    // Makes the video-site client of each caption search (the viewer's).
    CaptionSiteFactory captionSite;
    // The dialog a file on the computer is picked in.
    platform::Given<platform::FilePicker> picker;
    // The client the subtitle search, the downloads and the caption search go through.
    platform::Given<platform::HttpClient> http;
    // A subtitle file to load; the hub waits for it.
    std::function<QCoro::Task<>(QString file)> onFile{};
    // A ready cue list with the label of its source; the hub waits for it.
    std::function<QCoro::Task<>(CueList cues, QString label)> onCues{};
    std::function<void()> onClear{};
    // Where the subtitle search's API key is kept.
    platform::Given<platform::SecureStore> secrets;
};

// The subtitle hub's state: three sources on three tabs (a subtitle search, the video site's
// captions with a lyrics fallback, a file on the computer: picked, typed, beside the video or
// nearby), the subtitle language, and turning the current subtitles off. It never parses a subtitle
// itself: a file or a cue list goes back through the callbacks, then the page closes. Made by the
// media viewer for the video on screen and handed to SubtitleHubPage.qml, which lays it out.
class SubtitleHubPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player that opens the hub")
    Q_PROPERTY(QString videoFile READ videoFile CONSTANT)
    Q_PROPERTY(QString videoName READ videoName CONSTANT)
    Q_PROPERTY(QString videoStem READ videoStem CONSTANT)
    Q_PROPERTY(QString initialQuery READ initialQuery CONSTANT)
    Q_PROPERTY(bool hasSubtitles READ hasSubtitles CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY closeRequested)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QString queryText READ queryText WRITE setQueryText NOTIFY queryTextChanged)
    Q_PROPERTY(QString pathText READ pathText WRITE setPathText NOTIFY pathTextChanged)
    Q_PROPERTY(QString videoInputText READ videoInputText WRITE setVideoInputText NOTIFY videoInputTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY busyChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY busyChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY busyChanged)
    Q_PROPERTY(bool captionBusy READ captionBusy NOTIFY busyChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    Q_PROPERTY(QString languageLine READ languageLine NOTIFY languageChanged)
    Q_PROPERTY(QString captionStatus READ captionStatus NOTIFY captionsChanged)
    // Maps of title, cueCount and lyrics (a bool).
    Q_PROPERTY(QVariantList captionCandidates READ captionCandidatesValue NOTIFY captionsChanged)
    // Maps of title, language (upper case) and downloadCount.
    Q_PROPERTY(QVariantList results READ resultsValue NOTIFY resultsChanged)
    // Maps of path, name and folder.
    Q_PROPERTY(QVariantList nearbyFiles READ nearbyFilesValue NOTIFY nearbyFilesChanged)
public:
    static constexpr int kMaxNearby = 20;

    SubtitleHubPageState(QString videoFile, QString initialQuery, bool hasSubtitles, SubtitleHubCallbacks callbacks,
                         QObject *parent = nullptr);
    ~SubtitleHubPageState() override;

    // The page's start: both search fields hold the query and the nearby scan runs.
    void start();

    QString videoFile() const { return m_videoFile; }
    QString videoName() const;
    QString videoStem() const;
    QString initialQuery() const { return m_initialQuery; }
    bool hasSubtitles() const { return m_hasSubtitles; }
    bool isOpen() const { return m_open; }
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    QString pathText() const { return m_pathText; }
    void setPathText(const QString &text);
    QString videoInputText() const { return m_videoInputText; }
    void setVideoInputText(const QString &text);
    bool searching() const { return m_searching > 0; }
    bool searched() const { return m_searched; }
    bool downloading() const { return m_downloading; }
    bool captionBusy() const { return m_captionBusy; }
    QString languageCode() const { return m_languageCode; }
    QString languageName() const { return m_languageName; }
    QString languageLine() const;
    QString captionStatus() const { return m_captionStatus; }
    const QList<YouTubeCaptionMatch> &captionCandidates() const { return m_candidates; }
    QVariantList captionCandidatesValue() const;
    const QList<SubtitleResult> &results() const { return m_results; }
    QVariantList resultsValue() const;
    const QStringList &nearbyFiles() const { return m_nearby; }
    QVariantList nearbyFilesValue() const;

    // The 20 languages of the language dialog: maps of code and name.
    Q_INVOKABLE static QVariantList languages();
    Q_INVOKABLE void chooseLanguage(const QString &code);

    // Local-file tab.
    Q_INVOKABLE void pickFromStorage();
    Q_INVOKABLE void autoDetect();
    // The path field submitted with Enter: the text exactly as typed.
    Q_INVOKABLE void loadPath(const QString &text);
    // The Load button beside the field: the text without surrounding blanks.
    Q_INVOKABLE void loadPathFromButton(const QString &text) { loadPath(text.trimmed()); }
    Q_INVOKABLE void loadNearby(int index);
    // Video-site tab.
    Q_INVOKABLE void loadYoutubeCaptions();
    Q_INVOKABLE void applyCandidate(int index);
    // Search tab.
    Q_INVOKABLE void searchOpenSubtitles();
    Q_INVOKABLE void downloadResult(int index);
    // The turn-off controls.
    Q_INVOKABLE void clearSubtitles();
    // The page is going (its back button, or the stack view took it away).
    Q_INVOKABLE void close();

    // The scan itself, for tests that wait for it.
    QCoro::Task<> scanNearby();
    // The paths auto-detect tries, in order.
    static QStringList autoDetectCandidates(const QString &videoFile);
    // The video's folder listing and the shared download folders, the files whose names hold the
    // key first, at most 20.
    static QStringList nearbySubtitleFiles(const QString &videoFile, const QStringList &extraFolders);

signals:
    void selectedTabChanged();
    void queryTextChanged();
    void pathTextChanged();
    void videoInputTextChanged();
    void busyChanged();
    void languageChanged();
    void captionsChanged();
    void resultsChanged();
    void nearbyFilesChanged();
    void closeRequested();
    void languageDialogRequested();

private:
    QCoro::Task<> handOverFile(QString file);
    QCoro::Task<> runPick();
    QCoro::Task<> runCaptionSearch();
    QCoro::Task<> runApply(YouTubeCaptionMatch match);
    QCoro::Task<> runSearch();
    QCoro::Task<> runDownload(SubtitleResult result);
    void message(const QString &text, int durationMs = 4000);

    QString m_videoFile;
    QString m_initialQuery;
    bool m_hasSubtitles = false;
    SubtitleHubCallbacks m_callbacks;
    bool m_open = true;
    // The caption searches' own: the hub's close stops what they still ask and read.
    platform::CancelToken m_searchCancel;
    bool m_started = false;
    int m_selectedTab = 2;
    QString m_queryText;
    QString m_pathText;
    QString m_videoInputText;
    int m_searching = 0;
    bool m_searched = false;
    bool m_downloading = false;
    bool m_captionBusy = false;
    QString m_languageCode = QStringLiteral("en");
    QString m_languageName = QStringLiteral("English");
    QString m_captionStatus;
    QList<YouTubeCaptionMatch> m_candidates;
    QList<SubtitleResult> m_results;
    QStringList m_nearby;
};

} // namespace corvane::video
