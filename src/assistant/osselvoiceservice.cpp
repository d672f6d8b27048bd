/*
 * Speaks text through an engine that is made on first need and reports back by signals. A speak
 * call passes the mute and empty-text checks, gets the engine, ends what was being said, chooses a
 * language and waits for the end signal or a time limit. The engine's signals drive the speaking
 * flag, and a real change of that flag or of the mute is announced to listeners.
 */
#include "assistant/osselvoiceservice.h"

#include "assistant/logging.h"
#include "platform/prefsstore.h"

#include <QCoroSignal>
#include <QHash>
#include <QLocale>
#include <QTextToSpeech>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

const QString kMutedKey = u"ossel_voice_muted_v1"_s;

// Qt's engine behind the engine interface.
class QtSpeechEngine : public OsselSpeechEngine {
public:
    QtSpeechEngine()
        : m_speech(new QTextToSpeech(this))
    {
        // Ready follows both finished and stopped speech, and Error counts as an end too, so a
        // failed utterance does not leave the speaking flag raised. Other states emit nothing.
        connect(m_speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking)
                emit started();
            else if (state == QTextToSpeech::Ready || state == QTextToSpeech::Error)
                emit ended();
        });
    }
    // The product's 0..1 scale with 0.5 normal is Qt's -1..1 with 0 normal.
    void setRate(double rate) override { m_speech->setRate(std::clamp(rate * 2 - 1, -1.0, 1.0)); }
    void setVolume(double volume) override { m_speech->setVolume(volume); }
    // The interface's normal pitch 1.0 becomes Qt's 0; a pitch of 2.5 would give 1.5 and is
    // clamped to 1.
    void setPitch(double pitch) override { m_speech->setPitch(std::clamp(pitch - 1.0, -1.0, 1.0)); }
    bool setLanguage(const QString &bcp47) override
    {
        const QLocale wanted(bcp47);
        const QList<QLocale> locales = m_speech->availableLocales();
        // Refused before the engine is touched, so its present locale stays in force while the
        // caller tries another tag.
        if (!locales.contains(wanted))
            return false;
        m_speech->setLocale(wanted);
        return true;
    }
    void say(const QString &text) override { m_speech->say(text); }
    void stop() override { m_speech->stop(); }

private:
    QTextToSpeech *m_speech;
};

} // namespace

OsselVoiceService &OsselVoiceService::instance()
{
    static OsselVoiceService service;
    return service;
}

OsselVoiceService::OsselVoiceService(QObject *parent)
    : QObject(parent)
    , m_factory(&OsselVoiceService::createQtEngine)
{
}

OsselSpeechEngine *OsselVoiceService::createQtEngine() { return new QtSpeechEngine; }

void OsselVoiceService::applyPrefs(platform::PrefsStore &prefs)
{
    // Kept for the later writes of setMuted, so the store has to live as long as the mute can be
    // changed.
    m_prefs = &prefs;
    m_muted = prefs.getBool(kMutedKey).value_or(false);
}

QString OsselVoiceService::resolveLanguageTag(const i18n::AppLocale &locale)
{
    const QString language = i18n::AppLocale::canonicalLanguage(locale.language()).toLower();
    const QString country = i18n::AppLocale::canonicalCountry(locale.country()).toUpper();
    if (!country.isEmpty())
        return language + u'-' + country;
    // Reached only without a country: "pt" gets a default region and becomes "pt-BR", while a
    // language that is not listed is returned bare.
    static const QHash<QString, QString> tags{
        {u"en"_s, u"en-US"_s},
        {u"es"_s, u"es-ES"_s},
        {u"fr"_s, u"fr-FR"_s},
        {u"de"_s, u"de-DE"_s},
        {u"it"_s, u"it-IT"_s},
        {u"pt"_s, u"pt-BR"_s},
        {u"ja"_s, u"ja-JP"_s},
        {u"ko"_s, u"ko-KR"_s},
        {u"zh"_s, u"zh-CN"_s},
        {u"ru"_s, u"ru-RU"_s},
        {u"ar"_s, u"ar-SA"_s},
        {u"hi"_s, u"hi-IN"_s},
        {u"tr"_s, u"tr-TR"_s},
        {u"nl"_s, u"nl-NL"_s},
        {u"pl"_s, u"pl-PL"_s},
        {u"sv"_s, u"sv-SE"_s},
        {u"da"_s, u"da-DK"_s},
        {u"fi"_s, u"fi-FI"_s},
        {u"no"_s, u"nb-NO"_s},
        {u"el"_s, u"el-GR"_s},
        {u"cs"_s, u"cs-CZ"_s},
        {u"hu"_s, u"hu-HU"_s},
        {u"th"_s, u"th-TH"_s},
        {u"he"_s, u"he-IL"_s},
        {u"id"_s, u"id-ID"_s},
        {u"ms"_s, u"ms-MY"_s},
        {u"vi"_s, u"vi-VN"_s},
        {u"uk"_s, u"uk-UA"_s},
    };
    return tags.value(language, language);
}

void OsselVoiceService::setSpeaking(bool speaking)
{
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    emit changed();
}

void OsselVoiceService::ensureReady()
{
    // The flag goes up before the factory runs and is not lowered again, so a factory that yields
    // no engine is not asked twice.
    if (std::exchange(m_ready, true))
        return;
    OsselSpeechEngine *engine = m_factory ? m_factory() : nullptr;
    if (!engine) {
        qCInfo(lcAssistant) << "no text-to-speech engine: replies are not spoken";
        return;
    }
    engine->setParent(this);
    engine->setRate(0.5);
    engine->setVolume(1.0);
    engine->setPitch(1.0);
    connect(engine, &OsselSpeechEngine::started, this, [this] { setSpeaking(true); });
    connect(engine, &OsselSpeechEngine::ended, this, [this] { setSpeaking(false); });
    m_engine = engine;
}

QCoro::Task<> OsselVoiceService::speak(QString text, OptionalContext context)
{
    if (m_muted || text.trimmed().isEmpty())
        co_return;
    ensureReady();
    QPointer<OsselSpeechEngine> engine = m_engine;
    if (!engine)
        co_return;
    engine->stop();
    const QString tag = resolveLanguageTag(context ? context->locale : i18n::AppLocale(u"en"_s));
    if (!engine->setLanguage(tag))
        engine->setLanguage(u"en-US"_s);
    engine->say(text);
    // Completes when the utterance has ended. An engine that never reports the end (no voice
    // service on the desktop) is given up on after a generous bound, so no reply hangs.
    const auto bound = std::chrono::milliseconds(30000 + 150 * text.size());
    // A text of 200 UTF-16 units gets 30000 + 150 * 200 = 60000 ms before the wait gives up.
    co_await qCoro(engine.data(), &OsselSpeechEngine::ended, bound);
}

void OsselVoiceService::stop()
{
    if (m_engine)
        m_engine->stop();
}

void OsselVoiceService::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit changed();
    (m_prefs ? *m_prefs : platform::PrefsStore::instance()).setBool(kMutedKey, muted);
}

void OsselVoiceService::toggleMute()
{
    // The mute alone is read only when a reply begins, so speech already running has to be stopped
    // here.
    if (m_speaking)
        stop();
    setMuted(!m_muted);
}

} // namespace corvane::assistant
