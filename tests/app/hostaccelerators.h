#pragma once

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "desktop/desktoppagecommands.h"
#include "host/acceleratorfilter.h"

#include <QGuiApplication>
#include <QWindow>

#include <memory>

// The host's accelerators over a window, handed to the desktop-commands channel as the host hands
// them, which runs them through commands (it outlives the channel's handler); the filter is
// installed on the application while the returned object lives.
inline std::unique_ptr<corvane::host::AcceleratorFilter> routeHostAccelerators(QWindow *window, corvane::desktop::DesktopPageCommands &commands)
{
    using namespace corvane;
    channels::ChannelRegistry::instance().setHandler(channels::kDesktopCommandsChannel,
                                                     [&commands](const channels::MethodCall &call, const channels::Responder &responder) {
                                                         commands.handleMethodCall(call, responder);
                                                     });
    auto accelerators = std::make_unique<host::AcceleratorFilter>(window, [](QLatin1StringView command) {
        channels::ChannelRegistry::instance().invoke(channels::kDesktopCommandsChannel, QStringLiteral("command"),
                                                     QString(command), [](const channels::MethodReply &) {});
    });
    qApp->installEventFilter(accelerators.get());
    return accelerators;
}
