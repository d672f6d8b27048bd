/*
 * Holds the open state and the language that the three tabs share, and passes a finished choice on
 * to the player's callbacks. After start fills the query fields and sets off the nearby scan, a
 * tab ends in handOverFile or handOverCues, which wait for the callback and then close the hub.
 * Closing is one way: m_open turns false and nothing here turns it back, so a later hand-over or
 * clear does nothing.
 */
#include "video/subtitlehubpagestate.h"

#include "storage/filenaming.h"
#include "video/mediatext.h"

#include <QPointer>
#include <QVariantMap>

namespace corvane::video {

namespace {

struct LanguageRow {
    const char *code;
    const char *name;
};
// The language list keeps this order, and the header's defaults repeat the "en" row, so a change
// to that row has to be made there too.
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
    // Runs before the tab members are destroyed. It ends the caption searches as close does, but
    // emits no signal from an object that is going away.
    m_open = false;
    m_searchCancel.cancel();
}

void SubtitleHubPageState::start()
{
    if (m_started)
        return;
    // Set before the fields are filled, so a second start can't overwrite a query edited since the
    // first.
    m_started = true;
    m_search.setQueryText(m_initialQuery);
    m_captions.setInputText(m_initialQuery);
    m_localFile.scanNearby().then([] {});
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
            // Code and name change together before the one signal, so languageLine doesn't show a
            // mixed pair; a code outside the table changes neither.
            m_languageCode = code;
            m_languageName = QString::fromLatin1(row.name);
            emit languageChanged();
            return;
        }
    }
}

void SubtitleHubPageState::close()
{
    if (!m_open)
        return;
    // Cleared before the signal, so a slot that calls close again returns at once.
    m_open = false;
    m_searchCancel.cancel();
    emit closeRequested();
}

QCoro::Task<> SubtitleHubPageState::handOverFile(QString file)
{
    if (!m_open)
        co_return;
    // The player's load can outlast this object, so after the wait the guarded pointer is asked
    // first, not a member.
    QPointer<SubtitleHubPageState> self(this);
    if (m_callbacks.onFile) {
        auto loading = m_callbacks.onFile(file);
        co_await std::move(loading);
    }
    if (self)
        self->close();
}

QCoro::Task<> SubtitleHubPageState::handOverCues(CueList cues, QString label)
{
    if (!m_open)
        co_return;
    QPointer<SubtitleHubPageState> self(this);
    if (m_callbacks.onCues) {
        auto attaching = m_callbacks.onCues(std::move(cues), std::move(label));
        co_await std::move(attaching);
    }
    if (self)
        self->close();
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
