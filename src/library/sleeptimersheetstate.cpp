/*
 * Builds the row list of the sleep-timer sheet and turns a picked row index into a call on the
 * timer service. Both ways of construction meet in follow, which has to run before refresh,
 * active, remainingText or choose, because these dereference m_timer without a check. Later timer
 * changes reach the view as timerChanged alone; the marks in m_rows stay as they were until
 * refresh runs again. The row order made in refresh is the one choose decodes, so the two must
 * change together.
 */
#include "library/sleeptimersheetstate.h"

#include "audio/audiomanager.h"
#include "audio/sleeptimerservice.h"
#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "library/libraryviews.h"
#include "library/logging.h"

#include <QVariantMap>

namespace corvane::library {

namespace {

QVariantMap row(const QString &label, int icon, bool selected)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}, {QStringLiteral("selected"), selected}};
}

} // namespace

SleepTimerSheetState::SleepTimerSheetState(QObject *parent)
    : QObject(parent)
{
}

SleepTimerSheetState::SleepTimerSheetState(audio::SleepTimerService &timer, QObject *parent)
    : QObject(parent)
{
    follow(timer);
}

void SleepTimerSheetState::classBegin() { follow(storesOf(*this).sleepTimer); }

void SleepTimerSheetState::follow(audio::SleepTimerService &timer)
{
    // refresh reads m_timer, so it is set first.
    m_timer = &timer;
    refresh();
    connect(&timer, &audio::SleepTimerService::activeChanged, this, &SleepTimerSheetState::timerChanged);
    connect(&timer, &audio::SleepTimerService::remainingChanged, this, &SleepTimerSheetState::timerChanged);
}

void SleepTimerSheetState::refresh()
{
    const audio::SleepTimerService &timer = *m_timer;
    m_rows.clear();
    const auto text = [](const char *key) { return i18n::AudioPlayerChromeStrings::get(QString::fromLatin1(key)); };
    m_rows.append(row(text("sleep_timer_off"), 0xe51b /* timer_off */, !timer.isActive()));
    // A running countdown marks none of them.
    for (int minutes : kPresetMinutes)
        m_rows.append(row(i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("sleep_timer_min"), {{QStringLiteral("n"), QString::number(minutes)}}), 0xe192 /* schedule */,
                          false));
    m_rows.append(row(text("sleep_timer_end_of_track"), 0xe405 /* music_note */, timer.endOfTrack()));
    emit rowsChanged();
}

bool SleepTimerSheetState::active() const { return m_timer->isActive(); }

QString SleepTimerSheetState::remainingText() const
{
    const std::optional<qint64> left = m_timer->remaining();
    if (!left)
        return {};
    // Rounds up to whole seconds, so the text reaches 0:00 only when nothing is left: 1 ms gives
    // 0:01 and 61500 ms gives 1:02. An overdue timer counts as zero.
    const qint64 seconds = (std::max<qint64>(0, *left) + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void SleepTimerSheetState::choose(int row)
{
    audio::SleepTimerService &timer = *m_timer;
    if (row == 0) {
        timer.cancel();
    } else if (row >= 1 && row <= int(std::size(kPresetMinutes))) {
        // Row 1 takes preset 0, so 5 minutes start as 300000 ms; an index outside 0 to 6 does
        // nothing.
        timer.start(qint64(kPresetMinutes[row - 1]) * 60 * 1000);
    } else if (row == int(std::size(kPresetMinutes)) + 1) {
        // The end-of-track watch needs the engine.
        if (audio::AudioManager::exists())
            timer.startEndOfTrack();
        else
            qCWarning(lcLibrary) << "no audio engine for the end-of-track timer";
    }
}

} // namespace corvane::library
