/*
 * Stands in for the window manager in tests: every override turns its call into a short text,
 * sizes included, and hands it to one coroutine that logs it and gives the result.
 */
#pragma once

#include "shell/windowmanager.h"

#include <QStringList>

namespace corvane::shell {

// Records the window calls; a step can be made to fail.
class FakeWindowManager : public WindowManager {
public:
    QStringList calls;
    QString failAt;
    QCoro::Task<bool> step(const QString &name)
    {
        // Logged before the result is decided, so a failing step is in the list too.
        calls << name;
        co_return name != failAt;
    }
    QCoro::Task<bool> ensureInitialized() override { return step(QStringLiteral("init")); }
    QCoro::Task<bool> setTitleBarHidden(bool) override { return step(QStringLiteral("titlebar")); }
    QCoro::Task<bool> setMinimumSize(QSize s) override
    {
        return step(QStringLiteral("min %1x%2").arg(s.width()).arg(s.height()));
    }
    QCoro::Task<bool> setSize(QSize s) override { return step(QStringLiteral("size %1x%2").arg(s.width()).arg(s.height())); }
    QCoro::Task<bool> center() override { return step(QStringLiteral("center")); }
};

} // namespace corvane::shell
