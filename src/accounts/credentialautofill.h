#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

namespace corvane::webview {
class IWebViewController;
struct ChannelMessage;
} // namespace corvane::webview

namespace corvane::accounts {

class DataTransferService;

// The page side of the saved logins: a capture script in the isolated world of the main frame
// posts a submitted sign-in form on the credentials channel (only while the password manager and
// saving are on, never in a private tab), and a finished load of an ordinary tab gets its saved
// login filled in, but only on the very origin it was saved from. Messages carry the per-view token
// the capture script was injected with; anything else a page posts is dropped.
class CredentialAutofill : public QObject {
    Q_OBJECT
public:
    explicit CredentialAutofill(DataTransferService &store, QObject *parent = nullptr);

    // Attaches to one tab's web view.
    void attach(webview::IWebViewController *controller, bool privateTab);

    // "scheme://host:port" of an address, the port always written.
    static QString originOf(const QUrl &url);
    // Whether a saved entry may be offered on the page: the same host, in the same scheme and
    // port as it was saved from; an entry without an origin only on https at the default port.
    static bool mayFill(const QString &host, const QJsonObject &entry, const QUrl &page);
    static QString captureScript(const QString &token);
    static QString fillScript(const QString &origin, const QString &username, const QString &password);

signals:
    // A login was stored from a page (for tests and the message bar).
    void credentialSaved(const QString &host);
    // A message on the channel was refused (no token, saving off, nothing to save).
    void messageRefused();
    // A finished load was looked at; filled tells whether its saved login was handed to it.
    void fillChecked(const QString &host, bool filled);

private:
    void handleMessage(webview::IWebViewController *controller, const QString &token, const webview::ChannelMessage &message);
    void fill(webview::IWebViewController *controller, const QUrl &url);
    void followSwitches(webview::IWebViewController *controller, const QString &token);

    DataTransferService &m_store;
};

} // namespace corvane::accounts
