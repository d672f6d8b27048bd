#pragma once

#include "platform/filepicker.h"
#include "platform/required.h"
#include "video/subtitlecues.h"
#include "video/subtitlehubcaptions.h"
#include "video/subtitlehublocalfile.h"
#include "video/subtitlehubsearch.h"
#include "video/youtubesubtitleservice.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {
class SubtitleStyleService;
}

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
    // The style whose lyrics-fallback switch the caption search follows (the viewer's).
    platform::Given<SubtitleStyleService> style;
};

// The subtitle hub's state: three sources on three tabs (a subtitle search, the video site's
// captions with a lyrics fallback, a file on the computer: picked, typed, beside the video or
// nearby), each with its owner, the subtitle language they all search in, and turning the current
// subtitles off. It never parses a subtitle itself: a file or a cue list goes back through the
// callbacks, then the page closes. Made by the media viewer for the video on screen and handed to
// SubtitleHubPage.qml, which lays it out.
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
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    Q_PROPERTY(QString languageLine READ languageLine NOTIFY languageChanged)
    // The tabs' owners: the subtitle search, the video site's captions, a file on the computer.
    Q_PROPERTY(corvane::video::SubtitleHubSearch *search READ search CONSTANT)
    Q_PROPERTY(corvane::video::SubtitleHubCaptions *captions READ captions CONSTANT)
    Q_PROPERTY(corvane::video::SubtitleHubLocalFile *localFile READ localFile CONSTANT)
public:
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
    QString languageCode() const { return m_languageCode; }
    QString languageName() const { return m_languageName; }
    QString languageLine() const;
    SubtitleHubSearch *search() { return &m_search; }
    SubtitleHubCaptions *captions() { return &m_captions; }
    SubtitleHubLocalFile *localFile() { return &m_localFile; }

    // What the tabs hand back through: the player's callbacks, and the token the hub's close
    // cancels the caption searches with.
    const SubtitleHubCallbacks &callbacks() const { return m_callbacks; }
    const platform::CancelToken &searchCancel() const { return m_searchCancel; }
    // A subtitle file, or a ready cue list with its source's label, to the player; then the page
    // closes. Nothing once it has.
    QCoro::Task<> handOverFile(QString file);
    QCoro::Task<> handOverCues(CueList cues, QString label);

    // The 20 languages of the language dialog: maps of code and name.
    Q_INVOKABLE static QVariantList languages();
    Q_INVOKABLE void chooseLanguage(const QString &code);
    // The turn-off controls.
    Q_INVOKABLE void clearSubtitles();
    // The page is going (its back button, or the stack view took it away).
    Q_INVOKABLE void close();

signals:
    void selectedTabChanged();
    void languageChanged();
    void closeRequested();
    void languageDialogRequested();

private:
    QString m_videoFile;
    QString m_initialQuery;
    bool m_hasSubtitles = false;
    SubtitleHubCallbacks m_callbacks;
    bool m_open = true;
    // The caption searches' own: the hub's close stops what they still ask and read.
    platform::CancelToken m_searchCancel;
    bool m_started = false;
    int m_selectedTab = 2;
    QString m_languageCode = QStringLiteral("en");
    QString m_languageName = QStringLiteral("English");
    SubtitleHubSearch m_search{*this};
    SubtitleHubCaptions m_captions{*this};
    SubtitleHubLocalFile m_localFile{*this};
};

} // namespace corvane::video
