#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace corvane::platform {

// A shared "stop, and here is why" flag. Whoever starts work keeps a copy and hands one to the work
// (an HTTP transfer, a process, a retry loop); cancel() on any copy stops every holder. Used on the
// thread that made it.
class CancelToken {
public:
    CancelToken();

    // The first reason wins; later calls do nothing.
    void cancel(const QString &reason = QStringLiteral("Cancelled"));
    bool isCancelled() const;
    QString reason() const;

    // Calls fn(reason) once on cancel (at once when already cancelled), unless context is gone by then.
    void onCancelled(QObject *context, std::function<void(const QString &)> fn) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace corvane::platform
