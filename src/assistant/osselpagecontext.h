#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace corvane::webview {
class IWebViewController;
}

namespace corvane::assistant {

// The active page: the one that most recently finished loading in a regular tab of the browser
// page (address, title, and the web view that shows it); never a private tab's. The browser page keeps it current; the dispatcher and the
// answer service read it to act on or read from that page.
class OsselPageContext : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ urlText NOTIFY changed)
    Q_PROPERTY(QString title READ titleText NOTIFY changed)
    Q_PROPERTY(bool hasActivePage READ hasActivePage NOTIFY changed)
public:
    static OsselPageContext &instance();

    std::optional<QString> url() const { return m_url; }
    std::optional<QString> title() const { return m_title; }
    QString urlText() const { return m_url.value_or(QString()); }
    QString titleText() const { return m_title.value_or(QString()); }
    // Null once its view is gone.
    webview::IWebViewController *controller() const { return m_controllerObject ? m_controller : nullptr; }
    bool hasActivePage() const { return m_url && !m_url->isEmpty(); }

    // Listeners hear at most one change per call, and only of a real change.
    void update(webview::IWebViewController *controller, const std::optional<QString> &title,
                const std::optional<QString> &url);
    void clear();

    // Runs a script in the active page's view and answers its result as text (a string result
    // decoded from the engine's JSON form); nothing without a view or when the script fails.
    QCoro::Task<std::optional<QString>> runJavaScriptReturning(QString script);

    // Keeps the context on the browser pages' regular tabs: every finished load of a regular tab's
    // view makes that view, its title (read from the page) and the address the active page; a
    // finished load in a private tab, and a page that goes, clear it. Called once by the
    // assistant's install.
    static void followBrowserPages();

    // The text form of a script result in the engine's JSON: a string decoded, anything else as
    // written. Nothing for text that is no JSON value.
    static std::optional<QString> decodeScriptResult(const QString &json);

signals:
    void changed();

private:
    using QObject::QObject;

    std::optional<QString> m_url;
    std::optional<QString> m_title;
    QPointer<QObject> m_controllerObject;
    webview::IWebViewController *m_controller = nullptr;
};

} // namespace corvane::assistant
