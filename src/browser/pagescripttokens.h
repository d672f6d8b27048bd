#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "webview/webviewtypes.h"

#include <optional>

namespace corvane::webview {
class IWebViewController;
struct ChannelMessage;
} // namespace corvane::webview

namespace corvane::browser {

// The tokens of the page scripts injected into one web view: one per installed entry and document,
// minted by the browser page when it injects the entry and kept by the entry's page-side API in
// closures, which adds it to every message on the user-script and extension channels. A channel
// handler takes the entry a message belongs to from here, never from an id the message names; a
// message without a token of this view's document (the page itself, a forged relay, a token an
// earlier document had) belongs to no entry.
//
// Each navigation of the main frame starts a new generation: what is minted from then on is the new
// document's, and once that document has loaded the tokens of the earlier ones are refused. (Until
// then the old document may still be the one shown: a navigation that turns into a download or is
// stopped leaves it in place, and its scripts keep working.)
class PageScriptTokens : public QObject {
    Q_OBJECT
public:
    // The registry of a view, made on first use and gone with the view.
    static PageScriptTokens &of(webview::IWebViewController *view);

    // 128 random bits in hexadecimal, from the system's generator.
    static QString freshToken();

    // The entry's token in this view's current document (the same for every injection into it),
    // good only for messages posted in the world the entry runs in.
    QString mint(const QString &entryId, webview::ScriptWorld world = webview::ScriptWorld::Application);
    // The world of an owner's page scripts in this view: each extension (by its key) one of its own,
    // each user script (by userScriptOwner) one of its own, the same for the view's whole life. None
    // when the engine has no world left.
    std::optional<webview::ScriptWorld> worldOf(const QString &owner);
    // The owner a user script's world is kept under: never an extension's key.
    static QString userScriptOwner(const QString &entryId) { return QStringLiteral("userscript:") + entryId; }
    // The own worlds handed out so far.
    QList<webview::ScriptWorld> worlds() const;
    // The main frame is about to navigate (the navigation was let through): the next tokens are
    // the coming document's.
    void beginNavigation();
    // A load of the main frame started; one that no navigation announced starts a generation too.
    void documentStarted();
    // The document of the latest load is in place: the tokens of the earlier ones are dropped.
    void documentLoaded();
    std::optional<QString> entryFor(const QString &token) const;
    // The entry that sent a channel message of this view: its "t" (user-script channel) or "token"
    // (extension channel) member must be a token minted here, for the world the message came from.
    static std::optional<QString> senderOf(webview::IWebViewController *view, const webview::ChannelMessage &message);

private:
    explicit PageScriptTokens(QObject *parent);

    struct Minted {
        QString entryId;
        quint64 generation = 0;
        webview::ScriptWorld world = webview::ScriptWorld::Application;
    };
    QHash<QString, int> m_worlds; // owner to world number
    quint64 m_generation = 0;
    bool m_announced = false;          // a navigation began a generation its load has not started yet
    QHash<QString, QString> m_byEntry; // the current generation's only
    QHash<QString, Minted> m_byToken;
};

} // namespace corvane::browser
