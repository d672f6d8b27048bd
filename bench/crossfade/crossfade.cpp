// Crossfade bench: repeated handoffs between two libmpv players (silent output) on a generated
// tone, printing how far the main player runs ahead of the second one at the volume swap, with the
// engine's alignment step and with a plain seek to the second player's position, measured in the
// same run. The swap is not heard when the lead lies from 8 to 75 ms.
#include "audio/audiomanager.h"
#include "platform/clockwait.h"
#include "platform/mpvmediaplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvane;

namespace {

// Rounds for each method: the main loop runs twice this many, even rounds aligned and odd rounds
// with a plain seek, so each list ends with 20 leads.
constexpr int kRounds = 20;

// Waits inside a nested event loop rather than a sleep, so timers and queued events of this thread
// still run meanwhile.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Blocks until the task ends, with events still running, and hands back its value. The callback
// writes to locals by reference, so the function must not return before it has run.
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto continuation = task.then([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    // A task that is already finished runs the callback inside then(), before the loop starts;
    // that quit() would be lost and exec() would never return, hence the check.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// A separate overload, since std::optional<void> cannot be formed; a flag takes the place of the
// value.
void run(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    auto continuation = task.then([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

// Polls every 10 ms for up to 5 s. The position must also be above 0: rounds that load at 0 ms
// count as started only once the playhead has moved.
bool waitPlaying(platform::MediaPlayer &player)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (player.playing() && player.processingState() == platform::ProcessingState::Ready && player.livePositionMs() > 0)
            return true;
        waitMs(10);
    }
    return false;
}

struct Figures {
    qint64 median = 0;
    qint64 worst = 0;
    int inWindow = 0;
};

// Distance from the window's middle, the figure the ratio compares.
double offCentre(qint64 lead) { return std::abs(double(lead) - 41.5); }

// The worst lead is the one farthest outside the window, else the one farthest from its middle.
Figures figures(std::vector<qint64> leads)
{
    // Milliseconds outside the window: 5 gives 3, 80 gives 5, and 8 to 75 inclusive give 0.
    const auto miss = [](qint64 lead) { return lead < 8 ? 8 - lead : lead > 75 ? lead - 75
                                                                               : 0; };
    std::sort(leads.begin(), leads.end());
    Figures f;
    // With 20 leads this is index 10, the upper of the two middle values.
    f.median = leads.at(leads.size() / 2);
    f.worst = leads.front();
    for (qint64 lead : leads) {
        // Among 5, 40 and 80 the worst is 80 (5 ms outside against 3). With 10, 40 and 70, all
        // inside, it is 10 (31.5 from the middle against 28.5).
        if (miss(lead) > miss(f.worst) || (miss(lead) == miss(f.worst) && offCentre(lead) > offCentre(f.worst)))
            f.worst = lead;
        f.inWindow += miss(lead) == 0 ? 1 : 0;
    }
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tone = dir.path() + QStringLiteral("/tone.m4a");
    // Any result but 0 ends the run, including the negative ones QProcess gives when ffmpeg cannot
    // start or crashes.
    if (QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                     QStringLiteral("sine=frequency=440:duration=120"), QStringLiteral("-c:a"),
                                                     QStringLiteral("aac"), tone})
        != 0) {
        std::fprintf(stderr, "ffmpeg could not make the tone\n");
        return 1;
    }
    const auto make = [](const platform::PlayerBuffering &buffering) {
        return std::make_unique<platform::MpvMediaPlayer>(platform::MpvMediaPlayer::Options{buffering, QStringLiteral("null")});
    };
    auto main = make(audio::AudioManager::mainPlayerBuffering());
    auto fade = make(audio::AudioManager::fadePlayerBuffering());
    QObject context;

    std::vector<qint64> aligned;
    std::vector<qint64> plain;
    // The methods alternate, so a drift in the machine's load touches both. Start points cycle
    // through 0 to 9 s: aligned rounds get the even seconds, plain ones the odd.
    for (int round = 0; round < kRounds * 2; ++round) {
        const bool align = round % 2 == 0;
        run(fade->load(platform::MediaSource::file(tone), 1000 * (round % 10)));
        fade->play();
        if (!waitPlaying(*fade)) {
            std::fprintf(stderr, "the second player did not start\n");
            return 1;
        }
        waitMs(300);
        // Taken before the main player loads; the second player keeps moving during that load, and
        // this gap is what both methods have to close.
        const qint64 at = fade->livePositionMs();
        run(main->load(platform::MediaSource::file(tone), at));
        main->play();
        waitPlaying(*main);
        qint64 lead = 0;
        if (align) {
            lead = run(audio::Crossfade::alignPlayers(*main, *fade, at, &context));
        } else {
            // The target is read before the seek begins, so whatever the second player plays
            // during the seek shows up as a lower lead, negative when the main player is behind.
            run(main->seek(fade->livePositionMs()));
            lead = main->livePositionMs() - fade->livePositionMs();
        }
        (align ? aligned : plain).push_back(lead);
        run(main->stop());
        run(fade->stop());
    }

    const Figures a = figures(aligned);
    const Figures p = figures(plain);
    // Both lists hold the same count, so the ratio of these sums equals the ratio of the means.
    double alignedOff = 0;
    double plainOff = 0;
    for (qint64 lead : aligned)
        alignedOff += offCentre(lead);
    for (qint64 lead : plain)
        plainOff += offCentre(lead);
    std::printf("handoffs: %d with alignment, %d with a plain seek; window 8-75 ms\n", kRounds, kRounds);
    std::printf("aligned lead:  median %lld ms, worst %lld ms, %d/%d in the window\n", (long long)a.median, (long long)a.worst,
                a.inWindow, kRounds);
    std::printf("plain seek:    median %lld ms, worst %lld ms, %d/%d in the window\n", (long long)p.median, (long long)p.worst,
                p.inWindow, kRounds);
    // Above 1 means alignment lands nearer the middle: sums of 600 plain and 200 aligned print
    // 3.00. A zero aligned sum prints 0.00 instead of dividing.
    std::printf("mean distance from the window's middle, plain / aligned: %.2f\n", alignedOff > 0 ? plainOff / alignedOff : 0.0);
    return 0;
}
