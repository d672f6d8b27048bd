// The browser page's face of its page tools: PageTools does the work, the page forwards its calls
// and lends it its signals and the page operations it needs.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"

namespace corvane::browser {

using webview::IWebViewController;

// What the tools may do on the page: only these calls of its public face, the picture it was
// opened to search with and the library's history.
class PlatformBrowserPageState::ToolsPage final : public PageTools::Page {
public:
    // Keeps a reference only, so creating the adapter reads nothing from the page; each answer
    // below is fetched when the tools ask.
    explicit ToolsPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    TabListModel *tabs() const override { return m_page.tabs(); }
    int currentIndex() const override { return m_page.currentIndex(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    bool hadRecentUserGesture(const QString &tabId) const override { return m_page.hadRecentUserGesture(tabId); }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag) override
    {
        // Names no script world, so the page's default applies. The result is false for a null
        // controller.
        return m_page.safeRunJS(controller, script, tag);
    }
    QString imageSearchUploadPath() const override { return m_page.m_args.imageSearchUploadPath; }
    // Returned by value: the tools get the history as it stands at this call, and later visits do
    // not appear in an array they already hold.
    QJsonArray history() const override { return m_page.m_library->history(); }

private:
    PlatformBrowserPageState &m_page;
};

// Must run before any forward that uses m_tools, and before ensureController, which connects each
// new view to the tools; none of them tests the pointer. A second run would destroy the former
// PageTools.
void PlatformBrowserPageState::makePageTools()
{
    m_tools = std::make_unique<PageTools>(std::make_unique<ToolsPage>(*this), *this, this);
}

// ---- Forwarded to the tools

void PlatformBrowserPageState::onWebAreaPointerDown(const QPointF &position, double paneWidth)
{
    // The pane width comes only with the press; the move and release calls carry just a position.
    m_tools->onWebAreaPointerDown(position, paneWidth);
}

void PlatformBrowserPageState::onWebAreaPointerMove(const QPointF &position)
{
    m_tools->onWebAreaPointerMove(position);
}

void PlatformBrowserPageState::onWebAreaPointerUp(const QPointF &position)
{
    m_tools->onWebAreaPointerUp(position);
}

// Ends a press without a position, unlike a release.
void PlatformBrowserPageState::onWebAreaPointerCancel()
{
    m_tools->onWebAreaPointerCancel();
}

void PlatformBrowserPageState::showLinkLongPressSheet(BrowserTab *tab, const QString &url, const QString &text)
{
    m_tools->showLinkLongPressSheet(tab, url, text);
}

void PlatformBrowserPageState::showImageLongPressSheet(BrowserTab *tab, const QString &url, const QString &title)
{
    m_tools->showImageLongPressSheet(tab, url, title);
}

// Goes to a static function, so it works without m_tools, as do the other forwards written with
// PageTools:: below.
QString PlatformBrowserPageState::shortenForSheet(const QString &text)
{
    return PageTools::shortenForSheet(text);
}

QString PlatformBrowserPageState::imageSearchUrl(const QString &imageUrl)
{
    return PageTools::imageSearchUrl(imageUrl);
}

// The picture arrives as bytes with its name and type, so the caller has already read it; nothing
// here opens a file.
QString PlatformBrowserPageState::imageSearchUploadScript(const QString &fileName, const QString &mimeType,
                                                          const QByteArray &bytes)
{
    return PageTools::imageSearchUploadScript(fileName, mimeType, bytes);
}

void PlatformBrowserPageState::copyText(const QString &text, const QString &messageKey, const QString &fallback)
{
    m_tools->copyText(text, messageKey, fallback);
}

// The id is passed on unchecked; matching it to an open question is left to the tools.
void PlatformBrowserPageState::answerSitePermissionDialog(int id, bool allowed)
{
    m_tools->answerSitePermissionDialog(id, allowed);
}

void PlatformBrowserPageState::showSiteInfoSheet()
{
    m_tools->showSiteInfoSheet();
}

QString PlatformBrowserPageState::aboutTextFromProbe(const webview::ScriptResult &result)
{
    return PageTools::aboutTextFromProbe(result);
}

// Searches the array it is given, not the page's own library, so the caller picks the history. An
// empty optional keeps "no visit" apart from a date.
std::optional<QDateTime> PlatformBrowserPageState::lastVisitIn(const QJsonArray &history, const QString &host,
                                                               const QString &url)
{
    return PageTools::lastVisitIn(history, host, url);
}

// The present moment is an argument, so the caller can use one instant for several texts.
QString PlatformBrowserPageState::formatLastVisited(const QDateTime &visit, const QDateTime &now)
{
    return PageTools::formatLastVisited(visit, now);
}

void PlatformBrowserPageState::confirmClearSiteCookies(const QString &displayHost)
{
    m_tools->confirmClearSiteCookies(displayHost);
}

// Takes no host: the name given to confirmClearSiteCookies is for display, and the tools settle
// which site is meant.
void PlatformBrowserPageState::clearSiteCookies()
{
    m_tools->clearSiteCookies();
}

} // namespace corvane::browser
