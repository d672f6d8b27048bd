// The browser page's link to its ad blocking: PageAdBlocking does the work, the page lends it its
// signals and the page operations it needs.
#include "browser/platformbrowserpagestate.h"

namespace corvane::browser {

class PlatformBrowserPageState::AdBlockingPage final : public PageAdBlocking::Page {
public:
    explicit AdBlockingPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    TabListModel *tabs() const override { return m_page.tabs(); }
    void countBlockedAd() override { m_page.countBlockedAd(); }
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world) override
    {
        return m_page.safeRunJS(controller, script, tag, world);
    }
    ExtensionRuntime &extensions() const override { return *m_page.m_ext; }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makePageAdBlocking()
{
    m_adBlock = std::make_unique<PageAdBlocking>(std::make_unique<AdBlockingPage>(*this), *this, this);
}

} // namespace corvane::browser
