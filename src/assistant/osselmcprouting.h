#pragma once

#include "assistant/osselintentdispatcher.h"
#include "assistant/osselmcpservice.h"

namespace corvane::assistant {

// Hands requests to the user's tool servers: an explicit tool request, the list of tools, and a
// quiet try before a free question goes to the answer service. Chooses the server and the tool,
// builds the call's arguments from the request and turns the outcome into the reply. Every request
// goes through the tool-server client it is handed (the one the assistant's install made), which
// outlives it.
class OsselMcpRouting {
public:
    static QCoro::Task<OsselIntentResult> callMcpTool(OsselMcpService &mcp, QString prompt, QString serverHint, QString tool,
                                                      OptionalContext context);
    static QCoro::Task<OsselIntentResult> listMcpTools(OsselMcpService &mcp, OptionalContext context);
    static QCoro::Task<std::optional<OsselIntentResult>> tryFreeformTool(OsselMcpService &mcp, QString prompt, OptionalContext context);

    static std::optional<McpTool> bestToolByName(const QList<McpTool> &tools, const QString &text);
    static std::optional<std::pair<McpTool, int>> scoreTools(const QList<McpTool> &tools, const QString &prompt);
    static QJsonObject buildArgs(const McpTool &tool, const QString &prompt);
    // The question before a call of a tool that may change something; accepting makes the call.
    static OsselIntentResult confirmCall(OsselMcpService &mcp, const settings::McpServer &server, const McpTool &tool,
                                         const QJsonObject &arguments, const OptionalContext &context);
    static OsselIntentResult resultForCall(const McpTool &tool, const McpCallResult &call, const OptionalContext &context);
};

} // namespace corvane::assistant
