/*
 * Carries a link to the in-app browser. The methods that take a link there end in open(), which
 * needs a mounted screen and non-blank text, then switches the floating button on and shows the
 * toast before it awaits the page. openAfter() puts a wait in front of it.
 */
#include "quickdl/quickbrowserhandoff.h"

#include "platform/clockdelay.h"
#include "quickdl/quickdownloadsources.h"
#include "quickdl/quicklinkanalysis.h"
#include "quickdl/quicklinks.h"

#include <QPointer>

namespace corvane::quickdl {

QuickBrowserHandoff::QuickBrowserHandoff(IBrowserOpener *browser, Screen screen, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_screen(std::move(screen))
{
}

QCoro::Task<void> QuickBrowserHandoff::open(std::optional<QString> rawInput)
{
    if (!m_screen.mounted())
        co_return;
    const QString text = rawInput.value_or(m_screen.linkText()).trimmed();
    if (text.isEmpty())
        co_return;
    const QString target = QuickLinks::toSafeBrowserUrl(text);
    enableFloatingButton();
    m_screen.showToast(QuickLinkAnalysis::openingInBrowserText(), true);
    if (m_browser) {
        BrowserPageRequest request{target, {}, {target}};
        co_await m_browser->openBrowserPage(std::move(request));
    }
}

QCoro::Task<void> QuickBrowserHandoff::openAfter(qint64 ms, QString link)
{
    // The object may be gone after the wait, so self is tested before m_screen is read.
    QPointer<QuickBrowserHandoff> self(this);
    platform::ClockDelay wait(ms, this);
    co_await wait;
    if (self && self->m_screen.mounted())
        co_await self->open(link);
}

void QuickBrowserHandoff::openMaintenanceLink(const QString &link)
{
    // An empty string passed on would count as a given link, and open() would stop instead of
    // reading the field.
    if (link.isEmpty())
        open();
    else
        open(link);
}

void QuickBrowserHandoff::enableFloatingButton()
{
    if (m_screen.mounted() && m_screen.enableFloatingButton)
        m_screen.enableFloatingButton();
}

} // namespace corvane::quickdl
