/*
 * Keeps the state of the single current message bar and tells QML when it changes. show() fills
 * the state and starts a timer; the timeout, the action, a dismissal and a replacement all end in
 * close(), which clears the state before it signals. An id of 0 means no bar.
 */
#include "platform/messagebarhost.h"

#include <QJSEngine>

namespace corvane::platform {

MessageBarHost &MessageBarHost::instance()
{
    static MessageBarHost host;
    return host;
}

MessageBarHost *MessageBarHost::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a static object, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

MessageBarHost::MessageBarHost(QObject *parent)
    : QObject(parent)
{
}

MessageBarHost::~MessageBarHost() { m_timer.cancel(); }

// With a maximum of 5000, a request for 8000 stays 5000 and one for 4000 stays 4000.
int MessageBarHost::effectiveDuration(int durationMs) const { return durationMs >= m_maxDuration ? m_maxDuration : durationMs; }

int MessageBarHost::show(const QString &text, int durationMs, const QString &actionLabel, Tone tone)
{
    if (m_currentId != 0)
        close(CloseReason::Replaced);
    const int id = m_nextId++;
    m_currentId = id;
    m_text = text;
    m_actionLabel = actionLabel;
    m_tone = tone;
    m_timer = Clock::instance().singleShot(effectiveDuration(durationMs), this, [this, id] {
        // The captured id ties the timeout to its own bar, so it cannot close a later one.
        if (m_currentId == id)
            close(CloseReason::Timeout);
    });
    emit currentChanged();
    return id;
}

void MessageBarHost::triggerAction()
{
    if (m_currentId == 0)
        return;
    // Sent while the bar is still current, so listeners can read its text and label.
    emit actionTriggered(m_currentId);
    close(CloseReason::Action);
}

void MessageBarHost::dismiss()
{
    if (m_currentId != 0)
        close(CloseReason::Dismissed);
}

void MessageBarHost::close(CloseReason reason)
{
    const int id = m_currentId;
    m_timer.cancel();
    m_timer = {};
    m_currentId = 0;
    m_text.clear();
    m_actionLabel.clear();
    m_tone = Tone::Plain;
    // On replacement show() emits currentChanged itself once the new bar is filled in, so that
    // signal does not announce an empty state in between.
    if (reason != CloseReason::Replaced)
        emit currentChanged();
    emit closed(id, reason);
}

void MessageBarHost::setMaxDuration(int ms)
{
    if (ms == m_maxDuration)
        return;
    // A bar already shown keeps its timer; the new maximum counts from the next show().
    m_maxDuration = ms;
    emit maxDurationChanged();
}

int MessageBarHost::runningTimers() const { return m_timer.isActive() ? 1 : 0; }

} // namespace corvane::platform
