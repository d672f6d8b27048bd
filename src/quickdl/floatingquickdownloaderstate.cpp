/*
 * Turns an offered link, text or image into card text and search addresses, and carries out the
 * cards' actions. Actions that open a screen share one path: afterHiding() hides the offer, waits,
 * and then calls the matching function of actions() if the overlay is still mounted. That set is
 * looked up when the delay is over, and a function left unset is skipped. It is the set given to
 * the constructor or else the service's; the service is held weakly and may be absent.
 */
#include "quickdl/floatingquickdownloaderstate.h"

#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/servicehosts.h"
#include "quickdl/quicklinks.h"

#include <QUrl>

#include <algorithm>

namespace corvane::quickdl {

namespace {

// The search and image-search services; their hosts are settings so tests and builds may move them.
QString serviceUrl(const char *name, const char *host, const QString &path, const char *key = nullptr,
                   const QString &value = {})
{
    // The default host is registered before each lookup, so no start-up step has to come first.
    // The value is percent-encoded, so "a&b" becomes "a%26b" and cannot split the query.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QLatin1String(name), QUrl(QLatin1String(host)));
    QString url = hosts.url(QLatin1String(name), path).toString(QUrl::FullyEncoded);
    if (key)
        url += u'?' + QLatin1String(key) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return url;
}

} // namespace

FloatingQuickDownloaderState::FloatingQuickDownloaderState(QObject *parent)
    : QObject(parent)
    , m_service(QuickDownloaderService::current())
{
}

FloatingQuickDownloaderState::FloatingQuickDownloaderState(QuickDownloaderService *service, Services services, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_services(std::move(services))
{
}

const FloatingQuickDownloaderState::Services &FloatingQuickDownloaderState::actions() const
{
    // Gives callers a valid reference even with no service; its functions are unset, so their
    // tests skip the call.
    static const Services none;
    if (m_services)
        return *m_services;
    return m_service ? m_service->overlayActions() : none;
}

void FloatingQuickDownloaderState::setService(QuickDownloaderService *service)
{
    if (m_service == service)
        return;
    m_service = service;
    emit serviceChanged();
}

QString FloatingQuickDownloaderState::formatUrl(const QString &link)
{
    // A link of 51 characters becomes 47 and three dots, so the result is at most 50 long.
    return link.size() <= 50 ? link : link.left(47) + QStringLiteral("...");
}

QString FloatingQuickDownloaderState::extractDomain(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.startsWith(u"www."))
        host = host.mid(4);
    return host;
}

bool FloatingQuickDownloaderState::isQuickDownloadable(const QString &link) { return QuickLinks::isQuickDownloadable(link); }

QString FloatingQuickDownloaderState::quoteText(const QString &text)
{
    // A cut quote is 78 characters long, the ellipsis being a single one; a text of 78 to 80 is
    // still shown whole.
    return text.size() > 80 ? text.left(77) + u'…' : text;
}

double FloatingQuickDownloaderState::cardWidth(double windowWidth)
{
    // A window 400 wide gets a card of 368; below 32 the width stays at 0 instead of turning
    // negative.
    return windowWidth >= 800 ? 600 : std::max(0.0, windowWidth - 32);
}

// A plus sign in the text is already "%2B" when the spaces are replaced, so the two stay distinct:
// "C++ tips" ends as "C%2B%2B+tips".
QString FloatingQuickDownloaderState::textSearchUrl(const QString &text)
{
    // A space goes as "+", every other reserved character percent-encoded.
    return serviceUrl("search.web", "https://www.google.com", QStringLiteral("search"), "q", text)
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

QString FloatingQuickDownloaderState::lensUrl(const QString &source, bool localFile)
{
    // The address cannot carry a local file: it leads to the upload page, or to the service's
    // front page when the source is empty. A remote image goes into the query.
    if (localFile)
        return serviceUrl("image_search", "https://lens.google.com", source.isEmpty() ? QString() : QStringLiteral("upload"));
    return serviceUrl("image_search", "https://lens.google.com", QStringLiteral("uploadbyurl"), "url", source);
}

QString FloatingQuickDownloaderState::imageSearchUrl(const QString &source, bool localFile)
{
    if (localFile)
        return serviceUrl("search.images", "https://images.google.com", QString());
    return serviceUrl("search.web", "https://www.google.com", QStringLiteral("searchbyimage"), "image_url", source);
}

void FloatingQuickDownloaderState::afterHiding(std::function<void()> open)
{
    if (m_service)
        m_service->hideDownloader(true);
    // Two things can happen during the delay: the overlay is destroyed, which clears this pointer,
    // or it is disposed of but still alive, which clears m_mounted. The callers' lambdas capture a
    // plain this and rely on both being tested before they run.
    QPointer<FloatingQuickDownloaderState> self(this);
    platform::Clock::instance().singleShot(kActionDelayMs, this, [self, open = std::move(open)] {
        if (self && self->m_mounted)
            open();
    });
}

void FloatingQuickDownloaderState::navigateToQuickDownload(const QString &link)
{
    // Read before the offer is hidden, so the answer belongs to the offer the card was showing. It
    // becomes the auto-start argument of the quick-download screen.
    const bool fromShare = m_service && m_service->fromShare();
    afterHiding([this, link, fromShare] {
        if (actions().openQuickDownload)
            actions().openQuickDownload(link, false, fromShare);
    });
}

void FloatingQuickDownloaderState::openQuickDownloadAudio(const QString &link)
{
    const bool fromShare = m_service && m_service->fromShare();
    afterHiding([this, link, fromShare] {
        if (actions().openQuickDownload)
            actions().openQuickDownload(link, true, fromShare);
    });
}

void FloatingQuickDownloaderState::openInBrowser(const QString &link)
{
    afterHiding([this, link] {
        if (actions().openBrowser)
            actions().openBrowser(link, {});
    });
}

void FloatingQuickDownloaderState::storeLink(const QString &link)
{
    afterHiding([this, link] {
        if (actions().openLinkStorage)
            actions().openLinkStorage(link);
    });
}

void FloatingQuickDownloaderState::searchText(const QString &text)
{
    const QString url = textSearchUrl(text);
    afterHiding([this, url] {
        if (actions().openBrowser)
            actions().openBrowser(url, {});
    });
}

void FloatingQuickDownloaderState::copyText(const QString &text)
{
    // No screen opens here, so there is no delay and no test for a mounted overlay: the text is
    // copied, the offer hidden and the message shown in one go.
    if (actions().copyText)
        actions().copyText(text);
    if (m_service)
        m_service->hideDownloader(true);
    if (actions().showMessage)
        actions().showMessage(i18n::catalogText(QStringLiteral("floating"), QStringLiteral("fqd_text_copied")), 2000);
}

void FloatingQuickDownloaderState::searchWithLens(const QString &source, bool localFile)
{
    const QString url = lensUrl(source, localFile);
    // The path of a local file travels beside the address, as the second argument of openBrowser;
    // for a remote image it is empty.
    const QString upload = localFile ? source : QString();
    afterHiding([this, url, upload] {
        if (actions().openBrowser)
            actions().openBrowser(url, upload);
    });
}

void FloatingQuickDownloaderState::searchImages(const QString &source, bool localFile)
{
    const QString url = imageSearchUrl(source, localFile);
    afterHiding([this, url] {
        if (actions().openBrowser)
            actions().openBrowser(url, {});
    });
}

void FloatingQuickDownloaderState::close()
{
    if (m_service)
        m_service->hideDownloader(true);
}

void FloatingQuickDownloaderState::startupCheck()
{
    if (m_service)
        m_service->offerStashedShare();
}

} // namespace corvane::quickdl
