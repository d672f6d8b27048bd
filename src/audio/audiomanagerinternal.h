#pragma once

// Helpers shared by the source files of the audio engine (AudioManager and its owners) and the link
// resolver; not for other users.

#include "audio/audioerrors.h"
#include "audio/logging.h"
#include "platform/mediaplayer.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>

namespace corvane::audio::detail {

inline QString seconds(qint64 ms) { return QString::number(ms / 1000); }

inline QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

inline bool isStale(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const StaleAudioLoadException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Seeks the player to the expected start when it is more than 700 ms away; a failing seek leaves
// the position as it is.
inline QCoro::Task<void> forceStartPosition(platform::MediaPlayer &player, qint64 expectedMs)
{
    if (qAbs(player.positionMs() - expectedMs) > 700)
        co_await player.seek(expectedMs);
}

// Runs a step that is started without waiting; its failures are logged, never thrown.
template <typename Step>
void detach(Step step, const char *what)
{
    [](Step step, const char *what) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await step();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !isStale(failure))
            qCDebug(lcAudio).noquote() << what << "failed:" << describe(failure);
    }(std::move(step), what);
}

} // namespace corvane::audio::detail
