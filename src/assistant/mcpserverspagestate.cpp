/*
 * Feeds the tool-server settings page from two sources: the server records in the preferences and
 * the test results in m_tests, which last as long as this object. Edits go to the preferences,
 * whose change signal is passed on as changed so that servers is read again. Tests, token changes
 * and deletions run as coroutines through the client, which must be set before one starts. The
 * page may be destroyed while a coroutine waits, so each holds a guarded pointer and checks it
 * before touching the page again.
 */
#include "assistant/mcpserverspagestate.h"

#include "assistant/assistantviews.h"
#include "assistant/osselmcpservice.h"
#include "i18n/accountstrings.h"
#include "platform/origins.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

QString origin(const QString &url) { return platform::originKey(QUrl(url.trimmed())); }

settings::BrowserPrefs &prefs() { return settings::BrowserPrefs::instance(); }

} // namespace

// Leaves m_mcp null: a view gets its client later, through take, and nothing that calls mcp may
// run before that.
McpServersPageState::McpServersPageState()
{
    connect(&prefs(), &settings::BrowserPrefs::mcpServersChanged, this, &McpServersPageState::changed);
}

// Delegates so that the preferences connection is made in one place. The delegated constructor
// takes no parent, hence setParent here.
McpServersPageState::McpServersPageState(OsselMcpService &mcp, QObject *parent)
    : McpServersPageState()
{
    setParent(parent);
    m_mcp = &mcp;
}

void McpServersPageView::classBegin() { take(uikit::tableOf<AssistantViews>(*this).mcp); }

OsselMcpService &McpServersPageState::mcp() const
{
    // A state made in C++ is handed its client; a view is handed its engine's as the engine starts
    // it (an engine without the table ends the program there, naming the state).
    Q_ASSERT(m_mcp);
    return *m_mcp;
}

// The preferences are initialized before the flag is set, so a listener that sees loaded as true
// reads a filled list.
void McpServersPageState::load()
{
    prefs().initialize();
    m_loaded = true;
    emit changed();
}

// Returns a copy, so callers can edit it, or keep it across a suspension, without touching the
// preferences' own list.
std::optional<settings::McpServer> McpServersPageState::serverWithId(const QString &id) const
{
    for (const auto &s : prefs().mcpServers())
        if (s.id == id)
            return s;
    return std::nullopt;
}

bool McpServersPageState::hasAuth(const QString &id) const
{
    const auto s = serverWithId(id);
    return s && s->hasAuth();
}

QVariantList McpServersPageState::servers() const
{
    // The status is derived on each read and is not part of the record: a server with no entry in
    // m_tests is untested. The testing flag is looked at before the error. An entry of {false, 3,
    // none} reads as reachable with a count of 3.
    QVariantList out;
    for (const auto &s : prefs().mcpServers()) {
        QString kind = u"untested"_s;
        QString text = i18n::McpStrings::get(u"mcp_status_untested"_s);
        if (const auto it = m_tests.constFind(s.id); it != m_tests.constEnd()) {
            if (it->testing) {
                kind = u"testing"_s;
                text = i18n::McpStrings::get(u"mcp_testing"_s);
            } else if (it->error) {
                kind = u"unreachable"_s;
                text = i18n::McpStrings::get(u"mcp_unreachable"_s, {{u"error"_s, *it->error}});
            } else {
                kind = u"reachable"_s;
                text = i18n::McpStrings::get(u"mcp_reachable"_s, {{u"count"_s, QString::number(it->toolCount)}});
            }
        }
        out.append(QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}, {u"url"_s, s.url}, {u"enabled"_s, s.enabled}, {u"hasAuth"_s, s.hasAuth()}, {u"statusKind"_s, kind}, {u"statusText"_s, text}});
    }
    return out;
}

void McpServersPageState::setServerEnabled(const QString &id, bool enabled)
{
    // An unknown id or an unchanged switch writes nothing. No signal is emitted here; the page
    // hears of the edit through the connection made in the constructor.
    auto server = serverWithId(id);
    if (!server || server->enabled == enabled)
        return;
    server->enabled = enabled;
    prefs().upsertMcpServer(*server);
}

void McpServersPageState::testServer(const QString &id)
{
    if (const auto server = serverWithId(id))
        runTest(*server);
}

