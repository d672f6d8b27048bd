/*
 * Runs the assistant's conversation: a question is appended, answered by the first source that
 * can, and the reply is appended and, for voice requests, spoken. The order is the knowledge base,
 * the router's refusal, then the dispatcher, with a placeholder for free requests that get no
 * result. Results that need consent wait in the message until resolveConfirmation takes them.
 * Questions and confirmed actions share m_inFlight, from which m_busy follows. The interface
 * redraws from changed, so state is updated before that signal goes out.
 */
#include "assistant/osselassistantservice.h"

#include "assistant/logging.h"
#include "assistant/osselintentrouter.h"
#include "assistant/osselknowledgebase.h"
#include "platform/clockdelay.h"
#include "platform/prefsstore.h"

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// Read by applyPrefs and written by setEnabled. Under another key a stored choice would not be
// found, and the assistant would start switched off.
const QString kEnabledKey = u"ossel_enabled_v1"_s;

// Most prefixes end in a space; "back", "forward" and the Japanese, Korean and Chinese ones do not.
const QStringList &actionPrefixes()
{
    // Entries must be lower case, because isActionCommand lowers the text before comparing. Their
    // order does not matter: the first match settles it.
    static const QStringList prefixes{
        u"open "_s,
        u"show "_s,
        u"show me "_s,
        u"go to "_s,
        u"go "_s,
        u"take me to "_s,
        u"launch "_s,
        u"start "_s,
        u"play "_s,
        u"search "_s,
        u"find "_s,
        u"google "_s,
        u"look up "_s,
        u"switch "_s,
        u"turn on "_s,
        u"turn off "_s,
        u"enable "_s,
        u"disable "_s,
        u"toggle "_s,
        u"change "_s,
        u"set "_s,
        u"clear "_s,
        u"navigate "_s,
        u"visit "_s,
        u"load "_s,
        u"translate "_s,
        u"summarise "_s,
        u"summarize "_s,
        u"scroll "_s,
        u"jump "_s,
        u"read "_s,
        u"stop "_s,
        u"mute "_s,
        u"unmute "_s,
        u"pause "_s,
        u"resume "_s,
        u"refresh "_s,
        u"reload "_s,
        u"back"_s,
        u"forward"_s,
        u"check "_s,
        u"fact-check "_s,
        u"abrir "_s,
        u"mostrar "_s,
        u"ir a "_s,
        u"buscar "_s,
        u"cambiar "_s,
        u"reproducir "_s,
        u"activar "_s,
        u"desactivar "_s,
        u"ouvrir "_s,
        u"montrer "_s,
        u"aller à "_s,
        u"aller a "_s,
        u"rechercher "_s,
        u"changer "_s,
        u"lire "_s,
        u"arrêter "_s,
        u"arreter "_s,
        u"öffne "_s,
        u"offne "_s,
        u"zeige "_s,
        u"gehe "_s,
        u"suche "_s,
        u"wechsel "_s,
        u"открой "_s,
        u"покажи "_s,
        u"найди "_s,
        u"переключи "_s,
        u"افتح "_s,
        u"اعرض "_s,
        u"اذهب "_s,
        u"ابحث "_s,
        u"بدّل "_s,
        u"بدل "_s,
        u"開いて"_s,
        u"開く"_s,
        u"見せて"_s,
        u"探して"_s,
        u"열어"_s,
        u"보여"_s,
        u"검색"_s,
        u"바꿔"_s,
        u"打开"_s,
        u"显示"_s,
        u"搜索"_s,
        u"切换"_s,
        u"ir para "_s,
        u"pesquisar "_s,
        u"mudar "_s,
    };
    return prefixes;
}

} // namespace

OsselAssistantService::OsselAssistantService(QObject *parent)
    : QObject(parent)
{
}

OsselAssistantService &OsselAssistantService::instance()
{
    static OsselAssistantService service;
    return service;
}

void OsselAssistantService::applyPrefs(platform::PrefsStore &prefs)
{
    // Keeps only the address, so the store must outlive its use by setEnabled, which falls back to
    // the shared store when none was given.
    m_prefs = &prefs;
    m_enabled = prefs.getBool(kEnabledKey).value_or(false);
}

void OsselAssistantService::setDispatcher(std::unique_ptr<OsselIntentDispatcher> dispatcher)
{
    // A dispatcher passed in later is destroyed on return, since this method already owns it.
    if (m_dispatcher)
        return; // set once at start-up, never changed
    m_dispatcher = std::move(dispatcher);
}

