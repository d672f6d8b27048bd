#pragma once
#include <QLoggingCategory>
// The extension runtime: the bridge's helpers and the loopback extension server.
Q_DECLARE_LOGGING_CATEGORY(lcExtRuntime)
