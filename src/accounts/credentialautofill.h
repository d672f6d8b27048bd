#pragma once

#include <QJsonObject>
#include <QHash>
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
// the capture script was injected with; anything else a page posts is dropped. A submit counts only
// after the user's own input in that page (the page's user activation, and a press or key the
// gesture tracker credited to the view just before): a page that submits itself saves nothing. A
// host that already holds another login keeps it until the user takes the update the message bar
// offers.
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

    // How long before the submit the user's input may have been.
    static constexpr qint64 submitGestureWindowMs = 5000;
    // How long the update offer asks for on the message bar (the bar host caps it).
    static constexpr int updateOfferMs = 10000;

    // The login waiting for the user's yes to replace the host's saved one, if any.
    bool hasUpdateOffer(const QString &host) const { return m_offers.contains(host); }
    // The user's answer to the update offer for host.
    void acceptUpdate(const QString &host);
    void declineUpdate(const QString &host);

signals:
    // A login was stored from a page (for tests and the message bar).
    void credentialSaved(const QString &host);
    // A message on the channel was refused (no token, saving off, nothing to save, no user input).
    void messageRefused();
    // A sign-in differs from the host's saved login; the message bar asks whether to update it.
    void updateOffered(const QString &host, const QString &username);
    // A sign-in the store has looked at: saved, already there, or offered as an update.
    void signInHandled(const QString &host);
    // A finished load was looked at; filled tells whether its saved login waits there for the
    // user's first press or key in a form (nothing reaches the page before).
    void fillChecked(const QString &host, bool filled);

private:
    void handleMessage(webview::IWebViewController *controller, const QString &token, const webview::ChannelMessage &message);
    void fill(webview::IWebViewController *controller, const QUrl &url);
    void followSwitches(webview::IWebViewController *controller, const QString &token);

    void offerUpdate(const QString &host, const QString &username, const QString &password, const QString &origin);

    struct Offer {
        QString username;
        QString password;
        QString origin;
        int barId = 0;
    };

    DataTransferService &m_store;
    QHash<QString, Offer> m_offers;
};

} // namespace corvane::accounts