QVariantList OsselAssistantService::conversation() const
{
    // One row per message in the same order, so a row's index is the index resolveConfirmation
    // expects.
    QVariantList out;
    for (const OsselMessage &m : m_messages) {
        // A result still waiting for consent is shown as a question, not an outcome, so hasResult
        // stays false for it.
        const bool asks = m.result && m.result->awaitsConfirmation();
        QVariantMap row{{u"speaker"_s, m.speaker == OsselSpeaker::user ? u"user"_s : u"ossel"_s},
                        {u"text"_s, m.text},
                        {u"hasResult"_s, m.result.has_value() && !asks},
                        {u"success"_s, m.result ? m.result->success : false},
                        {u"awaitsConfirmation"_s, asks}};
        if (asks) {
            row.insert(u"acceptText"_s, m.result->confirmation->acceptLabel);
            row.insert(u"cancelText"_s, osselWords(currentContext(), u"cancel"_s));
        }
        out.append(row);
    }
    return out;
}

bool OsselAssistantService::isActionCommand(const QString &text)
{
    const QString lower = text.toLower().trimmed();
    if (lower.isEmpty())
        return false;
    // The added space makes a prefix match only at the start of a word: "please open settings"
    // contains " open " and matches, "reopen settings" does not. As the text is trimmed, "open"
    // alone fails its prefix, while "back" alone passes. A match only makes answer skip the
    // knowledge base; the router still decides what the text means.
    for (const QString &prefix : actionPrefixes())
        if (lower.startsWith(prefix) || lower.contains(u' ' + prefix))
            return true;
    return false;
}

void OsselAssistantService::append(OsselMessage message)
{
    m_messages.append(std::move(message));
    emit changed();
}

// Text and context are taken by value so they stay valid while the voice runs. Without a voice
// callback this finishes at once.
QCoro::Task<> OsselAssistantService::speakIf(bool viaVoice, QString text, OptionalContext context)
{
    if (viaVoice && m_speak)
        co_await m_speak(text, context);
}

QCoro::Task<> OsselAssistantService::ask(QString text, OptionalContext context, bool viaVoice)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Appended before any waiting, so the question shows ahead of its reply.
    append({OsselSpeaker::user, trimmed, std::nullopt});
    ++m_inFlight;
    if (!m_busy) {
        m_busy = true;
        emit changed();
    }
    // Questions can overlap, so busy ends with the last one: with two in flight, the first to
    // finish brings the count to 1 and changes nothing, the second brings it to 0 and signals.
    const auto settle = [this] {
        if (m_inFlight > 0)
            --m_inFlight;
        const bool busy = m_inFlight > 0;
        if (busy != m_busy) {
            m_busy = busy;
            emit changed();
        }
    };
    // A flag carries the failure out of the handler, because co_await is not allowed inside a
    // catch block and the failure message may have to be spoken.
    bool failed = false;
    try {
        co_await answer(trimmed, context, viaVoice);
    } catch (const std::exception &e) {
        qCWarning(lcAssistant) << "answering failed:" << e.what();
        failed = true;
    }
    if (failed) {
        const QString message = osselText(context ? context : OptionalContext(OsselContext{}), u"ossel_intent_failed"_s);
        append({OsselSpeaker::ossel, message, std::nullopt});
        try {
            co_await speakIf(viaVoice, message, context);
        } catch (const std::exception &) {
            // The voice's own failure changes nothing for the conversation.
        }
    }
    settle();
}

QCoro::Task<QString> OsselAssistantService::respondToFreeform(OptionalContext context)
{
    platform::ClockDelay pause(320, this);
    co_await pause;
    co_return osselText(context, u"ossel_freeform_placeholder"_s);
}

