#pragma once

#include "settings/mcpserver.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::assistant {

class OsselMcpService;

// The tool-server settings page: every configured server with its switch, the result of its last
// test during this visit, and the editor's save (the token into the secure store, never shown
// again). The list is the preferences record's; tests and saves go through the tool-server client,
// the one of its engine's AssistantViews table (taken as the engine starts it) or the one it is made
// with in C++ (the engine makes it as McpServersPageView).
class McpServersPageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // Maps of id, name, url, enabled, hasAuth, statusKind ("untested", "testing", "reachable",
    // "unreachable") and statusText.
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
public:
    // mcp outlives the state.
    explicit McpServersPageState(OsselMcpService &mcp, QObject *parent = nullptr);

    struct TestState {
        bool testing = false;
        int toolCount = 0;
        std::optional<QString> error;
    };

    bool loaded() const { return m_loaded; }
    QVariantList servers() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void setServerEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void testServer(const QString &id);
    // After the user confirmed: the token, the cached tools and the record go.
    Q_INVOKABLE void deleteServer(const QString &id);
    // The editor's save: empty text when saved (the sheet closes), else the URL field's error.
    // existingId is empty for a new server. The editor's saving flag follows savingChanged.
    Q_INVOKABLE void save(const QString &existingId, const QString &name, const QString &url, const QString &token,
                          bool enabled);
    Q_INVOKABLE bool hasAuth(const QString &id) const;

    // The part a save can refuse, for tests: the URL error text, or none.
    static std::optional<QString> urlError(const QString &url);
    static QString newServerId();
    QCoro::Task<std::optional<QString>> saveTask(QString existingId, QString name, QString url, QString token, bool enabled);

signals:
    void changed();
    // The editor's outcome: saved (close the sheet) or the URL field's error.
    void saved();
    void saveRefused(const QString &urlError);

protected:
    // The view's state, whose client its engine hands it as it starts it (take).
    McpServersPageState();
    void take(OsselMcpService &mcp) { m_mcp = &mcp; }

private:
    QCoro::Task<> runTest(settings::McpServer server);
    std::optional<settings::McpServer> serverWithId(const QString &id) const;
    OsselMcpService &mcp() const;

    // Set by the constructor that takes it, or by the view's engine.
    OsselMcpService *m_mcp = nullptr;

    bool m_loaded = false;
    QHash<QString, TestState> m_tests;
};

// McpServersSettingsPage.qml's McpServersPageState: the engine makes it and hands it the client of
// the AssistantViews attached to it.
class McpServersPageView : public McpServersPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(McpServersPageState)
public:
    McpServersPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::assistant
