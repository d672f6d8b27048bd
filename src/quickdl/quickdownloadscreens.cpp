/*
 * Gives each quick-download view a page state of its own, while all the states work with one set
 * of services. The table of services is stored at construction, and makePage() passes it to each
 * state it creates.
 */
#include "quickdl/quickdownloadscreens.h"

#include <QQmlEngine>

namespace corvane::quickdl {

// The addresses are those of the services, not of the struct's members, so s itself may go after
// this call, while the services must outlive this object and its pages.
QuickDownloadScreens::QuickDownloadScreens(const QuickDownloadScreenServices &s, QObject *parent)
    : QuickDownloadScreens(QuickDownloadPageState::Services{
                               .videoSite = &s.videoSite,
                               .backend = &s.backend,
                               .browser = &s.browser,
                               .reporter = &s.reporter,
                               .makeExtractor = s.makeExtractor,
                               .enableFloatingButton = s.enableFloatingButton,
                               .transfers = &s.transfers,
                               .queue = &s.queue,
                               .notices = &s.notices,
                               .storage = &s.storage,
                               .notifier = s.notifier,
                               .launcher = s.launcher,
                               .http = s.http,
                               .streams = &s.streams,
                               .downloadSucceeded = s.downloadSucceeded,
                               .sessionStarted = s.sessionStarted,
                               .storeLink = s.storeLink,
                               .makePlayer = s.makePlayer,
                               .clipboard = s.clipboard,
                               .secrets = s.secrets,
                           },
                           parent)
{
}

QuickDownloadScreens::QuickDownloadScreens(QuickDownloadPageState::Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QuickDownloadPageState *QuickDownloadScreens::makePage(QObject *parent) const
{
    // A state without a parent would have no owner to delete it, so none is made.
    if (!parent)
        return nullptr;
    auto *page = new QuickDownloadPageState(m_services, {}, parent);
    // The QML engine may otherwise claim an object returned from an invokable call and collect it;
    // with this, deletion stays with the C++ parent.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

} // namespace corvane::quickdl
