/*
 * Ties messages from injected page scripts back to the entry that sent them, with random tokens
 * held in a registry that is a child of the web view. Minting records a token under its entry, for
 * reuse, and under itself, for lookup, stamped with the current generation and world. Navigation
 * events advance the generation and empty the first map at once, while the second keeps older
 * tokens until the load finishes.
 */
#include "browser/pagescripttokens.h"

#include "webview/iwebviewcontroller.h"
#include "webview/webviewtypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace corvane::browser {

PageScriptTokens::PageScriptTokens(QObject *parent)
    : QObject(parent)
{
    // Both lookups by findChild depend on this exact name; if it differed, each call of the
    // accessor would add another registry.
    setObjectName(QStringLiteral("pageScriptTokens"));
}

PageScriptTokens &PageScriptTokens::of(webview::IWebViewController *view)
{
    if (auto *existing = view->findChild<PageScriptTokens *>(QStringLiteral("pageScriptTokens"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PageScriptTokens(view);
}

QString PageScriptTokens::freshToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    // Zero padding keeps every word at 8 digits, so 0x2a becomes "0000002a" and the token is
    // always 32 characters.
    for (const quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

QString PageScriptTokens::mint(const QString &entryId, webview::ScriptWorld world)
{
    // An entry asked for in another world gets a new token; its previous one stays valid for the
    // old world until a later generation has loaded.
    if (const auto it = m_byEntry.constFind(entryId); it != m_byEntry.cend() && m_byToken.value(*it).world == world)
        return *it;
    const QString token = freshToken();
    m_byEntry.insert(entryId, token);
    m_byToken.insert(token, Minted{entryId, m_generation, world});
    return token;
}

std::optional<webview::ScriptWorld> PageScriptTokens::worldOf(const QString &owner)
{
    if (const auto it = m_worlds.constFind(owner); it != m_worlds.cend())
        return webview::ownWorld(*it);
    // Handed out in the order the owners first run.
    int number = webview::firstOwnWorld;
    // One past the highest number taken; entries are never removed, so no number is reused.
    for (const int taken : std::as_const(m_worlds))
        number = std::max(number, taken + 1);
    if (number > webview::lastOwnWorld)
        return std::nullopt;
    m_worlds.insert(owner, number);
    return webview::ownWorld(number);
}

QList<webview::ScriptWorld> PageScriptTokens::worlds() const
{
    QList<webview::ScriptWorld> out;
    for (const int number : m_worlds)
        out.append(webview::ownWorld(number));
    return out;
}

void PageScriptTokens::beginNavigation()
{
    ++m_generation;
    m_byEntry.clear();
    m_announced = true;
}

void PageScriptTokens::documentStarted()
{
    // With generation 3, an announced navigation makes it 4 and its start leaves it there; a
    // further start without an announcement makes it 5.
    if (std::exchange(m_announced, false))
        return;
    ++m_generation;
    m_byEntry.clear();
}

void PageScriptTokens::documentLoaded()
{
    const quint64 current = m_generation;
    m_byToken.removeIf([current](const QHash<QString, Minted>::iterator it) { return it->generation < current; });
}

std::optional<QString> PageScriptTokens::entryFor(const QString &token) const
{
    if (token.isEmpty())
        return std::nullopt;
    const auto it = m_byToken.constFind(token);
    return it == m_byToken.cend() ? std::nullopt : std::optional<QString>(it->entryId);
}

std::optional<QString> PageScriptTokens::senderOf(webview::IWebViewController *view, const webview::ChannelMessage &message)
{
    if (!view || message.tabId != view->tabId())
        return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(message.payload.toUtf8()).object();
    // A string "t" wins even when empty; a payload that is not a JSON object yields an empty
    // token, refused below.
    const QString token = body.value(QStringLiteral("t")).isString() ? body.value(QStringLiteral("t")).toString()
                                                                     : body.value(QStringLiteral("token")).toString();
    // Looked up without creating, so a message never makes a registry.
    const auto *tokens = view->findChild<PageScriptTokens *>(QStringLiteral("pageScriptTokens"), Qt::FindDirectChildrenOnly);
    if (!tokens || token.isEmpty())
        return std::nullopt;
    // A token is its entry's only in the world the entry runs in: copied into another world (or
    // relayed from the page's), it names nobody.
    const auto it = tokens->m_byToken.constFind(token);
    if (it == tokens->m_byToken.cend() || it->world != message.world)
        return std::nullopt;
    return it->entryId;
}

} // namespace corvane::browser
