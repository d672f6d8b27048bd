/*
 * Keeps the lists of channel names and turns what pages post into checked messages. Text arrives
 * either through an endpoint, which passes it on under its own name, or as an outbox's JSON, which
 * readWorldMail filters.
 */
#include "webview/pagechannels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace corvane::webview {

namespace PageChannels {

QStringList all()
{
    return {Media, ImageLongPress, LinkLongPress, Popup, OAuth, UserGesture, Payment,
            UserScriptBridge, ExtInstall, Credentials, Clipboard, SitePermission, FindInPage, ExtBridge, AdBlock};
}

QStringList ownWorldChannels()
{
    return {UserScriptBridge, ExtBridge};
}

QList<WorldLetter> readWorldMail(const QString &json)
{
    // Text that is not a JSON array gives an empty array here, and so no letters.
    const QJsonArray posted = QJsonDocument::fromJson(json.toUtf8()).array();
    const QStringList channels = ownWorldChannels();
    QList<WorldLetter> letters;
    for (const QJsonValue &item : posted) {
        const QJsonArray pair = item.toArray();
        // at() past the end gives an undefined value and toString() then an empty text, so odd
        // items need no check first. ["GMChannel","hi"] is kept; ["GMChannel",5] and
        // ["CorvaneMedia","hi"] are dropped.
        const QString channel = pair.at(0).toString();
        if (pair.size() == 2 && pair.at(1).isString() && channels.contains(channel))
            letters.append({channel, pair.at(1).toString()});
    }
    return letters;
}

bool isKnown(const QString &name)
{
    return all().contains(name);
}

bool isValidName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

} // namespace PageChannels

ChannelEndpoint::ChannelEndpoint(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

void ChannelEndpoint::postMessage(const QString &message)
{
    // A page can post without end: the view drops what is past PageChannels::kMaxMessageChars.
    emit posted(m_name, message);
}

} // namespace corvane::webview
