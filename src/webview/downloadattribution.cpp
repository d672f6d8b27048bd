#include "webview/downloadattribution.h"

#include "webview/quickwebviewcontroller.h"
#include "webview/usergesturetracker.h"
#include "webview/webprofiles.h"

#include "platform/origins.h"

#include <QWebEngineDownloadRequest>

namespace corvane::webview {

namespace {

bool pressedJustBefore(const QuickWebViewController *view)
{
    return view->gestureTracker() && view->gestureTracker()->hadRecentUserGesture(view->tabId());
}

// Of the views that fit, the one the user just pressed in, else the first.
QuickWebViewController *pick(const QList<QuickWebViewController *> &fits)
{
    for (QuickWebViewController *view : fits) {
        if (pressedJustBefore(view))
            return view;
    }
    return fits.isEmpty() ? nullptr : fits.first();
}

} // namespace

QuickWebViewController *viewAskingFor(const QWebEngineDownloadRequest &request, const WebProfile &profile,
                                      const QList<QuickWebViewController *> &views)
{
    QList<QuickWebViewController *> own;
    for (QuickWebViewController *view : views) {
        if (view && view->webProfile() == &profile)
            own.append(view);
    }
    const QUrl url = request.url().adjusted(QUrl::RemoveFragment);
    const auto showing = [&own](const QUrl &page) {
        QList<QuickWebViewController *> fits;
        for (QuickWebViewController *view : own) {
            if (view->url().adjusted(QUrl::RemoveFragment) == page)
                fits.append(view);
        }
        return fits;
    };

    if (request.isSavePageDownload()) {
        QList<QuickWebViewController *> waiting;
        for (QuickWebViewController *view : own) {
            if (view->awaitsSavePageDownload())
                (view->url().adjusted(QUrl::RemoveFragment) == url ? waiting.prepend(view) : waiting.append(view));
        }
        return waiting.isEmpty() ? nullptr : waiting.first();
    }

    // A frame request the profile saw for the address, from a page a view still shows: a link with
    // a download attribute, or a link on the page whose navigation became a download.
    if (profile.interceptor()) {
        if (const std::optional<QUrl> page = profile.interceptor()->pageOfFrameRequest(url)) {
            if (QuickWebViewController *view = pick(showing(*page)))
                return view;
        }
    }
    // A navigation no page stands behind (a typed address, a redirect): the view that went there.
    QuickWebViewController *latest = nullptr;
    quint64 latestOrder = 0;
    for (QuickWebViewController *view : own) {
        const std::optional<quint64> order = view->lastWentTo(url);
        if (order && *order > latestOrder) {
            latest = view;
            latestOrder = *order;
        }
    }
    if (latest)
        return latest;

    // A file the page made itself: a blob address names the origin of the page that made it.
    const bool blob = url.scheme() == QLatin1StringView("blob");
    if (!blob && url.scheme() != QLatin1StringView("data"))
        return nullptr;
    if (blob) {
        const QUrl origin(url.path());
        QList<QuickWebViewController *> fits;
        for (QuickWebViewController *view : own) {
            if (platform::sameOrigin(origin, view->url()))
                fits.append(view);
        }
        if (!fits.isEmpty())
            return pick(fits);
    }
    // A data address names none (nor does a blob of a frame from elsewhere): the only view there
    // is, or the only one the user just pressed in.
    if (own.size() == 1)
        return own.first();
    QList<QuickWebViewController *> pressed;
    for (QuickWebViewController *view : own) {
        if (pressedJustBefore(view))
            pressed.append(view);
    }
    return pressed.size() == 1 ? pressed.first() : nullptr;
}

} // namespace corvane::webview
