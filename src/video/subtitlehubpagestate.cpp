#include "video/subtitlehubpagestate.h"

#include "i18n/catalogregistry.h"
#include "platform/messagebarhost.h"
#include "storage/filenaming.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/subtitlefilepicker.h"
#include "video/subtitlestyle.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace corvane::video {

namespace {

struct LanguageRow {
    const char *code;
    const char *name;
};
constexpr LanguageRow kLanguages[] = {
    {"en", "English"},
    {"ar", "Arabic"},
    {"zh", "Chinese"},
    {"fr", "French"},
    {"de", "German"},
    {"hi", "Hindi"},
    {"id", "Indonesian"},
    {"it", "Italian"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
    {"ms", "Malay"},
    {"nl", "Dutch"},
    {"pl", "Polish"},
    {"pt", "Portuguese"},
    {"ru", "Russian"},
    {"es", "Spanish"},
    {"sv", "Swedish"},
    {"tl", "Filipino"},
    {"tr", "Turkish"},
    {"vi", "Vietnamese"},
};

// The subtitle files of one folder in listing order (links followed), not already in seen.
void addSubtitleFilesOf(const QString &folder, QStringList &out)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QString path = entry.absoluteFilePath();
        if (SubtitleFilePicker::isSubtitleFile(entry.fileName()) && !out.contains(path))
            out.append(path);
    }
}

QString stemOf(const QString &path) { return storage::FileNaming::baseNameOf(storage::FileNaming::fileNameOf(path)); }

} // namespace

SubtitleHubPageState::SubtitleHubPageState(QString videoFile, QString initialQuery, bool hasSubtitles,
                                           SubtitleHubCallbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_videoFile(std::move(videoFile))
    , m_initialQuery(std::move(initialQuery))
    , m_hasSubtitles(hasSubtitles)
    , m_callbacks(std::move(callbacks))
{
}

SubtitleHubPageState::~SubtitleHubPageState()
{
    m_open = false;
    m_searchCancel.cancel();
}

void SubtitleHubPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    setQueryText(m_initialQuery);
    setVideoInputText(m_initialQuery);
    scanNearby().then([] {});
}

QString SubtitleHubPageState::videoName() const { return storage::FileNaming::fileNameOf(m_videoFile); }

QString SubtitleHubPageState::videoStem() const { return stemOf(m_videoFile); }

