#include "quickdl/quickdownloaddialogs.h"

#include "i18n/downloadpagestrings.h"
#include "i18n/catalogregistry.h"

#include <QVariantMap>

namespace corvane::quickdl {

namespace {

QString auth(const char *key, const i18n::Params &vars = {}) { return i18n::AuthCookieStrings::get(QLatin1String(key), vars); }

QString extra(const char *key) { return i18n::catalogText(QStringLiteral("browser_extra"), QLatin1String(key)); }

QVariantMap button(const char *action, const QString &text, bool primary = false)
{
    return QVariantMap{{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("text"), text},
                       {QStringLiteral("primary"), primary}};
}

} // namespace

QuickDownloadDialogs::QuickDownloadDialogs(QObject *parent) : QObject(parent) {}

void QuickDownloadDialogs::open(Kind kind, const QString &link, const QString &domain, const QString &platformName)
{
    m_kind = kind;
    m_link = link;
    m_domain = domain;
    m_platformName = platformName;
    emit changed();
}

void QuickDownloadDialogs::close()
{
    if (m_kind == Kind::None)
        return;
    m_kind = Kind::None;
    emit changed();
}

QString QuickDownloadDialogs::title() const
{
    switch (m_kind) {
    case Kind::SignInRequired: return auth("sign_in_required_title");
    case Kind::SessionExpired: return QStringLiteral("Open in browser to download");
    case Kind::UnsupportedSignIn: return auth("unsupported_signin_title");
    case Kind::DownloadFailed: return auth("fetch_failed_title");
    case Kind::Torrent: return extra("torrent_sheet_title");
    case Kind::None: break;
    }
    return {};
}

QString QuickDownloadDialogs::body() const
{
    const i18n::Params vars{{QStringLiteral("platform"), m_platformName}};
    switch (m_kind) {
    case Kind::SignInRequired: return auth("sign_in_required_body", vars);
    case Kind::SessionExpired: {
        const QString p = m_platformName;
        return QStringLiteral("We couldn't fetch this %1 link directly even with your sign-in. This usually means %1 needs an "
                              "extra session check that only its own page can do.\n\nTap below to open the link in the in-app "
                              "browser — your %1 session is already active there. When the video loads, tap the download "
                              "button that appears.")
            .arg(p);
    }
    case Kind::UnsupportedSignIn: return auth("unsupported_signin_body", vars);
    case Kind::DownloadFailed: return auth("fetch_failed_body");
    case Kind::Torrent: return extra("torrent_sheet_body");
    case Kind::None: break;
    }
    return {};
}

QVariantList QuickDownloadDialogs::buttons() const
{
    const i18n::Params vars{{QStringLiteral("platform"), m_platformName}};
    switch (m_kind) {
    case Kind::SignInRequired:
        return {button("dismiss", auth("sign_in_later_button")), button("signIn", auth("sign_in_button", vars), true)};
    case Kind::SessionExpired:
        return {button("dismiss", auth("sign_in_later_button")), button("signIn", QStringLiteral("Sign in again")),
                button("openInBrowser", QStringLiteral("Open in browser"), true)};
    case Kind::UnsupportedSignIn:
        return {button("dismiss", auth("unsupported_signin_button"), true)};
    case Kind::DownloadFailed:
        return {button("dismiss", auth("dismiss_button")), button("tryAnotherLink", auth("try_another_link_button")),
                button("openInBrowser", auth("open_in_browser_button"), true)};
    case Kind::Torrent:
        return {button("copyTorrentLink", extra("torrent_copy_link")), button("openTorrentApp", extra("torrent_open_app"), true)};
    case Kind::None: break;
    }
    return {};
}

} // namespace corvane::quickdl
