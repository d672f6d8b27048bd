#include "chrome/modernsearchbarstate.h"
#include "uikit/pictureprovider.h"

#include "filtering/userscriptviews.h"
#include "i18n/browserwindowstrings.h"
#include "platform/displayhost.h"
#include "platform/extensionids.h"
#include "settings/browserprefs.h"

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace corvane::chrome {

ModernSearchBarState::ModernSearchBarState(QObject *parent)
    : QObject(parent)
{
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::showFullUrlChanged, this,
            &ModernSearchBarState::showFullUrlChanged);
}

ModernSearchBarState::ModernSearchBarState(filtering::UserScriptService &scripts, QObject *parent)
    : ModernSearchBarState(parent)
{
    m_scripts = &scripts;
}

void ModernSearchBarState::classBegin()
{
    if (!m_scripts)
        m_scripts = &filtering::userScriptsOf(*this);
}

bool ModernSearchBarState::showFullUrl() const
{
    return settings::BrowserPrefs::instance().showFullUrl();
}

bool ModernSearchBarState::looksLikeExtensionPath(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(segments.begin(), segments.end(), [](const QString &segment) { return platform::isExtensionId(segment); });
}

std::optional<filtering::UserScript> ModernSearchBarState::extensionForUrl(const QString &address) const
{
    QString id;
    if (address.startsWith(QLatin1StringView("chrome-extension://"))) {
        id = QUrl(address).host().toLower();
    } else if (address.startsWith(QLatin1StringView("file://"))) {
        static const QRegularExpression folder(QStringLiteral("corvane_extensions/(%1)").arg(platform::kExtensionIdForm),
                                               QRegularExpression::CaseInsensitiveOption);
        id = folder.match(address).captured(1).toLower();
    }
    if (id.isEmpty() || !m_scripts)
        return std::nullopt;
    for (const filtering::UserScript &entry : m_scripts->scripts()) {
        if (filtering::UserScriptService::extensionIdOf(entry).value_or(QString()).toLower() == id)
            return entry;
    }
    return std::nullopt;
}

QString ModernSearchBarState::extensionIconSource(const QString &address) const
{
    const std::optional<filtering::UserScript> extension = extensionForUrl(address);
    uikit::PictureProvider::attachFor(this);
    return extension ? extension->iconSource() : QString();
}

QString ModernSearchBarState::pillLabel(const QString &address)
{
    if (address.isEmpty() || address.startsWith(QLatin1StringView("about:")))
        return {};
    const auto extension = [] { return i18n::BrowserExtraStrings::get(QStringLiteral("ext_inspect_extension")); };
    if (address.startsWith(QLatin1StringView("chrome-extension://")))
        return extension();
    if (address.startsWith(QLatin1StringView("file://")))
        return looksLikeExtensionPath(address) ? extension() : i18n::chrome::SettingsStrings::get(QStringLiteral("pill_local_file"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    QString host = platform::displayHost(url.host(QUrl::FullyEncoded));
    if (host.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

QString ModernSearchBarState::formatUrl(const QString &address, bool showFullAddress) const
{
    if (address.isEmpty() || address == QLatin1StringView("about:blank"))
        return {};
    if (address.startsWith(QLatin1StringView("chrome-extension://"))
        || (address.startsWith(QLatin1StringView("file://")) && looksLikeExtensionPath(address))) {
        if (const std::optional<filtering::UserScript> extension = extensionForUrl(address))
            return extension->name;
        return QStringLiteral("Extension");
    }
    const QUrl url(address);
    if (!url.isValid())
        return address;
    const QString shownHost = url.host();
    QString host = platform::displayHost(url.host(QUrl::FullyEncoded));
    if (showFullAddress) {
        // The address as the page gave it, with the host written as the rules allow.
        if (shownHost.isEmpty() || shownHost == host)
            return address;
        const qsizetype at = address.indexOf(shownHost, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return QString(address).replace(at, shownHost.size(), host);
        const QString ace = url.host(QUrl::FullyEncoded);
        const qsizetype aceAt = address.indexOf(ace, 0, Qt::CaseInsensitive);
        return aceAt >= 0 ? QString(address).replace(aceAt, ace.size(), host) : url.toString(QUrl::EncodeUnicode);
    }
    if (host.isEmpty())
        return address;
    // Only a leading "www." goes: "pwww.aypal.com" must not read as "paypal.com".
    if (host.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

} // namespace corvane::chrome
