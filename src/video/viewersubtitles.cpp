/*
 * Keeps one set of subtitle cues and turns player positions into the line to show. Cues from the
 * cache, a file or the hub all pass through attach(), which replaces the set, bumps the generation
 * and blanks the line until follow() is next called. The asynchronous paths hold the object
 * through a QPointer and check it and the live flag after each wait, before they touch members.
 * Writes to the subtitle cache are started and left to finish on their own.
 */
#include "video/viewersubtitles.h"

#include "i18n/catalogregistry.h"
#include "platform/appnavigator.h"
#include "storage/filenaming.h"
#include "video/install.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/subtitlecacheservice.h"

#include <QPointer>
#include <QRegularExpression>

namespace corvane::video {

ViewerSubtitles::ViewerSubtitles(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void ViewerSubtitles::setText(const QString &text)
{
    // follow() comes here at each position it is given, so the signal is held back while the same
    // line stays on screen.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void ViewerSubtitles::setFile(const QString &file)
{
    if (file == m_file)
        return;
    m_file = file;
    emit fileChanged();
}

void ViewerSubtitles::attach(const QString &file, CueList cues)
{
    ++m_generation;
    // Stored before fileChanged goes out, so a slot on that signal already finds the new cues.
    m_cues = std::move(cues);
    setFile(file);
    emit cuesChanged();
    // Empty, so that the next player update shows the cue at the current position.
    setText({});
}

void ViewerSubtitles::detach()
{
    // Bumped even when nothing is attached, because a cache lookup may still be running and has to
    // find that the page moved on.
    ++m_generation;
    if (m_file.isEmpty() && m_cues.isEmpty() && m_text.isEmpty())
        return;
    m_cues.clear();
    setFile({});
    emit cuesChanged();
    setText({});
}

void ViewerSubtitles::follow(qint64 positionMs)
{
    // Cue times are compared in microseconds: a position of 1500 ms is looked up as 1500000.
    if (!m_cues.isEmpty())
        setText(SubtitleFormats::currentText(m_cues, positionMs * 1000, SubtitleFormats::Pick::Last));
}

QCoro::Task<> ViewerSubtitles::attachCached(QString videoPath)
{
    QPointer<ViewerSubtitles> self(this);
    // Remembered before the first wait; any attach or detach from here on makes the numbers differ
    // and the lookup is dropped.
    const quint64 generation = m_generation;
    const std::optional<CachedSubtitle> hit = co_await SubtitleCacheService::read(videoPath);
    // The object is tested before its members, since it may have been deleted during the wait.
    // Cues that are already attached win over the cache.
    if (!hit || !self || !self->m_live || !self->m_cues.isEmpty() || self->m_generation != generation)
        co_return;
    const platform::Result<CueList> cues = co_await SubtitleFormats::loadFile(hit->file);
    if (!cues.ok() || !self || !self->m_live)
        co_return;
    // The user paged on (or attached something else) while the entry was read.
    if (self->m_generation != generation || self->m_hooks.currentVideo() != videoPath)
        co_return;
    self->attach(hit->file, cues.value());
}

QCoro::Task<> ViewerSubtitles::loadFile(QString path)
{
    QPointer<ViewerSubtitles> self(this);
    auto loading = SubtitleFormats::loadFile(path);
    const platform::Result<CueList> cues = co_await std::move(loading);
    if (!self || !self->m_live)
        co_return;
    // Returns before attach(), so the earlier cues, file and line stay.
    if (!cues.ok()) {
        qCInfo(lcVideo).noquote() << "subtitle file not loaded:" << cues.error().message;
        self->m_hooks.showMessage(mediaText("failed_load_subtitle"), 4000);
        co_return;
    }
    const int count = int(cues.value().size());
    self->attach(path, cues.value());
    // Not awaited, so the message below reports that the cues are attached, not that they were
    // cached.
    SubtitleCacheService::ingestFile(self->m_hooks.currentVideo(), path, storage::FileNaming::fileNameOf(path)).then([] {});
    self->m_hooks.showMessage(mediaText("subtitles_loaded") + QStringLiteral(" (") + QString::number(count) + QLatin1Char(' ')
                                  + mediaText("subtitle_cues_label") + QLatin1Char(')'),
                              2000);
}

void ViewerSubtitles::attachHubCues(const QString &videoPath, CueList cues, const QString &label)
{
    if (!m_live)
        return;
    // The count and the SRT text are taken here because the attach below moves the cues away.
    const int count = int(cues.size());
    const QString srt = SubtitleFormats::serializeCuesToSrt(cues);
    // No file goes with these cues, so hasFile() stays false while they show; openHub therefore
    // tests the cues as well.
    attach({}, std::move(cues));
    SubtitleCacheService::writeSrt(videoPath, label, srt).then([] {});
    m_hooks.showMessage(i18n::catalogText(QStringLiteral("media_player"), QStringLiteral("subtitles_loaded_from"),
                                          {{QStringLiteral("source"), label}, {QStringLiteral("n"), QString::number(count)}}),
                        2000);
}

void ViewerSubtitles::clearHub(const QString &videoPath)
{
    if (!m_live)
        return;
    // Attaching nothing still bumps the generation, so a cache lookup under way cannot bring the
    // cleared subtitle back.
    attach({}, {});
    SubtitleCacheService::clear(videoPath).then([] {});
}

// Strips release tags and moves the year to the end. "The.Matrix.1999.1080p.BluRay.x264-GROUP"
// gets blanks for its dots, loses "-GROUP", then the three tags and the year, and comes out as
// "The Matrix 1999".
QString ViewerSubtitles::cleanMovieQuery(const QString &baseName)
{
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression dots(QStringLiteral("[._]+"));
    static const QRegularExpression group(QStringLiteral("-[A-Za-z0-9]+$"));
    static const QRegularExpression squares(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression curlies(QStringLiteral("\\{[^}]*\\}"));
    static const QRegularExpression yearRe(QStringLiteral("\\b(19|20)\\d{2}\\b"));
    // Built once, on the first call. The word boundaries keep a short tag from cutting into a
    // title: "TS" goes as a word of its own but stays inside "Tests".
    static const QList<QRegularExpression> tags = [] {
        const char *patterns[] = {
            "WEB-?DL", "WEB-?Rip", "BluRay", "BRRip", "BDRip", "DVDRip", "HDRip", "HDTV", "CAMRip", "TeleSync", "TS",
            "HDCAM", "2160p", "1080p", "720p", "480p", "360p", "4K", "UHD", "HDR10\\+?", "HDR", "DV", "SDR", "10bit",
            "8bit", "x264", "x265", "HEVC", "H\\.?264", "H\\.?265", "AV1", "AAC(?:2\\.0|5\\.1)?", "AC3", "DD5\\.1",
            "DDP5\\.1", "DTS(?:-HD)?", "Atmos", "TrueHD", "FLAC", "MP3", "REMUX", "PROPER", "REPACK", "EXTENDED",
            "UNRATED", "DIRECTORS?\\s?CUT", "MULTi", "DUAL", "SUBBED", "DUBBED"};
        QList<QRegularExpression> out;
        for (const char *p : patterns)
            out.append(QRegularExpression(QStringLiteral("\\b") + QString::fromLatin1(p) + QStringLiteral("\\b"), ci));
        return out;
    }();
    static const QRegularExpression anyBracket(QStringLiteral("[()\\[\\]{}]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression separators(QStringLiteral("[._\\-]+"));
    const QString blank = QStringLiteral(" ");

    QString text = baseName;
    text.replace(dots, blank).replace(group, blank).replace(squares, blank).replace(curlies, blank);
    // Read before the tags are removed; the match keeps its own copy of the text, so captured(0)
    // stays valid while text changes.
    const QRegularExpressionMatch year = yearRe.match(text);
    for (const QRegularExpression &re : tags)
        text.replace(re, blank);
    if (year.hasMatch())
        text.replace(year.captured(0), blank);
    // Bracket characters left over go before the blanks are collapsed: "Film (1999)" is "Film ( )"
    // once its year is out, and ends as "Film".
    text.replace(anyBracket, blank).replace(spaces, blank);
    text = text.trimmed();
    // A name made of tags alone would leave no query. "4K.HDR" is stripped to nothing, so the base
    // name is used with just its separators replaced, giving "4K HDR".
    if (text.size() < 2)
        text = QString(baseName).replace(separators, blank).trimmed();
    return year.hasMatch() ? text + blank + year.captured(0) : text;
}

SubtitleHubPageState *ViewerSubtitles::openHub(const QString &video, CaptionSiteFactory captionSite, platform::FilePicker &picker, const HubOpener &open,
                                               QObject *hubParent, platform::HttpClient &http, platform::SecureStore &secrets,
                                               SubtitleStyleService &style)
{
    const QString query = cleanMovieQuery(storage::FileNaming::baseNameOf(storage::FileNaming::fileNameOf(video)));
    // The hub belongs to hubParent and may outlive this object, so its callbacks hold a QPointer.
    QPointer<ViewerSubtitles> self(this);
    SubtitleHubCallbacks callbacks{.captionSite = std::move(captionSite), .picker = picker, .http = http, .secrets = secrets, .style = style};
    callbacks.onFile = [self](QString file) -> QCoro::Task<> {
        if (self) {
            auto loading = self->loadFile(file);
            co_await std::move(loading);
        }
    };
    // The video is captured by value: the cues are cached for the video the hub was opened for,
    // even if another page is current by then.
    callbacks.onCues = [self, video](CueList cues, QString label) -> QCoro::Task<> {
        if (self && self->m_live)
            self->attachHubCues(video, std::move(cues), label);
        co_return;
    };
    callbacks.onClear = [self, video] {
        if (self && self->m_live)
            self->clearHub(video);
    };
    auto *hub = new SubtitleHubPageState(video, query, hasFile() || !m_cues.isEmpty(), std::move(callbacks), hubParent);
    hub->start();
    QPointer<SubtitleHubPageState> guard(hub);
    // The hub may already be gone with its parent, hence the guard. deleteLater leaves the
    // destruction to the event loop, so closing from within one of the hub's own calls does not
    // delete it under itself.
    const auto closed = [guard] {
        if (guard)
            guard->deleteLater();
    };
    const bool shown = open ? open(hub, closed)
                            : platform::AppNavigator::instance().pushRoute(subtitleHubRoute(), {{QStringLiteral("hub"), QVariant::fromValue<QObject *>(hub)}}, closed);
    // A hub that was not shown is deleted here instead of waiting for closed, and the caller gets
    // null.
    if (!shown) {
        qCWarning(lcVideo) << "the subtitle hub could not be shown";
        hub->deleteLater();
        return nullptr;
    }
    return hub;
}

} // namespace corvane::video