QCoro::Task<> OsselAssistantService::answer(QString text, OptionalContext context, bool viaVoice)
{
    // Text that looks like a command skips the knowledge base, so a stored answer cannot take the
    // place of the action asked for.
    if (!isActionCommand(text)) {
        if (auto known = OsselKnowledgeBase::lookup(text, context)) {
            append({OsselSpeaker::ossel, *known, std::nullopt});
            co_await speakIf(viaVoice, *known, context);
            co_return;
        }
    }
    // Checked before parsing, so a declined request never reaches the dispatcher.
    if (OsselIntentRouter::declines(text)) {
        const QString reply = osselWords(context, u"ossel_declined"_s);
        append({OsselSpeaker::ossel, reply, std::nullopt});
        co_await speakIf(viaVoice, reply, context);
        co_return;
    }
    const std::optional<ParsedIntent> parsed = OsselIntentRouter::parse(text);
    // Text the router cannot parse takes the same path as an explicit free request. An exception
    // here is logged and leads to the placeholder, unlike a failed action below, which is answered
    // with the failure text.
    if (!parsed || parsed->intent == OsselIntent::freeform) {
        if (m_dispatcher) {
            std::optional<OsselIntentResult> result;
            IntentParams params;
            params.insert(u"prompt"_s, text);
            try {
                result = co_await m_dispatcher->dispatch(OsselIntent::freeform, params);
            } catch (const std::exception &e) {
                qCWarning(lcAssistant) << "a free request could not be answered:" << e.what();
            }
            // Tests whether a result came back, not whether it succeeded: an unsuccessful one is
            // still shown with its own message.
            if (result) {
                append({OsselSpeaker::ossel, result->message, result});
                co_await speakIf(viaVoice, result->message, context);
                co_return;
            }
        }
        const QString placeholder = co_await respondToFreeform(context);
        append({OsselSpeaker::ossel, placeholder, std::nullopt});
        co_await speakIf(viaVoice, placeholder, context);
        co_return;
    }
    OsselIntentResult result;
    if (!m_dispatcher) {
        result = {false, osselText(context, u"ossel_intent_no_dispatcher"_s)};
    } else {
        bool threw = false;
        try {
            result = co_await m_dispatcher->dispatch(parsed->intent, parsed->params);
        } catch (const std::exception &e) {
            qCWarning(lcAssistant) << "carrying out" << osselIntentName(parsed->intent) << "failed:" << e.what();
            threw = true;
        }
        if (threw)
            result = {false, osselText(context, u"ossel_intent_failed"_s)};
    }
    // The whole result is stored with the message, since conversation reads success and any
    // pending confirmation from it.
    append({OsselSpeaker::ossel, result.message, result});
    co_await speakIf(viaVoice, result.message, context);
}

QCoro::Task<> OsselAssistantService::resolveConfirmation(int index, bool accept)
{
    if (index < 0 || index >= m_messages.size())
        co_return;
    // A reference into the list, which an append may move; it is not used again once its result
    // has been reset.
    OsselMessage &message = m_messages[index];
    if (!message.result || !message.result->awaitsConfirmation())
        co_return;
    // Taken off the message first: a second press, or a press while it runs, finds nothing.
    const std::shared_ptr<const OsselConfirmation> confirmation = std::exchange(message.result->confirmation, nullptr);
    // The question stays in the conversation as plain text, without buttons or an outcome.
    message.result.reset();
    emit changed();
    const OptionalContext context = currentContext();
    // A confirmation with nothing to run is answered as cancelled, even when it was accepted.
    if (!accept || !confirmation->run) {
        append({OsselSpeaker::ossel, osselWords(context, u"ossel_confirm_cancelled"_s),
                std::nullopt});
        co_return;
    }
    ++m_inFlight;
    if (!m_busy) {
        m_busy = true;
        emit changed();
    }
    OsselIntentResult result;
    bool threw = false;
    try {
        // The local shared pointer keeps the confirmation alive while its action runs, as the
        // message no longer holds it.
        result = co_await confirmation->run();
    } catch (const std::exception &e) {
        qCWarning(lcAssistant) << "a confirmed action failed:" << e.what();
        threw = true;
    }
    if (threw)
        result = {false, osselText(context ? context : OptionalContext(OsselContext{}), u"ossel_intent_failed"_s), nullptr};
    // What ran was confirmed: it never asks again.
    result.confirmation = nullptr;
    append({OsselSpeaker::ossel, result.message, result});
    if (m_inFlight > 0)
        --m_inFlight;
    // Compares the flag with the count, so changed goes out only when busy really flips; another
    // question still in flight keeps it set.
    if (m_busy != (m_inFlight > 0)) {
        m_busy = m_inFlight > 0;
        emit changed();
    }
}

void OsselAssistantService::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Switching off also drops the conversation and ends listening, so switching on again starts
    // with an empty list.
    if (!enabled) {
        m_messages.clear();
        m_listening = false;
        m_busy = false;
    }
    emit changed();
    (m_prefs ? *m_prefs : platform::PrefsStore::instance()).setBool(kEnabledKey, enabled);
}

void OsselAssistantService::clearConversation()
{
    // An already empty conversation sends no signal, which spares listeners a pointless refresh.
    if (m_messages.isEmpty())
        return;
    m_messages.clear();
    emit changed();
}

void OsselAssistantService::setListening(bool listening)
{
    if (listening == m_listening)
        return;
    m_listening = listening;
    emit changed();
}

} // namespace corvane::assistant
