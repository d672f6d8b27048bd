#include "assistant/osselchatsheetstate.h"

#include "assistant/osselassistantservice.h"
#include "assistant/osselvoiceinput.h"
#include "assistant/osselvoiceservice.h"

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

OsselChatSheetState::OsselChatSheetState(QObject *parent)
    : QObject(parent)
{
    setService(&OsselAssistantService::instance());
    connect(&OsselVoiceService::instance(), &OsselVoiceService::changed, this, &OsselChatSheetState::voiceChanged);
}

bool OsselChatSheetState::muted() const { return OsselVoiceService::instance().muted(); }
bool OsselChatSheetState::speaking() const { return OsselVoiceService::instance().speaking(); }
void OsselChatSheetState::toggleMute() { OsselVoiceService::instance().toggleMute(); }

void OsselChatSheetState::setService(OsselAssistantService *service)
{
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &OsselAssistantService::changed, this, [this] {
            emit serviceChanged();
            emit scrollToEndRequested();
        });
    emit serviceChanged();
}

void OsselChatSheetState::setInput(const QString &text)
{
    if (text == m_input)
        return;
    m_input = text;
    emit inputChanged();
}

void OsselChatSheetState::setKeyboardInset(double inset)
{
    if (inset == m_keyboardInset)
        return;
    ensureSheetMatchesKeyboard(inset);
}

void OsselChatSheetState::ensureSheetMatchesKeyboard(double inset)
{
    m_keyboardInset = inset;
    m_targetSize = inset > 16 ? kOpenSize : kClosedSize;
    // Within 0.01 of the target: no new movement. The view animates the change over 220 ms.
    if (std::abs(m_sheetSize - m_targetSize) >= 0.01)
        m_sheetSize = m_targetSize;
    emit sizeChanged();
}

void OsselChatSheetState::setSheetSize(double size)
{
    const double bounded = std::clamp(size, kMinSize, kOpenSize);
    if (bounded == m_sheetSize)
        return;
    m_sheetSize = bounded;
    emit sizeChanged();
}

double OsselChatSheetState::dragSuggestions(double dy, double windowHeight, double contentY, double maxContentY)
{
    if (windowHeight <= 0)
        return contentY;
    const double maxScroll = std::max(0.0, maxContentY);
    double scroll = std::clamp(contentY, 0.0, maxScroll);
    if (dy < 0) {
        // Upwards: the sheet takes what it can, the rest scrolls the list.
        const double grow = std::min(-dy, (kOpenSize - m_sheetSize) * windowHeight);
        setSheetSize(m_sheetSize + grow / windowHeight);
        scroll = std::min(maxScroll, scroll + (-dy - std::max(0.0, grow)));
    } else if (dy > 0) {
        const double back = std::min(dy, scroll);
        scroll -= back;
        setSheetSize(m_sheetSize - (dy - back) / windowHeight);
    }
    return scroll;
}

QVariantList OsselChatSheetState::conversation() const { return m_service ? m_service->conversation() : QVariantList(); }
bool OsselChatSheetState::hasMessages() const { return m_service && m_service->messageCount() > 0; }
bool OsselChatSheetState::busy() const { return m_service && m_service->busy(); }
bool OsselChatSheetState::listening() const { return m_service && m_service->listening(); }

QString OsselChatSheetState::statusKey() const
{
    if (listening())
        return u"ossel_status_listening"_s;
    if (busy())
        return u"ossel_status_thinking"_s;
    return u"ossel_status_ready"_s;
}

QStringList OsselChatSheetState::suggestionKeys() const
{
    return {u"ossel_suggest_open_downloads"_s, u"ossel_suggest_dark_mode"_s, u"ossel_suggest_safety_center"_s,
            u"ossel_suggest_summarise"_s, u"ossel_suggest_search"_s, u"ossel_suggest_clear_data"_s};
}

void OsselChatSheetState::send(const QString &text)
{
    const QString request = (text.isNull() ? m_input : text).trimmed();
    if (request.isEmpty() || !m_service)
        return;
    setInput(QString());
    OsselAssistantService *service = m_service;
    // The request runs on its own; the service keeps it alive and appends its reply.
    [](OsselAssistantService *service, QString request) -> QCoro::Task<> {
        co_await service->ask(request, service->currentContext(), false);
    }(service, request);
}

void OsselChatSheetState::clearConversation()
{
    if (m_service)
        m_service->clearConversation();
}

void OsselChatSheetState::answerConfirmation(int index, bool accept)
{
    if (!m_service)
        return;
    // Runs on its own like a request; the service appends the outcome.
    [](OsselAssistantService *service, int index, bool accept) -> QCoro::Task<> {
        co_await service->resolveConfirmation(index, accept);
    }(m_service, index, accept);
}

void OsselChatSheetState::toggleListening()
{
    if (!m_service)
        return;
    if (m_service->listening()) {
        m_service->setListening(false);
        return;
    }
    m_service->setListening(true);
    [](QPointer<OsselAssistantService> service) -> QCoro::Task<> {
        const QString text = co_await OsselVoiceInput::listen();
        if (!service)
            co_return;
        service->setListening(false);
        if (!text.isEmpty())
            co_await service->ask(text, service->currentContext(), true);
    }(m_service);
}

} // namespace corvane::assistant
