#pragma once

#include "extensions/runtime/requester.h"
#include "filtering/userscript.h"
#include "platform/clockwait.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

namespace corvane::extensions {

class ExtensionRuntime;

// Messages of an extension to its content scripts: the envelope goes to the target tab's world of
// that extension, where its content scripts live, and their answer comes back as a contentReply
// request that completes only a waiter of that tab and extension (or nothing after 5 s).
class ContentMessages : public QObject {
public:
    static constexpr qint64 replyWaitMs = 5000;

    // runtime: the page worked in, whose tabs the messages go to.
    explicit ContentMessages(ExtensionRuntime &runtime);

    QString nextCorrelationId();
    int waiterCount() const { return int(m_waiters.size()); }
    QCoro::Task<QJsonObject> performMessage(QString action, QJsonObject request, filtering::UserScript entry);
    QJsonObject performReply(const ExtRequester &requester, const QJsonObject &request, const filtering::UserScript &entry);
    // The last page went: open waiters get nothing.
    void clear();
    // A tab closed: its waiters go.
    void forgetTab(const QString &tabId);

private:
    struct Waiter {
        QString tabId;
        QString extensionId;
        platform::Completion<QJsonValue> reply;
    };
    ExtensionRuntime &m_runtime;
    QHash<QString, Waiter> m_waiters;
    qint64 m_counter = 0;
};

} // namespace corvane::extensions