// Takes the record by value, so the coroutine owns it while the list may change. The "testing"
// entry goes in before the first suspension, and one of the later inserts replaces it.
QCoro::Task<> McpServersPageState::runTest(settings::McpServer server)
{
    QPointer<McpServersPageState> self(this);
    m_tests.insert(server.id, TestState{true, 0, std::nullopt});
    emit changed();
    OsselMcpService &client = mcp();
    // An empty optional means success here; a text is the reason shown as unreachable. Tools are
    // listed only after this step succeeds.
    const std::optional<QString> failed = co_await client.initialize(server);
    if (!self)
        co_return;
    if (failed) {
        m_tests.insert(server.id, TestState{false, 0, *failed});
        emit changed();
        co_return;
    }
    const QList<McpTool> tools = co_await client.listTools(server);
    if (!self)
        co_return;
    m_tests.insert(server.id, TestState{false, int(tools.size()), std::nullopt});
    emit changed();
}

void McpServersPageState::deleteServer(const QString &id)
{
    QPointer<McpServersPageState> self(this);
    // The lambda captures nothing on purpose: the closure is gone once the call returns, while
    // parameters live on in the coroutine's frame. The record goes last, so if deleting the token
    // throws, the server stays listed. All three removals finish even when the page has closed;
    // only the test result needs it.
    [](QPointer<McpServersPageState> self, OsselMcpService &client, QString id) -> QCoro::Task<> {
        co_await client.deleteToken(id);
        client.forget(id);
        prefs().removeMcpServer(id);
        if (self) {
            self->m_tests.remove(id);
            emit self->changed();
        }
    }(self, mcp(), id);
}

std::optional<QString> McpServersPageState::urlError(const QString &url)
{
    // Trimmed as in saveTask, so the text checked is the text stored.
    const QString trimmed = url.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    // A bare host name parses as a path without a scheme.
    if (trimmed.isEmpty() || !parsed.isValid() || parsed.scheme().isEmpty() || (parsed.host().isEmpty() && !trimmed.contains(u':')))
        return i18n::McpStrings::get(u"mcp_url_required"_s);
    return std::nullopt;
}

QString McpServersPageState::newServerId()
{
    // Milliseconds scaled by 1000 and written in base 36: at 1000 ms the number is 1000000 and the
    // id "mcp_lfls".
    qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    return u"mcp_"_s + QString::number(micros, 36);
}

void McpServersPageState::save(const QString &existingId, const QString &name, const QString &url, const QString &token, bool enabled)
{
    QPointer<McpServersPageState> self(this);
    // The plain pointer only starts saveTask, which happens before any suspension; after the wait
    // just the guarded pointer is used.
    [](QPointer<McpServersPageState> self, McpServersPageState *state, QString existingId, QString name, QString url, QString token,
       bool enabled) -> QCoro::Task<> {
        const std::optional<QString> error = co_await state->saveTask(existingId, name, url, token, enabled);
        if (!self)
            co_return;
        if (error)
            emit self->saveRefused(*error);
        else
            emit self->saved();
    }(self, this, existingId, name, url, token, enabled);
}

QCoro::Task<std::optional<QString>> McpServersPageState::saveTask(QString existingId, QString name, QString url, QString token,
                                                                  bool enabled)
{
    QPointer<McpServersPageState> self(this);
    if (const auto error = urlError(url))
        co_return error;
    const QString address = url.trimmed();
    const std::optional<settings::McpServer> existing = existingId.isEmpty() ? std::nullopt : serverWithId(existingId);
    settings::McpServer server;
    // An existingId that no longer matches a record is handled like a new server and gets a fresh
    // id.
    server.id = existing ? existing->id : newServerId();
    server.name = name.trimmed().isEmpty() ? address : name.trimmed();
    server.url = address;
    server.enabled = enabled;
    // Carried over so that saving with a blank token field keeps the stored token, unless the
    // origin changed.
    server.authRef = existing ? existing->authRef : QString();
    const QString newToken = token.trimmed();
    OsselMcpService &client = mcp();
    if (!newToken.isEmpty()) {
        server.authRef = co_await client.setToken(server.id, newToken);
    } else if (existing && existing->hasAuth() && origin(existing->url) != origin(address)) {
        // A stored token was entered for the old address only: it does not follow to another origin.
        co_await client.deleteToken(server.id);
        server.authRef.clear();
    }
    // Written after the token step, so the record holds the reference that step left: new, kept or
    // cleared. This happens even if the page has closed meanwhile.
    prefs().upsertMcpServer(server);
    client.forget(server.id);
    if (self) {
        self->m_tests.remove(server.id);
        emit self->changed();
        // Not awaited: the save is reported without waiting for the test, so an unreachable server
        // can still be saved.
        self->runTest(server);
    }
    co_return std::nullopt;
}

} // namespace corvane::assistant
