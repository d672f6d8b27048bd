#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QObject;

namespace corvane::shell {

// What the start-up screens (and the settings' default-browser row) ask of subsystems above the
// shell. The composition root sets them; unset, each does nothing.
struct ScreenCalls {
    // Asks the host to make the browser the default; never fails.
    std::function<QCoro::Task<>()> requestDefaultBrowser;
    // Asks the system to allow notifications; never fails.
    std::function<QCoro::Task<>()> requestNotificationPermission;
    // Sets the language of the notification service once it has started (before: nothing).
    std::function<QCoro::Task<>(QString code)> setNotificationLanguage;
    // Sets the language of the download notices (not stored).
    std::function<void(const QString &code)> setDownloadNoticeLanguage;
};
void setScreenCalls(ScreenCalls calls);

QCoro::Task<> requestDefaultBrowser();
QCoro::Task<> requestNotificationPermission();
QCoro::Task<> setNotificationLanguage(QString code);
void setDownloadNoticeLanguage(const QString &code);

} // namespace corvane::shell
