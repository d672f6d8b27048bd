#pragma once

#include "channels/methodchannel.h"

namespace corvane::host {

class IWindowControl;
class PseudoMaximize;

// Serves the window-chrome channel: the window operations behind the caption bar that the
// application module draws (maximise toggle, minimise, close, and moving for callers that move the
// window themselves), and full screen for the media viewer.
class WindowChromeChannel {
public:
    WindowChromeChannel(IWindowControl &window, PseudoMaximize &maximize);

    void handle(const channels::MethodCall &call, const channels::Responder &responder);

private:
    void moveBy(const channels::MethodCall &call, const channels::Responder &responder);

    IWindowControl &m_window;
    PseudoMaximize &m_maximize;
};

// A number argument of a map: a double as it is, an integer converted; a missing key or a value of
// another type gives the default.
double readNumberArgument(const channels::MethodCall &call, const QString &key, double defaultValue);

} // namespace corvane::host
