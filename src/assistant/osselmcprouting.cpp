/*
 * Picks a tool server and a tool for a request, runs the call or asks the user first, and shapes
 * the reply. Explicit requests and freeform questions take the same path: enabled servers, cached
 * tools, one chosen tool, then either confirmCall or a direct call whose outcome goes through
 * resultForCall. The two differ in how a tool is chosen and in what happens when nothing fits: an
 * explicit request gets an error text, a freeform one gets no result so that its caller can carry
 * on. The tool cache lives in the service passed in, and is filled here only when it holds no
 * tools at all.
 */
#include "assistant/osselmcprouting.h"

#include "i18n/accountstrings.h"
#include "settings/browserprefs.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// The tools a listing names of each server.
constexpr qsizetype kListedTools = 50;

// Without a context there is no locale to look up, so the key itself comes back. confirmCall
// relies on this to notice that it has no real text.
QString mt(const OptionalContext &context, const QString &key, const i18n::Params &params = {})
{
    if (!context)
        return key;
    return i18n::McpStrings::getForLocale(context->locale, key, params);
}

i18n::Params toolParam(const QString &tool) { return {{u"tool"_s, tool}}; }
i18n::Params failParams(const QString &tool, const QString &error) { return {{u"tool"_s, tool}, {u"error"_s, error}}; }

// Splits on whitespace, underscores and hyphens only: "read_file-v2" gives read, file, v2, while
// other punctuation stays attached to its token.
QStringList nameTokens(const QString &lowerName)
{
    static const QRegularExpression split(u"[\\s_\\-]+"_s);
    return lowerName.split(split, Qt::SkipEmptyParts);
}

// The preferences are initialized before the list is read, on each call.
QList<settings::McpServer> enabledServers()
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    return prefs.enabledMcpServers();
}

// A cached tool from whichever server is enough to skip the refresh. The failures refreshAll
// reports are dropped here; callers notice them only as missing tools.
QCoro::Task<QList<settings::McpServer>> ensureMcpReady(OsselMcpService &mcp)
{
    const QList<settings::McpServer> servers = enabledServers();
    if (servers.isEmpty())
        co_return servers;
    if (!mcp.hasAnyCachedTools())
        co_await mcp.refreshAll(servers);
    co_return servers;
}

// Keeps the order of the servers, which matters because both choosers let the earlier tool win a
// tie.
QList<McpTool> toolsOf(const OsselMcpService &mcp, const QList<settings::McpServer> &servers)
{
    QList<McpTool> tools;
    for (const auto &s : servers)
        tools += mcp.cachedTools(s.id);
    return tools;
}

// A tool carries only its server's id, while a call needs the whole server entry with its address
// and token reference.
std::optional<settings::McpServer> serverWithId(const QList<settings::McpServer> &servers, const QString &id)
{
    for (const auto &s : servers)
        if (s.id == id)
            return s;
    return std::nullopt;
}

// The parameters are taken by value because the coroutine suspends during the call and must own
// them until it resumes. Only the service is held by reference, so it has to outlive the call.
QCoro::Task<OsselIntentResult> callConfirmed(OsselMcpService &mcp, settings::McpServer server, McpTool tool, QJsonObject arguments,
                                             OptionalContext context)
{
    const McpCallResult call = co_await mcp.callTool(server, tool.name, arguments);
    co_return OsselMcpRouting::resultForCall(tool, call, context);
}

} // namespace

// Makes no call itself: the result is marked false and carries the question, and the tool runs
// only if the confirmation's run function is invoked.
OsselIntentResult OsselMcpRouting::confirmCall(OsselMcpService &mcp, const settings::McpServer &server, const McpTool &tool,
                                               const QJsonObject &arguments, const OptionalContext &context)
{
    const i18n::Params params{{u"tool"_s, tool.name}, {u"server"_s, server.name}};
    QString question = mt(context, u"mcp_confirm_call"_s, params);
    // Getting the key back means no translation was found, so an English sentence is built instead
    // of showing the bare key.
    if (question == u"mcp_confirm_call"_s)
        question = u"Run the tool “%1” on %2? It may change things there."_s.arg(tool.name, server.name);
    auto confirmation = std::make_shared<OsselConfirmation>();
    confirmation->acceptLabel = osselText(context ? context : OptionalContext(OsselContext{}), u"ossel_confirm_run_tool"_s);
    // Server, tool, arguments and context are copied since the answer may come long after this
    // method returned. The lambda only starts callConfirmed and is no coroutine itself, so the
    // call doesn't depend on the captures once it has begun.
    confirmation->run = [mcp = &mcp, server, tool, arguments, context] { return callConfirmed(*mcp, server, tool, arguments, context); };
    return {false, question, std::move(confirmation)};
}

