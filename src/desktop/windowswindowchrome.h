#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace corvane::desktop {

// A window-chrome call the host answered with an error, or one no host serves.
class WindowChromeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frameless window's caption actions, asked of the host over its window-chrome channel. Each
// completes when the host has answered and fails with WindowChromeError otherwise.
class WindowsWindowChrome {
public:
    static QCoro::Task<> minimize();
    static QCoro::Task<> toggleMaximize();
    static QCoro::Task<> setFullScreen(bool on);
    static QCoro::Task<> close();
};

// Whether the browser is the user's default, and the request to become it, over the host's
// defaults channel. Neither ever fails: the query reads false, the request as done. They keep
// nothing between calls: the host's channel is all they reach.
class DefaultBrowserService {
public:
    static QCoro::Task<bool> isDefault();
    static QCoro::Task<> requestDefault();
};

} // namespace corvane::desktop
