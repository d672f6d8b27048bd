#pragma once

#include "audio/audiomanager.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <memory>

namespace corvane::testsupport {

// How an operation started without waiting ended.
struct Outcome {
    bool done = false;
    bool stale = false;
    QString error;
};

inline std::shared_ptr<Outcome> watch(QCoro::Task<void> task)
{
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<void> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const audio::StaleAudioLoadException &) {
            outcome->stale = true;
        } catch (const std::exception &e) {
            outcome->error = QString::fromUtf8(e.what());
        }
        outcome->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// The audio engine over scripted players in virtual time, for the engine's own tests and those of
// the screens that drive it. Tags come from `tags` by path; a test adds to the engine's services
// by overriding customize().
class FakeAudioEngine {
protected:
    virtual ~FakeAudioEngine() = default;

    void startEngine(const QString &scratchName)
    {
        m_clock = std::make_unique<platform::FakeClock>();
        m_prefs = std::make_unique<platform::PrefsStore>();
        m_dir = makeScratchDir(scratchName);
        m_paths = std::make_unique<platform::Paths>(m_dir);
        m_script = std::make_shared<platform::FakeMediaPlayer::Script>();
        m_tags.clear();
        makeManager();
    }
    void stopEngine()
    {
        m_manager.reset();
        m_clock.reset();
    }
    virtual void customize(audio::AudioManager::Services &) {}
    // A new engine over the same preferences, folder and scripts.
    void makeManager()
    {
        m_manager.reset();
        m_made.clear();
        audio::AudioManager::Services services{.http = testsupport::quietHttp()};
        services.createPlayer = platform::FakeMediaPlayer::factory(m_script, &m_made);
        services.prefs = m_prefs.get();
        services.paths = m_paths.get();
        services.readTags = [this](const QString &path) -> QCoro::Task<audio::AudioMetadata> { co_return m_tags.value(path); };
        // The catalogue knows nothing unless a test says otherwise: nothing leaves the machine.
        services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
            co_return std::nullopt;
        };
        services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        customize(services);
        m_manager = std::make_unique<audio::AudioManager>(services);
    }
    // A file in the scratch folder (an empty one unless it should be missing).
    QString file(const QString &name, bool exists = true)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (exists) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
        }
        return path;
    }
    // Virtual time forward in small steps, so that each wait sees its due time.
    void run(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50)
            m_clock->advance(qMin<qint64>(50, ms - done));
        m_clock->advance(0);
    }
    // The engine's main player (the first one it made).
    platform::FakeMediaPlayer &main() const { return *m_made.at(0); }

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::Paths> m_paths;
    std::shared_ptr<platform::FakeMediaPlayer::Script> m_script;
    QList<QPointer<platform::FakeMediaPlayer>> m_made;
    QHash<QString, audio::AudioMetadata> m_tags;
    std::unique_ptr<audio::AudioManager> m_manager;
    QString m_dir;
};

} // namespace corvane::testsupport
