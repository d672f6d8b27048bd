#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace corvane::assistant {

// The main navigation's eight actions, attached while the main navigation exists, so that the
// assistant can act on the browser without depending on its screens. Every operation reports
// failure (false or "unavailable") while nothing is attached or when the callback fails. The
// assistant's install makes the program's one and hands it to the main navigation's table and the
// intent dispatcher.
class OsselHostBridge {
public:
    using Action = std::function<void()>;
    struct Callbacks {
        std::function<QCoro::Task<QString>(QString url, QString title)> addBookmark;
        std::function<QCoro::Task<>()> closeAllTabs;
        Action goHome;
        Action newPrivateTab;
        Action newTab;
        Action openBrowser;
        Action showBookmarks;
        Action showHistory;
    };

    // holder: the object whose actions these are (none: anyone's).
    void attach(Callbacks callbacks, QObject *holder = nullptr);
    void detach();
    // Detaches only while holder's actions are the ones attached, so a newer holder keeps its own.
    void detachFrom(const QObject *holder);
    bool attached() const { return m_attached; }

    bool newTab() { return run(m_callbacks.newTab); }
    bool newPrivateTab() { return run(m_callbacks.newPrivateTab); }
    bool goHome() { return run(m_callbacks.goHome); }
    bool showBookmarks() { return run(m_callbacks.showBookmarks); }
    bool showHistory() { return run(m_callbacks.showHistory); }
    bool openBrowser() { return run(m_callbacks.openBrowser); }
    QCoro::Task<bool> closeAllTabs();
    // "added", "exists" or "unavailable" (nothing attached, or the callback failed).
    QCoro::Task<QString> addBookmark(QString url, QString title);

private:
    static bool run(const Action &action);

    Callbacks m_callbacks;
    QPointer<QObject> m_holder;
    bool m_attached = false;
};

} // namespace corvane::assistant
