/*
 * Keeps the one dialog the screen can show and carries out its buttons. The show methods store the
 * kind, link, domain and platform name through open(), which emits changed(); title(), body() and
 * buttons() then work out the content from the kind. A pressed button comes back to action() by
 * name, and its handler closes the dialog before it acts. Signing in awaits the browser page and,
 * when cookies came back, opens the original link there.
 */
#include "quickdl/quickdownloaddialogs.h"

#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clipboard.h"
#include "platform/launcher.h"
#include "quickdl/quickdownloadsources.h"
#include "quickdl/quicklinks.h"
#include "webview/cookiejar.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace corvane::quickdl {

namespace {

QString auth(const char *key, const i18n::Params &vars = {}) { return i18n::AuthCookieStrings::get(QLatin1String(key), vars); }

QString extra(const char *key) { return i18n::catalogText(QStringLiteral("browser_extra"), QLatin1String(key)); }

// The action name comes back to action() as text, so a name used here needs its branch there; an
// unknown name is ignored.
QVariantMap button(const char *action, const QString &text, bool primary = false)
{
    return QVariantMap{{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("text"), text}, {QStringLiteral("primary"), primary}};
}

} // namespace

QuickDownloadDialogs::QuickDownloadDialogs(IBrowserOpener *browser, platform::Launcher &launcher, Hooks hooks, platform::Clipboard &clipboard,
                                           platform::SecureStore &secrets, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_launcher(launcher)
    , m_clipboard(clipboard)
    , m_secrets(secrets)
    , m_hooks(std::move(hooks))
{
}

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
    // Clears the kind alone. m_link and m_domain stay, because the button handlers read them after
    // closing.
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
        // arg() replaces every %1 at once, so the single call fills all three places.
        return QStringLiteral("We couldn't fetch this %1 link directly even with your sign-in. This usually means %1 needs an "
                              "extra session check that only its own page can do.\n\nClick below to open the link in the in-app "
                              "browser — your %1 session is already active there. When the video loads, click the download "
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

// --- What opens a dialog ------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadDialogs::handleLoginRequired(QString source, QString platform)
{
    QPointer<QuickDownloadDialogs> self(this);
    if (!m_mounted)
        co_return;
    // The key comes from the link's own domain, with the caller's platform as the fallback. It is
    // lower-cased because the site list is matched by exact case, so a platform given as "TikTok"
    // is found as "tiktok".
    const QString key = webview::CookieJar::domainKeyForUrl(source).value_or(platform).toLower();
    static const QStringList sessionSites{QStringLiteral("instagram"), QStringLiteral("facebook"), QStringLiteral("tiktok"),
                                          QStringLiteral("twitter")};
    if (sessionSites.contains(key)) {
        const QMap<QString, QString> stored = co_await webview::CookieJar::getAllStored(m_secrets);
        // The object or its screen may be gone once the stored cookies have been read, so both are
        // tested before going on.
        if (!self || !self->m_mounted)
            co_return;
        // A missing entry gives an empty string and a blank one trims to it, so both lead to the
        // sign-in dialog. Other text means a session was stored, and the expired dialog is shown
        // instead.
        if (!stored.value(key).trimmed().isEmpty())
            showSessionExpired(source, key);
        else
            showSignInRequired(source, key);
        co_return;
    }
    // Sites outside the list get a dialog without a sign-in button, filled from the caller's
    // platform rather than the key.
    open(Kind::UnsupportedSignIn, source, platform, i18n::AuthCookieStrings::platformDisplay(platform));
}

void QuickDownloadDialogs::showSignInRequired(const QString &source, const QString &key)
{
    if (m_mounted)
        open(Kind::SignInRequired, source, key, i18n::AuthCookieStrings::platformDisplay(key));
}

void QuickDownloadDialogs::showSessionExpired(const QString &source, const QString &key)
{
    if (m_mounted)
        open(Kind::SessionExpired, source, key, i18n::AuthCookieStrings::platformDisplay(key));
}

void QuickDownloadDialogs::showDownloadFailed(const QString &source)
{
    if (m_mounted)
        open(Kind::DownloadFailed, source, {}, {});
}

void QuickDownloadDialogs::showTorrentHandoff(const QString &link)
{
    if (m_mounted)
        open(Kind::Torrent, link, {}, {});
}

// --- The buttons ---------------------------------------------------------------------------------

void QuickDownloadDialogs::action(const QString &action)
{
    if (action == u"dismiss")
        close();
    else if (action == u"signIn")
        signIn();
    else if (action == u"openInBrowser")
        openInBrowser();
    else if (action == u"tryAnotherLink")
        tryAnotherLink();
    else if (action == u"copyTorrentLink")
        copyTorrentLink();
    else if (action == u"openTorrentApp")
        openTorrentApp();
}

void QuickDownloadDialogs::signIn()
{
    // close() resets m_kind to None, so the kind is saved first. With SignInRequired on show, a
    // test of m_kind after close() would see None and the browser would never open.
    const Kind shown = m_kind;
    close();
    if (shown == Kind::SignInRequired || shown == Kind::SessionExpired)
        openSignInBrowser(m_link, m_domain);
}

void QuickDownloadDialogs::openInBrowser()
{
    const Kind shown = m_kind;
    close();
    // A session-expired link goes straight to the browser page, after the floating button is
    // switched on; a failed download's link goes through the hook.
    if (shown == Kind::SessionExpired) {
        m_hooks.enableFloatingButton();
        if (m_browser)
            m_browser->openBrowserPage({m_link, {}, {}});
    } else if (shown == Kind::DownloadFailed) {
        m_hooks.openInBrowser(m_link);
    }
}

void QuickDownloadDialogs::tryAnotherLink()
{
    // The test comes before close(), so a call that does not belong to the dialog on show leaves
    // it open.
    if (m_kind != Kind::DownloadFailed)
        return;
    close();
    m_hooks.clearForAnotherLink();
}

void QuickDownloadDialogs::copyTorrentLink()
{
    if (m_kind != Kind::Torrent)
        return;
    close();
    m_clipboard.setText(m_link);
    if (m_mounted)
        m_hooks.toast(extra("torrent_copied"), true);
}

void QuickDownloadDialogs::openTorrentApp()
{
    if (m_kind != Kind::Torrent)
        return;
    close();
    // Only magnet links and web links to .torrent files leave the app; anything else could name a
    // local file or another program's scheme.
    bool opened = false;
    // A refused link and a failed launch both leave opened false and end in the same toast. Strict
    // parsing does not repair malformed text, so surrounding spaces are cut first.
    if (QuickLinks::isOpenableTorrentLink(m_link))
        opened = m_launcher.openUrl(QUrl(m_link.trimmed(), QUrl::StrictMode));
    if (!opened && m_mounted)
        m_hooks.toast(extra("torrent_no_app"), false);
}

// Both strings are taken by value, since the coroutine outlives the call and open() may put
// another link into m_link while the sign-in page is up.
QCoro::Task<void> QuickDownloadDialogs::openSignInBrowser(QString source, QString key)
{
    QPointer<QuickDownloadDialogs> self(this);
    if (!m_browser)
        co_return;
    BrowserPageRequest request{webview::CookieJar::loginUrlForDomain(key), key, {}};
    const std::optional<QString> header = co_await m_browser->openBrowserPage(std::move(request));
    if (!self || !self->m_mounted)
        co_return;
    // No header and an empty header both count as no sign-in.
    if (header && !header->isEmpty()) {
        m_hooks.toast(auth("cookies_saved_toast"), true);
        retryAfterSignIn(source);
    } else {
        m_hooks.toast(auth("cookies_missing_toast"), false);
    }
}

void QuickDownloadDialogs::retryAfterSignIn(const QString &source)
{
    if (!m_mounted)
        return;
    // The link is opened in the browser page rather than fetched again, so the floating button is
    // switched on before the page opens.
    m_hooks.enableFloatingButton();
    if (m_browser)
        m_browser->openBrowserPage({source, {}, {source}});
}

} // namespace corvane::quickdl
