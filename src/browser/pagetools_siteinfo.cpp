// The site information sheet: what the current tab's site looks like to the user (connection,
// last visit, description), and the clearing of that site's cookies it offers.
#include "browser/pagetools.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagetoolsmessages.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "settings/neighbours.h"
#include "webview/cookiemirror.h"
#include "webview/iwebviewcontroller.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::browser {

using webview::IWebViewController;

namespace {

QString text(const char *key, const i18n::Params &params = {})
{
    return i18n::catalogText(QStringLiteral("browser_extra"), QString::fromLatin1(key), params);
}

} // namespace

QString PageTools::siteInfoProbeScript()
{
    // The || chain moves on when a tag is missing or its content is empty, so an empty
    // og:description does not hide a filled one further down. A text of 220 characters stays
    // whole, while one of 221 becomes 217 plus the ellipsis, 218 in all. The script answers with
    // JSON text rather than the bare string, which is why aboutTextFromProbeJson decodes twice.
    return QStringLiteral(
        "(function(){"
        "function pick(s,a){var e=document.querySelector(s);return e?(e.getAttribute(a)||''):'';}"
        "var d=pick('meta[property=\"og:description\"]','content')||pick('meta[name=\"twitter:description\"]','content')"
        "||pick('meta[name=\"description\"]','content')||pick('meta[itemprop=\"description\"]','content')||'';"
        "d=String(d).trim();"
        "if(d.length>220){d=d.substring(0,217)+'\\u2026';}"
        "return JSON.stringify(d);"
        "})()");
}

QString PageTools::aboutTextFromProbe(const webview::ScriptResult &result)
{
    // A failed run gives the same empty text as a page without a description, and
    // showSiteInfoSheet then keeps the tab's title.
    if (!result.ok)
        return {};
    return pagetoolsmessages::aboutTextFromProbeJson(result.json);
}

std::optional<QDateTime> PageTools::lastVisitIn(const QJsonArray &history, const QString &host, const QString &url)
{
    return pagetoolsmessages::lastVisitIn(history, host, url);
}

QString PageTools::formatLastVisited(const QDateTime &visit, const QDateTime &now)
{
    if (!visit.isValid())
        return text("site_info_not_in_history");
    // Each unit is a whole-number division of the one before, so the remainder is dropped: 59
    // seconds is "just now", 119 minutes is 1 hour and 47 hours is 1 day. From 7 full days on the
    // date itself is shown. A visit later than now gives zero or negative minutes and also reads
    // "just now".
    const qint64 minutes = visit.secsTo(now) / 60;
    if (minutes < 1)
        return text("site_info_just_now");
    const qint64 hours = minutes / 60;
    if (hours == 0)
        return text("site_info_minutes_ago", {{QStringLiteral("n"), QString::number(minutes)}});
    const qint64 days = hours / 24;
    if (days == 0)
        return text("site_info_hours_ago", {{QStringLiteral("n"), QString::number(hours)}});
    if (days < 7)
        return text("site_info_days_ago", {{QStringLiteral("n"), QString::number(days)}});
    // The template orders day, month and year as its language does; the month is named in the
    // interface language, in the form a date takes ("5. Dezember", "5 декабря").
    const QDate date = visit.toLocalTime().date();
    const QString month = i18n::formattingLocale(i18n::currentLocale()).monthName(date.month(), QLocale::LongFormat);
    return text("site_info_last_visited", {{QStringLiteral("month"), month}, {QStringLiteral("day"), QString::number(date.day())}, {QStringLiteral("year"), QString::number(date.year())}});
}

// Everything known without the page is gathered first. The script's answer can then only replace
// aboutText, and the sheet is requested once, either at once or when the probe has finished.
void PageTools::showSiteInfoSheet()
{
    BrowserTab *tab = activeTab();
    if (!mounted() || !tab)
        return;
    const QString address = tab->url();
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || address == QLatin1StringView("about:blank") || !url.isValid())
        return;
    // An address without a host stands in for its own host. No history entry's host equals it, so
    // lastVisitIn then finds such a page by its exact address.
    const QString host = url.host().isEmpty() ? address : url.host();
    QString displayHost = host;
    if (displayHost.startsWith(QLatin1StringView("www.")))
        displayHost = displayHost.mid(4);
    const std::optional<QDateTime> lastVisit = lastVisitIn(m_page->history(), host, address);

    QVariantMap info{
        {QStringLiteral("host"), host},
        {QStringLiteral("displayHost"), displayHost},
        {QStringLiteral("secure"), tab->isSecure()},
        {QStringLiteral("isPrivate"), tab->isIncognito()},
        // A private tab asks for no icon: none of its sites lands in the icon cache.
        {QStringLiteral("faviconUrl"), tab->isIncognito() ? QString() : settings::siteIconPage(host)},
        {QStringLiteral("hasLastVisit"), lastVisit.has_value()},
        {QStringLiteral("lastVisitText"),
         formatLastVisited(lastVisit.value_or(QDateTime()),
                           platform::Clock::instance().now())},
        {QStringLiteral("aboutText"), tab->title().trimmed()},
    };
    // Without a view there is nothing to run the probe in, so the sheet goes out with the title as
    // its description.
    IWebViewController *view = tab->controller();
    if (!view) {
        emit m_signals.siteInfoSheetRequested(info);
        return;
    }
    // The tab may be deleted before the script answers; the guarded pointer turns null then, and
    // the continuation can tell. Passing this as context ties the continuation to these tools, so
    // it does not run after they are destroyed.
    const QPointer<BrowserTab> shown(tab);
    view->runScript(siteInfoProbeScript(), webview::ScriptWorld::Application)
        .then(this, [this, shown, info](const webview::ScriptResult &result) mutable {
            // The page may have gone while the probe ran.
            if (!mounted() || !shown)
                return;
            const QString about = aboutTextFromProbe(result);
            if (!about.isEmpty())
                info.insert(QStringLiteral("aboutText"), about);
            emit m_signals.siteInfoSheetRequested(info);
        });
}

// Nothing is deleted here; the deletion is clearSiteCookies, which works on the tab active when it
// is called and not on displayHost.
void PageTools::confirmClearSiteCookies(const QString &displayHost)
{
    if (mounted())
        emit m_signals.clearSiteCookiesConfirmRequested(displayHost);
}

void PageTools::clearSiteCookies()
{
    BrowserTab *tab = activeTab();
    IWebViewController *view = tab ? tab->controller() : nullptr;
    // Only the shown site's cookies go; the sheet's text promises no more and no less.
    if (view && view->cookieMirror())
        purgeCookiesForHost(view, QUrl(tab->url()));
    else
        qCWarning(lcBrowser).noquote() << "[SitePerm] no cookie store to clear";
    if (!mounted())
        return;
    emit m_signals.messageRequested(i18n::BrowserExtraStrings::get(QStringLiteral("site_info_cookies_cleared")), 2000);
    // The reload has to follow the purge, because the page on show was loaded while the old
    // cookies were still there.
    if (view)
        view->reload();
}

} // namespace corvane::browser
