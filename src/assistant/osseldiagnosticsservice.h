#pragma once

#include "settings/mcpserver.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::platform {
class Clipboard;
class HttpClient;
}

namespace corvane::assistant {

class OsselMcpService;

enum class OsselCheckStatus { running,
                              ok,
                              failed };

// One card of the diagnostics screen.
struct OsselCheckResult {
    QString name;
    OsselCheckStatus status = OsselCheckStatus::running;
    QString detail;
    std::optional<QString> raw;
};

// Tests, on demand, every remote service the assistant depends on (the instant-answer service,
// the encyclopedia, the page reader and each enabled tool server) and holds one result per
// service for the diagnostics screen. The probes of a run are in flight together; each updates
// its own row. The assistant's install makes the program's one over the program's client and its
// tool-server client (which the tool servers' probes go through), and the screen's engine hands it
// over from its AssistantViews table.
class OsselDiagnosticsService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Maps of name, status ("running", "ok", "failed"), detail and raw (empty when none).
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The fixed label/value rows of the configuration card, as [label, value] pairs.
    Q_PROPERTY(QVariantList configuration READ configuration CONSTANT)
public:
    // Both outlive the service.
    OsselDiagnosticsService(platform::HttpClient &http, OsselMcpService &mcp, QObject *parent = nullptr);
    static OsselDiagnosticsService *create(QQmlEngine *engine, QJSEngine *);

    static constexpr int kProbeLimitMs = 12000;

    QList<OsselCheckResult> results() const { return m_results; }
    QVariantList resultRows() const;
    bool running() const { return m_running; }
    QVariantList configuration() const;

    QCoro::Task<> runAll();
    Q_INVOKABLE void start();
    // Where copyRaw copies to: the program's clipboard, handed over by the assistant's install
    // (nothing is copied before).
    void copyInto(platform::Clipboard &clipboard) { m_clipboard = &clipboard; }
    Q_INVOKABLE void copyRaw(const QString &raw);

    struct Outcome {
        QString detail;
        bool ok = false;
        std::optional<QString> raw;
    };
    void setResult(int index, const Outcome &outcome);

signals:
    void changed();

private:
    QCoro::Task<Outcome> pingDuckDuckGo();
    QCoro::Task<Outcome> pingWikipedia();
    QCoro::Task<Outcome> pingJina();
    QCoro::Task<Outcome> pingMcp(settings::McpServer server);
    QCoro::Task<> probeInto(int index, QCoro::Task<Outcome> probe);

    platform::HttpClient &m_http;
    OsselMcpService &m_mcp;
    platform::Clipboard *m_clipboard = nullptr;
    QList<OsselCheckResult> m_results;
    bool m_running = false;
    int m_generation = 0;
};

} // namespace corvane::assistant