// An exact name, ignoring case, wins at once. Otherwise each tool gets 3 points when its name
// contains the text or the reverse, plus 1 for each distinct token they share. For "read the
// file", read_file scores 2 (read, file) and file_search 1. With no overlap at all nothing is
// returned.
std::optional<McpTool> OsselMcpRouting::bestToolByName(const QList<McpTool> &tools, const QString &text)
{
    const QString t = text.toLower().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const McpTool &tool : tools)
        if (tool.name.toLower() == t)
            return tool;
    const QStringList wanted = nameTokens(t);
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    const McpTool *best = nullptr;
    int bestScore = 0;
    for (const McpTool &tool : tools) {
        const QString name = tool.name.toLower();
        int score = name.contains(t) || t.contains(name) ? 3 : 0;
        const QStringList tokens = nameTokens(name);
        score += int((QSet<QString>(tokens.begin(), tokens.end()) & wantedSet).size());
        // Strictly greater, starting from 0: a tool scoring 0 is never chosen and the first of
        // equals stays.
        if (score > bestScore) {
            bestScore = score;
            best = &tool;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

// Scores by name and description together. For "search the docs", the words kept are search and
// docs; a tool search_docs gets 2 for each name token found in the prompt and 1 for each word
// found in its name or description, 6 in all. Matches are plain substrings, so a token may also
// hit inside a longer word.
std::optional<std::pair<McpTool, int>> OsselMcpRouting::scoreTools(const QList<McpTool> &tools, const QString &prompt)
{
    const QString p = prompt.toLower();
    // Everything but ASCII letters and digits separates words, so a prompt written wholly in
    // another script yields no words and therefore no tool.
    static const QRegularExpression split(u"[^a-z0-9]+"_s);
    QStringList words;
    for (const QString &w : p.split(split, Qt::SkipEmptyParts))
        if (w.size() >= 4 && !words.contains(w))
            words.append(w);
    if (words.isEmpty() || tools.isEmpty())
        return std::nullopt;
    std::optional<std::pair<McpTool, int>> best;
    for (const McpTool &tool : tools) {
        const QString name = tool.name.toLower();
        int score = 0;
        for (const QString &token : nameTokens(name))
            if (token.size() >= 3 && p.contains(token))
                score += 2;
        const QString haystack = name + u' ' + tool.description.toLower();
        for (const QString &w : words)
            if (haystack.contains(w))
                score += 1;
        // The first tool is taken even at score 0, so a returned tool is not yet a good match; the
        // caller has to apply its own threshold.
        if (!best || score > best->second)
            best = std::make_pair(tool, score);
    }
    return best;
}

// The whole trimmed prompt becomes the value of one argument. A tool without a recognisable text
// argument, or a blank prompt, is called with an empty object.
QJsonObject OsselMcpRouting::buildArgs(const McpTool &tool, const QString &prompt)
{
    const auto arg = tool.primaryStringArg();
    const QString text = prompt.trimmed();
    if (!arg || text.isEmpty())
        return {};
    QJsonObject args;
    args.insert(*arg, text);
    return args;
}

OsselIntentResult OsselMcpRouting::resultForCall(const McpTool &tool, const McpCallResult &call, const OptionalContext &context)
{
    // Two kinds of failure are kept apart: ok is false when the exchange itself failed, while
    // isError marks a tool that ran and reported an error. The latter still shows the tool's text,
    // but the result counts as unsuccessful.
    if (!call.ok)
        return {false, mt(context, u"mcp_call_failed"_s, failParams(tool.name, call.text))};
    const QString body = call.text.trimmed().isEmpty() ? mt(context, u"mcp_empty_result"_s) : call.text.trimmed();
    return {!call.isError, mt(context, u"mcp_used_tool"_s, toolParam(tool.name)) + u"\n\n"_s + body};
}

QCoro::Task<OsselIntentResult> OsselMcpRouting::callMcpTool(OsselMcpService &mcp, QString prompt, QString serverHint, QString toolName,
                                                            OptionalContext context)
{
    const QList<settings::McpServer> servers = co_await ensureMcpReady(mcp);
    if (servers.isEmpty())
        co_return OsselIntentResult{false, mt(context, u"mcp_none_configured"_s)};
    // The hint only narrows the choice: if it matches no server, all enabled ones stay candidates.
    // It matches either way round, so "my docs server" finds a server named "docs".
    QList<settings::McpServer> candidates = servers;
    if (!serverHint.isEmpty()) {
        const QString h = serverHint.toLower();
        QList<settings::McpServer> kept;
        for (const auto &s : servers)
            if (s.name.toLower().contains(h) || s.id.toLower().contains(h) || h.contains(s.name.toLower()))
                kept.append(s);
        if (!kept.isEmpty())
            candidates = kept;
    }
    const QList<McpTool> tools = toolsOf(mcp, candidates);
    if (tools.isEmpty())
        co_return OsselIntentResult{false, mt(context, u"mcp_no_tools_found"_s)};
    std::optional<McpTool> tool;
    // With one tool on offer and none named there is nothing to choose, so the prompt needn't
    // resemble the tool's name.
    if (toolName.isEmpty() && tools.size() == 1)
        tool = tools.first();
    else
        tool = bestToolByName(tools, toolName.isEmpty() ? prompt : toolName);
    const auto server = tool ? serverWithId(servers, tool->serverId) : std::nullopt;
    if (!tool || !server)
        co_return OsselIntentResult{false, mt(context, u"mcp_tool_not_found"_s, toolParam(toolName))};
    // Only a tool its server marks read-only, and not destructive, runs without the user's word.
    if (!tool->runsUnasked())
        co_return confirmCall(mcp, *server, *tool, buildArgs(*tool, prompt), context);
    const McpCallResult call = co_await mcp.callTool(*server, tool->name, buildArgs(*tool, prompt));
    co_return resultForCall(*tool, call, context);
}

QCoro::Task<OsselIntentResult> OsselMcpRouting::listMcpTools(OsselMcpService &mcp, OptionalContext context)
{
    const QList<settings::McpServer> servers = co_await ensureMcpReady(mcp);
    if (servers.isEmpty())
        co_return OsselIntentResult{false, mt(context, u"mcp_none_configured"_s)};
    // The hash has no order of its own; this list keeps the servers in their configured order for
    // the reply.
    QStringList names;
    QHash<QString, QList<McpTool>> groups;
    for (const auto &s : servers) {
        const QList<McpTool> tools = mcp.cachedTools(s.id);
        if (tools.isEmpty())
            continue;
        if (!groups.contains(s.name))
            names.append(s.name);
        groups.insert(s.name, tools);
    }
    if (names.isEmpty())
        co_return OsselIntentResult{false, mt(context, u"mcp_no_tools_found"_s)};
    QString text = mt(context, u"mcp_tools_header"_s) + u'\n';
    for (const QString &name : names) {
        text += u'\n' + name + u":\n"_s;
        // A server may offer hundreds of thousands of tools, and the chat lays out a reply's whole
        // text at once: the reply names a server's first tools and counts the rest.
        const QList<McpTool> tools = groups.value(name);
        for (const McpTool &tool : tools.mid(0, kListedTools))
            text += u"• "_s + tool.name + (tool.description.isEmpty() ? QString() : u" — "_s + tool.description) + u'\n';
        // With 53 tools, 50 are named and the line reports 3 more.
        if (tools.size() > kListedTools)
            text += mt(context, u"mcp_tools_more"_s, {{u"n"_s, QString::number(tools.size() - kListedTools)}}) + u'\n';
    }
    co_return OsselIntentResult{true, text.trimmed()};
}

// No result means that the question was not handled here, be it for lack of servers, tools or a
// good match, or because the call failed. Only a confirmation question or the outcome of a
// completed call is returned.
QCoro::Task<std::optional<OsselIntentResult>> OsselMcpRouting::tryFreeformTool(OsselMcpService &mcp, QString prompt, OptionalContext context)
{
    const QList<settings::McpServer> servers = enabledServers();
    if (servers.isEmpty())
        co_return std::nullopt;
    if (!mcp.hasAnyCachedTools())
        co_await mcp.refreshAll(servers);
    const QList<McpTool> tools = toolsOf(mcp, servers);
    if (tools.isEmpty())
        co_return std::nullopt;
    const auto scored = scoreTools(tools, prompt);
    // One name token of three letters or more reaches 2 by itself, whereas a single word found
    // only in a description scores 1 and is too weak.
    if (!scored || scored->second < 2)
        co_return std::nullopt;
    const auto server = serverWithId(servers, scored->first.serverId);
    if (!server)
        co_return std::nullopt;
    if (!scored->first.runsUnasked())
        co_return confirmCall(mcp, *server, scored->first, buildArgs(scored->first, prompt), context);
    const McpCallResult call = co_await mcp.callTool(*server, scored->first.name, buildArgs(scored->first, prompt));
    // A failed exchange stays silent, since the user never asked for a tool. An error reported by
    // the tool itself still goes through resultForCall.
    if (!call.ok)
        co_return std::nullopt;
    co_return resultForCall(scored->first, call, context);
}

} // namespace corvane::assistant
