/*
 * Holds the main navigation's callbacks and calls them on request, turning an unset callback or a
 * thrown std::exception into a failure answer. attach replaces the whole set, detach empties it,
 * and a call in between works on whichever set is in place.
 */
#include "assistant/osselhostbridge.h"

#include "assistant/logging.h"

using namespace Qt::StringLiterals;

namespace corvane::assistant {

void OsselHostBridge::attach(Callbacks callbacks, QObject *holder)
{
    m_callbacks = std::move(callbacks);
    m_holder = holder;
    m_attached = true;
}

void OsselHostBridge::detachFrom(const QObject *holder)
{
    // A null holder matches a set attached without one, and also a set whose holder has been
    // destroyed, since m_holder then reads null.
    if (m_holder != holder)
        return;
    detach();
}

void OsselHostBridge::detach()
{
    m_callbacks = {};
    m_holder = nullptr;
    m_attached = false;
}

bool OsselHostBridge::run(const Action &action)
{
    if (!action)
        return false;
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcAssistant) << "a main-navigation action failed:" << e.what();
        return false;
    }
}

QCoro::Task<bool> OsselHostBridge::closeAllTabs()
{
    // A copy, so that a detach during the wait does not destroy the function whose coroutine is
    // still running.
    const auto callback = m_callbacks.closeAllTabs;
    if (!callback)
        co_return false;
    try {
        co_await callback();
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcAssistant) << "closing all tabs failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<QString> OsselHostBridge::addBookmark(QString url, QString title)
{
    const auto callback = m_callbacks.addBookmark;
    if (!callback)
        co_return u"unavailable"_s;
    try {
        co_return co_await callback(url, title);
    } catch (const std::exception &e) {
        qCWarning(lcAssistant) << "adding a bookmark failed:" << e.what();
        co_return u"unavailable"_s;
    }
}

} // namespace corvane::assistant
