/*
 * Searches for captions and hands the chosen one to the hub as cues. find() and apply() start
 * coroutines that nobody waits for, so the view learns of progress through the signals. The
 * candidate list is shared state: a search clears and refills it, and apply() picks from it by
 * index.
 */
#include "video/subtitlehubcaptions.h"

#include "i18n/catalogregistry.h"
#include "video/mediatext.h"
#include "video/subtitlehubpagestate.h"
#include "video/subtitlestyle.h"

#include <QPointer>
#include <QVariantMap>

namespace corvane::video {

SubtitleHubCaptions::SubtitleHubCaptions(SubtitleHubPageState &hub)
    : QObject(&hub)
    , m_hub(hub)
{
}

void SubtitleHubCaptions::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit inputTextChanged();
}

QVariantList SubtitleHubCaptions::candidatesValue() const
{
    // Rows keep the order of m_candidates, so a row's index is what apply() expects. The cues
    // themselves stay here and only their number goes to QML.
    QVariantList out;
    for (const YouTubeCaptionMatch &match : m_candidates)
        out.append(QVariantMap{{QStringLiteral("title"), match.title},
                               {QStringLiteral("cueCount"), int(match.cues.size())},
                               {QStringLiteral("lyrics"), match.kind == CaptionSourceKind::Lyrics}});
    return out;
}

void SubtitleHubCaptions::find()
{
    runFind().then([] {});
}

QCoro::Task<> SubtitleHubCaptions::runFind()
{
    const QString query = m_hub.search()->queryText().trimmed();
    QString input = m_inputText.trimmed();
    // With a blank input and the query "Dune", the service gets "Dune" for both.
    if (input.isEmpty())
        input = query;
    if (input.isEmpty()) {
        // The status has no signal of its own, so candidatesChanged announces it; candidates from
        // an earlier search stay.
        m_status = mediaText("subtitle_yt_input_required");
        emit candidatesChanged();
        co_return;
    }
    m_busy = true;
    emit busyChanged();
    m_status = mediaText("subtitle_yt_searching");
    // Emptying the list before the search starts leaves apply() nothing outdated to pick while it
    // runs.
    m_candidates.clear();
    emit candidatesChanged();
    QPointer<SubtitleHubCaptions> self(this);
    const SubtitleHubCallbacks &callbacks = m_hub.callbacks();
    auto searching = YouTubeSubtitleService::searchCaptionCandidates(*callbacks.http, callbacks.captionSite, query, input, m_hub.languageCode(),
                                                                     callbacks.style->style().lyricsFallbackEnabled,
                                                                     m_hub.searchCancel());
    QList<YouTubeCaptionMatch> found = co_await std::move(searching);
    // The order matters: self is null once this object was deleted during the await, and m_hub may
    // be touched only after that test. Results for a closed hub are dropped.
    if (!self || !self->m_hub.isOpen())
        co_return;
    self->m_busy = false;
    emit self->busyChanged();
    self->m_candidates = std::move(found);
    if (self->m_candidates.isEmpty())
        self->m_status = i18n::catalogText(QStringLiteral("media_player"), QStringLiteral("subtitle_yt_no_captions"), {{QStringLiteral("q"), input}, {QStringLiteral("lang"), self->m_hub.languageName()}});
    else
        self->m_status = i18n::catalogText(QStringLiteral("media_player"), QStringLiteral("subtitle_yt_pick_one"), {{QStringLiteral("n"), QString::number(self->m_candidates.size())}});
    emit self->candidatesChanged();
}

void SubtitleHubCaptions::apply(int index)
{
    if (index < 0 || index >= m_candidates.size())
        return;
    // The match is passed by value, so a new search that clears m_candidates during the handover
    // does not take the cues away.
    runApply(m_candidates[index]).then([] {});
}

QCoro::Task<> SubtitleHubCaptions::runApply(YouTubeCaptionMatch match)
{
    if (!m_hub.isOpen())
        co_return;
    const QString label = match.kind == CaptionSourceKind::Lyrics
                              ? mediaText("subtitle_source_lyrics") + QStringLiteral(": ") + match.title
                              : QStringLiteral("YouTube: ") + match.title;
    auto handing = m_hub.handOverCues(match.cues, label);
    co_await std::move(handing);
}

} // namespace corvane::video
