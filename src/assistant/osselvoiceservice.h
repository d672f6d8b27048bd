#pragma once

#include "assistant/osselcontext.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::assistant {

// The text-to-speech engine as the voice replies use it; the app's is Qt's, tests use a fake.
class OsselSpeechEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The product's rate scale: 0.5 is the normal speed.
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setPitch(double pitch) = 0;
    // False when the engine has no voice for the tag.
    virtual bool setLanguage(const QString &bcp47) = 0;
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;

signals:
    void started();
    // Completed, cancelled or failed.
    void ended();
};

// Speaks the assistant's replies to spoken requests, unless muted (kept across runs under
// "ossel_voice_muted_v1"), in the language of the screens; reports whether it is speaking. The
// engine is made by the first reply that is spoken, once per run.
class OsselVoiceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool speaking READ speaking NOTIFY changed)
public:
    using EngineFactory = std::function<OsselSpeechEngine *()>;

    static OsselVoiceService &instance();
    explicit OsselVoiceService(QObject *parent = nullptr);

    void setEngineFactory(EngineFactory factory) { m_factory = std::move(factory); }
    void applyPrefs(platform::PrefsStore &prefs);
    bool muted() const { return m_muted; }
    bool speaking() const { return m_speaking; }
    bool hasEngine() const { return m_engine; }

    // Completes when the text has been spoken, or at once when nothing is spoken. Never fails.
    QCoro::Task<> speak(QString text, OptionalContext context);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setMuted(bool muted);
    // The speaker button: stops speech that runs, then flips the mute.
    Q_INVOKABLE void toggleMute();

    static QString resolveLanguageTag(const i18n::AppLocale &locale);
    // Qt's engine (its rate 0.0 is the normal speed).
    static OsselSpeechEngine *createQtEngine();

signals:
    void changed();

private:
    void ensureReady();
    void setSpeaking(bool speaking);

    EngineFactory m_factory;
    QPointer<OsselSpeechEngine> m_engine;
    bool m_ready = false;
    bool m_muted = false;
    bool m_speaking = false;
    platform::PrefsStore *m_prefs = nullptr;
};

} // namespace corvane::assistant
