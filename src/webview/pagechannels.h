#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane::webview {

// The page-to-app channels every tab gets, in registration order. Each is a facade on the tab's
// web channel; until a channel's owner registers a handler, its messages are dropped quietly.
namespace PageChannels {
inline const QString Media = QStringLiteral("CorvaneMedia");
inline const QString ImageLongPress = QStringLiteral("ImageLongPress");
inline const QString LinkLongPress = QStringLiteral("LinkLongPress");
inline const QString Popup = QStringLiteral("CorvanePopup");
inline const QString OAuth = QStringLiteral("CorvaneOAuth");
inline const QString UserGesture = QStringLiteral("CorvaneUserGesture");
inline const QString Payment = QStringLiteral("CorvanePayment");
inline const QString UserScriptBridge = QStringLiteral("GMChannel");
inline const QString ExtInstall = QStringLiteral("ExtInstallChannel");
inline const QString Credentials = QStringLiteral("CorvaneCredentials");
inline const QString Clipboard = QStringLiteral("CorvaneClipboard");
inline const QString SitePermission = QStringLiteral("SitePermChannel");
// The find bar's answers; registered with the others so a page that loaded before the bar opened
// can still answer it.
inline const QString FindInPage = QStringLiteral("FindInPageChannel");
inline const QString ExtBridge = QStringLiteral("CorvaneExtBridge");
// The requests the page rules stopped in the page itself, for the blocked-ad counter.
inline const QString AdBlock = QStringLiteral("CorvaneAdBlock");

// The world mail signal: an own world has posted (it says nothing more); the view collects the mail.
inline const QString WorldMail = QStringLiteral("CorvaneWorldMail");

// The longest message a page or an own world may post, in characters; a longer one is dropped
// whichever way it came.
inline constexpr qsizetype kMaxMessageChars = 1024 * 1024;
// The most an own world's outbox holds between two collections, in characters of all its
// messages; what is posted past it is dropped, as past its 500 messages.
inline constexpr qsizetype kMaxOutboxChars = 4 * kMaxMessageChars;

QStringList all();
// The channels a script of an own world gets: the user-script and extension bridges.
QStringList ownWorldChannels();

// One message an own world posted: the channel it named and its text.
struct WorldLetter {
    QString channel;
    QString message;
};
// The letters an own world's outbox handed the view (the collector script's value, as JSON
// text: a list of [channel, text] pairs), in order: only pairs of an own world's channel and a
// text; anything else is dropped.
QList<WorldLetter> readWorldMail(const QString &json);
bool isKnown(const QString &name);
// A channel name is what JavaScript sees as a global: letters, digits and underscores only.
bool isValidName(const QString &name);
} // namespace PageChannels

// The object a page reaches for one channel name. It takes text only, so nothing but a string
// crosses from the page; the controller it belongs to adds the tab and the view's address.
class ChannelEndpoint : public QObject {
    Q_OBJECT
public:
    ChannelEndpoint(const QString &name, QObject *parent);
    QString name() const { return m_name; }

    Q_INVOKABLE void postMessage(const QString &message);

signals:
    void posted(const QString &channel, const QString &message);

private:
    QString m_name;
};

} // namespace corvane::webview
