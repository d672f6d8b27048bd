#pragma once

#include "platform/canceltoken.h"

#include "webview/iwebviewcontroller.h"

namespace corvane::platform {
class Clipboard;
}

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::desktop {

// The developer tools of one tab's page: its HTML source, what it writes to its console with a
// prompt that evaluates JavaScript in it, and its fetch and XMLHttpRequest calls. The console and
// the requests are recorded inside the page by a hook installed on open (in the page's own world,
// where its console and fetch live) and copied over on Refresh; nothing is stored by the app. The
// developer panel and the assistant open it with a tab's controller and address.
class DevToolsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString elementsStatus READ elementsStatus NOTIFY urlChanged)
    // Each {level, message, icon, color}; color empty for the theme's muted text.
    Q_PROPERTY(QVariantList logs READ logs NOTIFY logsChanged)
    Q_PROPERTY(QString consoleStatus READ consoleStatus NOTIFY logsChanged)
    // Each {url, line, dot}.
    Q_PROPERTY(QVariantList requests READ requests NOTIFY requestsChanged)
    Q_PROPERTY(QString networkStatus READ networkStatus NOTIFY requestsChanged)
    Q_PROPERTY(QString evalResult READ evalResult NOTIFY evalResultChanged)
public:
    struct LogEntry {
        QString level;
        QString message;
    };
    struct NetEntry {
        QString kind;
        QString url;
        QString method;
        int status = 0;
        int durationMs = 0;
        std::optional<QString> error;
    };
    enum class Style { Plain,
                       TagName,
                       Attribute,
                       String,
                       Comment };
    struct Run {
        QString text;
        Style style;
    };

    // The longest source kept; the rest is cut with a note.
    static constexpr qsizetype kMaxSourceChars = 409600;
    // What the hook keeps; a page that set more than this gets only its newest records shown.
    static constexpr qsizetype kMaxLogs = 200;
    static constexpr qsizetype kMaxRequests = 100;

    // Made by QML: copies into the clipboard of its engine's table (platform::DesktopLayers).
    explicit DevToolsPageState(QObject *parent = nullptr);
    // Made in C++: into clipboard.
    explicit DevToolsPageState(platform::Clipboard &clipboard, QObject *parent = nullptr);
    ~DevToolsPageState() override;

    webview::IWebViewController *controller() const { return m_controller; }
    // Setting the controller installs the hook, then reads the source (once).
    void setController(webview::IWebViewController *controller);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QString source() const { return m_source; }
    bool loading() const { return m_loading; }
    QString elementsStatus() const;
    QVariantList logs() const;
    QString consoleStatus() const;
    QVariantList requests() const;
    QString networkStatus() const;
    QString evalResult() const { return m_evalResult; }
    QList<LogEntry> logEntries() const { return m_logs; }
    QList<NetEntry> netEntries() const { return m_net; }

    Q_INVOKABLE void refreshHtml();
    Q_INVOKABLE void refreshLogs();
    Q_INVOKABLE void clearLogs();
    Q_INVOKABLE void refreshNet();
    Q_INVOKABLE void clearNet();
    Q_INVOKABLE void runEval(const QString &input);
    // Copies the source as shown; false (and nothing copied) while it is empty.
    Q_INVOKABLE bool copyHtml();
    // Copies the address of the request row.
    Q_INVOKABLE void copyRequestUrl(int row);
    // The source as styled rich text for the Elements tab.
    Q_INVOKABLE QString highlightedSource(bool dark) const;

    static QString hookScript();
    static QString evaluationScript(const QString &input);
    // The script's value as text: the engine's JSON decoded, and once more when it is a JSON
    // string encoded again; none when the reply is not JSON.
    static std::optional<QString> replyText(const QString &json, QString *error = nullptr);
    static QString cutSource(const QString &text);
    static std::optional<QList<LogEntry>> decodeLogs(const QString &text, QString *error = nullptr);
    static std::optional<QList<NetEntry>> decodeNet(const QString &text, QString *error = nullptr);
    // The result line of an evaluation's reply text; none when it is no object.
    static std::optional<QString> evalLine(const QString &text);
    static QList<Run> highlight(const QString &source);
    static QString styledHtml(const QList<Run> &runs, bool dark);
    static QString netLine(const NetEntry &entry);
    static QColor netDot(const NetEntry &entry);

signals:
    void controllerChanged();
    void urlChanged();
    void sourceChanged();
    void loadingChanged();
    void logsChanged();
    void requestsChanged();
    void evalResultChanged();

private:
    void setLoading(bool on);
    void setSource(const QString &text);
    void setEvalResult(const QString &text);
    void readLogs();
    void readNet();
    platform::Clipboard &clipboard() const;

    // Null as QML makes it: its engine's.
    platform::Clipboard *m_clipboard = nullptr;
    QPointer<webview::IWebViewController> m_controller;
    // Stops the page's replies still decoded on a worker when the tools close.
    platform::CancelToken m_stop;
    QUrl m_url;
    bool m_started = false;
    QString m_source;
    bool m_loading = false;
    QList<LogEntry> m_logs;
    QList<NetEntry> m_net;
    QString m_evalResult;
};

} // namespace corvane::desktop
