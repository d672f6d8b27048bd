/*
 * Turns the typed query into a list of results and a chosen result into a file for the player.
 * Both runs are coroutines that their callers don't wait for, so once the service answers they
 * check that this object still exists and the hub is still open before they touch a member. A
 * finished download ends in the hub's handOverFile, which closes the hub; a failed one shows a
 * message and leaves it open for another try.
 */
#include "video/subtitlehubsearch.h"

#include "platform/messagebarhost.h"
#include "video/mediatext.h"
#include "video/subtitlehubpagestate.h"

#include <QPointer>
#include <QVariantMap>

namespace corvane::video {

// The hub holds this object by value and is its QObject parent too. Members are destroyed before
// the hub's QObject base, and a destroyed child leaves its parent's list, so it isn't deleted a
// second time.
SubtitleHubSearch::SubtitleHubSearch(SubtitleHubPageState &hub)
    : QObject(&hub)
    , m_hub(hub)
{
}

void SubtitleHubSearch::setQueryText(const QString &text)
{
    if (text == m_queryText)
        return;
    m_queryText = text;
    emit queryTextChanged();
}

QVariantList SubtitleHubSearch::resultsValue() const
{
    QVariantList out;
    for (const SubtitleResult &result : m_results)
        out.append(QVariantMap{{QStringLiteral("title"), result.title},
                               {QStringLiteral("language"), result.language.toUpper()},
                               {QStringLiteral("downloadCount"), result.downloadCount}});
    return out;
}

void SubtitleHubSearch::search()
{
    runSearch().then([] {});
}

QCoro::Task<> SubtitleHubSearch::runSearch()
{
    const QString query = m_queryText.trimmed();
    if (query.isEmpty())
        co_return;
    // A count, not a flag: with two searches under way it goes from 2 to 1 at the first answer,
    // and searching stays true.
    ++m_searching;
    m_searched = false;
    emit busyChanged();
    m_results.clear();
    emit resultsChanged();
    QPointer<SubtitleHubSearch> self(this);
    const SubtitleHubCallbacks &callbacks = m_hub.callbacks();
    auto searching = SubtitleService::search(*callbacks.http, query, m_hub.languageCode(), *callbacks.secrets);
    QList<SubtitleResult> found = co_await std::move(searching);
    if (!self || !self->m_hub.isOpen())
        co_return;
    --self->m_searching;
    self->m_searched = true;
    emit self->busyChanged();
    self->m_results = std::move(found);
    emit self->resultsChanged();
}

void SubtitleHubSearch::download(int index)
{
    if (m_downloading || index < 0 || index >= m_results.size())
        return;
    // The result goes in by value, so a new search that empties m_results can't take it away
    // during the download.
    runDownload(m_results[index]).then([] {});
}

QCoro::Task<> SubtitleHubSearch::runDownload(SubtitleResult result)
{
    m_downloading = true;
    emit busyChanged();
    QPointer<SubtitleHubSearch> self(this);
    const SubtitleHubCallbacks &callbacks = m_hub.callbacks();
    auto downloading = SubtitleService::downloadSrt(*callbacks.http, result.fileId, result.title, *callbacks.secrets);
    const std::optional<QString> file = co_await std::move(downloading);
    if (!self || !self->m_hub.isOpen())
        co_return;
    self->m_downloading = false;
    emit self->busyChanged();
    if (!file) {
        const QString why = SubtitleService::lastError();
        platform::MessageBarHost::instance().show(why.isEmpty() ? mediaText("subtitle_dl_failed") : why, 4000);
        co_return;
    }
    auto handing = self->m_hub.handOverFile(*file);
    co_await std::move(handing);
}

} // namespace corvane::video