void SubtitleHubPageState::setSelectedTab(int tab)
{
    if (tab < 0 || tab > 2 || tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void SubtitleHubPageState::setQueryText(const QString &text)
{
    if (text == m_queryText)
        return;
    m_queryText = text;
    emit queryTextChanged();
}

void SubtitleHubPageState::setPathText(const QString &text)
{
    if (text == m_pathText)
        return;
    m_pathText = text;
    emit pathTextChanged();
}

void SubtitleHubPageState::setVideoInputText(const QString &text)
{
    if (text == m_videoInputText)
        return;
    m_videoInputText = text;
    emit videoInputTextChanged();
}

QString SubtitleHubPageState::languageLine() const
{
    return mediaText("subtitle_language") + QStringLiteral(": ") + m_languageName + QStringLiteral(" (") + m_languageCode
           + QLatin1Char(')');
}

QVariantList SubtitleHubPageState::languages()
{
    QVariantList out;
    for (const LanguageRow &row : kLanguages)
        out.append(QVariantMap{{QStringLiteral("code"), QString::fromLatin1(row.code)}, {QStringLiteral("name"), QString::fromLatin1(row.name)}});
    return out;
}

void SubtitleHubPageState::chooseLanguage(const QString &code)
{
    for (const LanguageRow &row : kLanguages) {
        if (code == QLatin1String(row.code)) {
            if (code == m_languageCode)
                return;
            m_languageCode = code;
            m_languageName = QString::fromLatin1(row.name);
            emit languageChanged();
            return;
        }
    }
}

QVariantList SubtitleHubPageState::captionCandidatesValue() const
{
    QVariantList out;
    for (const YouTubeCaptionMatch &match : m_candidates)
        out.append(QVariantMap{{QStringLiteral("title"), match.title},
                               {QStringLiteral("cueCount"), int(match.cues.size())},
                               {QStringLiteral("lyrics"), match.kind == CaptionSourceKind::Lyrics}});
    return out;
}

QVariantList SubtitleHubPageState::resultsValue() const
{
    QVariantList out;
    for (const SubtitleResult &result : m_results)
        out.append(QVariantMap{{QStringLiteral("title"), result.title},
                               {QStringLiteral("language"), result.language.toUpper()},
                               {QStringLiteral("downloadCount"), result.downloadCount}});
    return out;
}

QVariantList SubtitleHubPageState::nearbyFilesValue() const
{
    QVariantList out;
    for (const QString &path : m_nearby) {
        const QFileInfo info(path);
        out.append(QVariantMap{{QStringLiteral("path"), path},
                               {QStringLiteral("name"), info.fileName()},
                               {QStringLiteral("folder"), QDir::toNativeSeparators(info.absolutePath())}});
    }
    return out;
}

void SubtitleHubPageState::message(const QString &text, int durationMs) { platform::MessageBarHost::instance().show(text, durationMs); }

void SubtitleHubPageState::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_searchCancel.cancel();
    emit closeRequested();
}

// --- local file -----------------------------------------------------------------------------------

QStringList SubtitleHubPageState::nearbySubtitleFiles(const QString &videoFile, const QStringList &extraFolders)
{
    QStringList found;
    addSubtitleFilesOf(QFileInfo(videoFile).absolutePath(), found);
    for (const QString &folder : extraFolders)
        addSubtitleFilesOf(folder, found);
    const QString key = stemOf(videoFile).toLower();
    std::stable_partition(found.begin(), found.end(), [&key](const QString &path) { return stemOf(path).toLower().contains(key); });
    return found.mid(0, kMaxNearby);
}

QCoro::Task<> SubtitleHubPageState::scanNearby()
{
    QPointer<SubtitleHubPageState> self(this);
    const QString video = m_videoFile;
    // The shared download folders of a phone; a desktop normally has neither.
    const QStringList extra{QStringLiteral("/sdcard/Download"), QStringLiteral("/storage/emulated/0/Download")};
    QFuture<QStringList> listing = QtConcurrent::run([video, extra] { return nearbySubtitleFiles(video, extra); });
    const QStringList found = co_await listing;
    if (!self || !self->m_open)
        co_return;
    self->m_nearby = found;
    emit self->nearbyFilesChanged();
}

QStringList SubtitleHubPageState::autoDetectCandidates(const QString &videoFile)
{
    // The suffix comes off the file name only: a dot in a folder name is no extension.
    const QFileInfo info(videoFile);
    const QString stem = QDir(info.path()).filePath(stemOf(videoFile));
    QStringList out;
    for (const QString &extension : SubtitleFilePicker::extensions())
        out.append(stem + extension);
    return out;
}

void SubtitleHubPageState::autoDetect()
{
    for (const QString &candidate : autoDetectCandidates(m_videoFile)) {
        if (QFileInfo(candidate).isFile()) {
            handOverFile(candidate).then([] {});
            return;
        }
    }
    message(mediaText("subtitle_not_found"));
}

void SubtitleHubPageState::loadPath(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!QFileInfo(text).isFile()) {
        message(mediaText("file_not_found"));
        return;
    }
    handOverFile(text).then([] {});
}

void SubtitleHubPageState::loadNearby(int index)
{
    if (index < 0 || index >= m_nearby.size())
        return;
    handOverFile(m_nearby[index]).then([] {});
}

QCoro::Task<> SubtitleHubPageState::handOverFile(QString file)
{
    if (!m_open)
        co_return;
    QPointer<SubtitleHubPageState> self(this);
    if (m_callbacks.onFile) {
        auto loading = m_callbacks.onFile(file);
        co_await std::move(loading);
    }
    if (self)
        self->close();
}

void SubtitleHubPageState::pickFromStorage()
{
    runPick().then([] {});
}

QCoro::Task<> SubtitleHubPageState::runPick()
{
    QPointer<SubtitleHubPageState> self(this);
    auto picking = SubtitleFilePicker::pick(*m_callbacks.picker, mediaText("local_file"));
    const std::optional<QString> file = co_await std::move(picking);
    if (!file || !self || !self->m_open)
        co_return;
    auto handing = self->handOverFile(*file);
    co_await std::move(handing);
}

// --- video-site captions --------------------------------------------------------------------------

void SubtitleHubPageState::loadYoutubeCaptions()
{
    runCaptionSearch().then([] {});
}

