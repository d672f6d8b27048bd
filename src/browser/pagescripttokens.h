#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane::webview {
class IWebViewController;
struct ChannelMessage;
} // namespace corvane::webview

namespace corvane::browser {

// The tokens of the page scripts injected into one web view: one per installed entry, minted by the
// browser page when it injects the entry and kept by the entry's page-side API in closures, which
// adds it to every message on the user-script and extension channels. A channel handler takes the
// entry a message belongs to from here, never from an id the message names; a message without a
// token of this view (the page itself, a forged relay) belongs to no entry.
class PageScriptTokens : public QObject {
    Q_OBJECT
public:
    // The registry of a view, made on first use and gone with the view.
    static PageScriptTokens &of(webview::IWebViewController *view);

    // 128 random bits in hexadecimal, from the system's generator.
    static QString freshToken();

    // The entry's token in this view (the same for every injection into the view).
    QString mint(const QString &entryId);
    std::optional<QString> entryFor(const QString &token) const;
    // The entry that sent a channel message of this view: its "t" (user-script channel) or "token"
    // (extension channel) member must be a token minted here.
    static std::optional<QString> senderOf(webview::IWebViewController *view, const webview::ChannelMessage &message);

private:
    explicit PageScriptTokens(QObject *parent);

    QHash<QString, QString> m_byEntry;
    QHash<QString, QString> m_byToken;
};

} // namespace corvane::browser
