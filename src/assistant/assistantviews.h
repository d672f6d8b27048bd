#pragma once

class QQmlEngine;

namespace corvane::assistant {

class OsselDiagnosticsService;

// What the assistant's screens that QML makes reach of the program: the diagnostics the
// assistant's install made over the program's client, attached to the engine that makes the
// screens (attachViews).
struct AssistantViews {
    OsselDiagnosticsService &diagnostics;
};

void attachViews(QQmlEngine &engine, AssistantViews views);

} // namespace corvane::assistant
