#pragma once

class QQmlEngine;

namespace corvane::assistant {

class OsselDiagnosticsService;
class OsselMcpService;

// What the assistant's screens that QML makes reach of the program: the diagnostics and the
// tool-server client the assistant's install made over the program's client, attached to the engine
// that makes the screens (attachViews).
struct AssistantViews {
    OsselDiagnosticsService &diagnostics;
    OsselMcpService &mcp;
};

void attachViews(QQmlEngine &engine, AssistantViews views);

} // namespace corvane::assistant
