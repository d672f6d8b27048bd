/*
 * Forwards each request of the screens to the function installed for it in one table shared by the
 * program; where none is set, a task that finishes at once keeps co_await working.
 */
#include "shell/screencalls.h"

namespace corvane::shell {

namespace {

ScreenCalls &calls()
{
    static ScreenCalls installed;
    return installed;
}

QCoro::Task<> nothing() { co_return; }

} // namespace

// Replaces the whole table, so a function left empty goes back to doing nothing.
void setScreenCalls(ScreenCalls installed) { calls() = std::move(installed); }

QCoro::Task<> requestDefaultBrowser() { return calls().requestDefaultBrowser ? calls().requestDefaultBrowser() : nothing(); }

QCoro::Task<> requestNotificationPermission()
{
    return calls().requestNotificationPermission ? calls().requestNotificationPermission() : nothing();
}

QCoro::Task<> setNotificationLanguage(QString code)
{
    if (calls().setNotificationLanguage)
        return calls().setNotificationLanguage(std::move(code));
    return nothing();
}

void setDownloadNoticeLanguage(const QString &code)
{
    if (calls().setDownloadNoticeLanguage)
        calls().setDownloadNoticeLanguage(code);
}

} // namespace corvane::shell
