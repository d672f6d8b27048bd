#pragma once

#include "assistant/osselintentdispatcher.h"
#include "assistant/osselmcpservice.h"

namespace corvane::assistant {

// Hands requests to the user's tool servers: an explicit tool request, the list of tools, and a
// quiet try before a free question goes to the answer service. Chooses the server and the tool,
// builds the call's arguments from the request and turns the outcome into the reply.
class OsselMcpRouting {
public:
    static QCoro::Task<OsselIntentResult> callMcpTool(QString prompt, QString serverHint, QString tool, OptionalContext context);
    static QCoro::Task<OsselIntentResult> listMcpTools(OptionalContext context);
    static QCoro::Task<std::optional<OsselIntentResult>> tryFreeformTool(QString prompt, OptionalContext context);

    static std::optional<McpTool> bestToolByName(const QList<McpTool> &tools, const QString &text);
    static std::optional<std::pair<McpTool, int>> scoreTools(const QList<McpTool> &tools, const QString &prompt);
    static QJsonObject buildArgs(const McpTool &tool, const QString &prompt);
    // The question before a call of a tool that may change something; accepting makes the call.
    static OsselIntentResult confirmCall(const settings::McpServer &server, const McpTool &tool, const QJsonObject &arguments,
                                         const OptionalContext &context);
    static OsselIntentResult resultForCall(const McpTool &tool, const McpCallResult &call, const OptionalContext &context);
};

} // namespace corvane::assistant
