#pragma once

#include <QList>

class QWebEngineDownloadRequest;

namespace corvane::webview {

class QuickWebViewController;
class WebProfile;

// The view whose page asked for an engine download, among views (those of other profiles never
// count), judged by what the views and the profile's requests showed before the download came. The
// engine's own view accessor is never asked: it reads through the page without looking, and that
// page is gone once its tab has closed. In order:
// - a page save: the view waiting for one (the one showing the saved address first);
// - an address the profile requested for a frame from a page a view still shows (a link with a
//   download attribute, a link whose navigation became a download): that view;
// - an address a view went to with no such page behind it (a typed address, a redirect): the view
//   that went there last;
// - a blob address: a view showing a page of the blob's origin;
// - a data address (or a blob of a frame from elsewhere): the only view of the profile, or the
//   only one the user pressed in just before.
// Of several views showing one page, the one the user just pressed in, else the first. None when
// no live view fits (its tab has closed): the caller refuses the download.
QuickWebViewController *viewAskingFor(const QWebEngineDownloadRequest &request, const WebProfile &profile,
                                      const QList<QuickWebViewController *> &views);

} // namespace corvane::webview