QCoro::Task<> SubtitleHubPageState::runCaptionSearch()
{
    QString input = m_videoInputText.trimmed();
    if (input.isEmpty())
        input = m_queryText.trimmed();
    if (input.isEmpty()) {
        m_captionStatus = mediaText("subtitle_yt_input_required");
        emit captionsChanged();
        co_return;
    }
    m_captionBusy = true;
    emit busyChanged();
    m_captionStatus = mediaText("subtitle_yt_searching");
    m_candidates.clear();
    emit captionsChanged();
    QPointer<SubtitleHubPageState> self(this);
    auto searching = YouTubeSubtitleService::searchCaptionCandidates(*m_callbacks.http, m_callbacks.captionSite, m_queryText.trimmed(), input, m_languageCode,
                                                                     SubtitleStyleService::instance().style().lyricsFallbackEnabled,
                                                                     m_searchCancel);
    QList<YouTubeCaptionMatch> found = co_await std::move(searching);
    if (!self || !self->m_open)
        co_return;
    self->m_captionBusy = false;
    emit self->busyChanged();
    self->m_candidates = std::move(found);
    if (self->m_candidates.isEmpty())
        self->m_captionStatus = i18n::catalogText(QStringLiteral("media_player"), QStringLiteral("subtitle_yt_no_captions"), {{QStringLiteral("q"), input}, {QStringLiteral("lang"), self->m_languageName}});
    else
        self->m_captionStatus = i18n::catalogText(QStringLiteral("media_player"), QStringLiteral("subtitle_yt_pick_one"), {{QStringLiteral("n"), QString::number(self->m_candidates.size())}});
    emit self->captionsChanged();
}

void SubtitleHubPageState::applyCandidate(int index)
{
    if (index < 0 || index >= m_candidates.size())
        return;
    runApply(m_candidates[index]).then([] {});
}

QCoro::Task<> SubtitleHubPageState::runApply(YouTubeCaptionMatch match)
{
    if (!m_open)
        co_return;
    const QString label = match.kind == CaptionSourceKind::Lyrics
                              ? mediaText("subtitle_source_lyrics") + QStringLiteral(": ") + match.title
                              : QStringLiteral("YouTube: ") + match.title;
    QPointer<SubtitleHubPageState> self(this);
    if (m_callbacks.onCues) {
        auto attaching = m_callbacks.onCues(match.cues, label);
        co_await std::move(attaching);
    }
    if (self)
        self->close();
}

// --- subtitle search ------------------------------------------------------------------------------

void SubtitleHubPageState::searchOpenSubtitles()
{
    runSearch().then([] {});
}

QCoro::Task<> SubtitleHubPageState::runSearch()
{
    const QString query = m_queryText.trimmed();
    if (query.isEmpty())
        co_return;
    ++m_searching;
    m_searched = false;
    emit busyChanged();
    m_results.clear();
    emit resultsChanged();
    QPointer<SubtitleHubPageState> self(this);
    auto searching = SubtitleService::search(*m_callbacks.http, query, m_languageCode, *m_callbacks.secrets);
    QList<SubtitleResult> found = co_await std::move(searching);
    if (!self || !self->m_open)
        co_return;
    --self->m_searching;
    self->m_searched = true;
    emit self->busyChanged();
    self->m_results = std::move(found);
    emit self->resultsChanged();
}

void SubtitleHubPageState::downloadResult(int index)
{
    if (m_downloading || index < 0 || index >= m_results.size())
        return;
    runDownload(m_results[index]).then([] {});
}

QCoro::Task<> SubtitleHubPageState::runDownload(SubtitleResult result)
{
    m_downloading = true;
    emit busyChanged();
    QPointer<SubtitleHubPageState> self(this);
    auto downloading = SubtitleService::downloadSrt(*m_callbacks.http, result.fileId, result.title, *m_callbacks.secrets);
    const std::optional<QString> file = co_await std::move(downloading);
    if (!self || !self->m_open)
        co_return;
    self->m_downloading = false;
    emit self->busyChanged();
    if (!file) {
        const QString why = SubtitleService::lastError();
        self->message(why.isEmpty() ? mediaText("subtitle_dl_failed") : why);
        co_return;
    }
    auto handing = self->handOverFile(*file);
    co_await std::move(handing);
}

// --- turning off ----------------------------------------------------------------------------------

void SubtitleHubPageState::clearSubtitles()
{
    if (!m_open)
        return;
    if (m_callbacks.onClear)
        m_callbacks.onClear();
    close();
}

} // namespace corvane::video
