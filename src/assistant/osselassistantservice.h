#pragma once

#include "assistant/osselcontext.h"
#include "assistant/osselintentdispatcher.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::assistant {

enum class OsselSpeaker { user,
                          ossel };

// One entry of the conversation; a reply of the dispatcher carries its result.
struct OsselMessage {
    OsselSpeaker speaker = OsselSpeaker::user;
    QString text;
    std::optional<OsselIntentResult> result;
};

// The spine of the assistant: holds the conversation the chat sheet shows, decides for each
// request whether the knowledge base, an intent carried out by the dispatcher or a free answer
// replies, appends the reply and has it spoken when the request was spoken. Owns the assistant's
// on/off switch (which shows the floating launcher) and the listening and busy states.
class OsselAssistantService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The conversation for views: maps of speaker ("user"/"ossel"), text, and when there is a
    // result hasResult and success; a reply that waits for the user's word has awaitsConfirmation
    // with acceptText and cancelText instead.
    Q_PROPERTY(QVariantList conversation READ conversation NOTIFY changed)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
public:
    static OsselAssistantService &instance();

    // The voice replies: speaks a reply of a spoken request; never fails.
    using Speaker = std::function<QCoro::Task<>(QString text, OptionalContext context)>;
    void setSpeaker(Speaker speaker) { m_speak = std::move(speaker); }
    // The screens' language, read when a request is answered (none before the screens exist).
    void setContextSource(std::function<OptionalContext()> source) { m_context = std::move(source); }
    OptionalContext currentContext() const { return m_context ? m_context() : OsselContext{}; }

    // Reads "ossel_enabled_v1" (absent: off) without telling listeners.
    void applyPrefs(platform::PrefsStore &prefs);
    // Set once at start-up; the service owns it for the life of the process.
    void setDispatcher(std::unique_ptr<OsselIntentDispatcher> dispatcher);
    OsselIntentDispatcher *dispatcher() const { return m_dispatcher.get(); }

    bool enabled() const { return m_enabled; }
    bool listening() const { return m_listening; }
    bool busy() const { return m_busy; }
    // A copy: later changes of the conversation do not show in it.
    const QList<OsselMessage> messages() const { return m_messages; }
    QVariantList conversation() const;
    int messageCount() const { return int(m_messages.size()); }

    // Completes when the reply has been appended (and spoken when asked by voice).
    QCoro::Task<> ask(QString text, OptionalContext context, bool viaVoice = false);
    QCoro::Task<QString> respondToFreeform(OptionalContext context);
    void setEnabled(bool enabled);
    Q_INVOKABLE void clearConversation();
    // The answer to the question of the message at index: accepting runs its action once and
    // appends the outcome, cancelling runs nothing. A message that asks nothing (any more) is left
    // alone. Completes when the reply has been appended.
    QCoro::Task<> resolveConfirmation(int index, bool accept);
    Q_INVOKABLE void setListening(bool listening);
    // Asks the floating launcher to open the chat sheet (the assistant's key command).
    void requestChatSheet() { emit chatSheetRequested(); }

    // Whether a request starts with (or has after a space) one of the action prefixes.
    static bool isActionCommand(const QString &text);

    // A fresh service for tests (the process-wide one is instance()).
    explicit OsselAssistantService(QObject *parent = nullptr);

signals:
    void changed();
    void chatSheetRequested();

private:
    QCoro::Task<> answer(QString text, OptionalContext context, bool viaVoice);
    void append(OsselMessage message);
    QCoro::Task<> speakIf(bool viaVoice, QString text, OptionalContext context);

    bool m_enabled = false;
    bool m_listening = false;
    bool m_busy = false;
    int m_inFlight = 0;
    QList<OsselMessage> m_messages;
    std::unique_ptr<OsselIntentDispatcher> m_dispatcher;
    platform::PrefsStore *m_prefs = nullptr;
    Speaker m_speak;
    std::function<OptionalContext()> m_context;
};

} // namespace corvane::assistant
