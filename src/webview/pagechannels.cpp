#include "webview/pagechannels.h"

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
    // A page can post without end; a megabyte is more than any of our page scripts sends.
    if (message.size() > 1024 * 1024)
        return;
    emit posted(m_name, message);
}

} // namespace corvane::webview
