#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace corvane::browser {
class PlatformBrowserPageState;
}

namespace corvane::chrome {

// The downloads running in the queue a page's downloads go to (its coordinator's): counted on
// demand, announced on every change of the queue's tasks or of the page's coordinator. A page
// without a coordinator counts none.
class PageDownloadCount : public QObject {
    Q_OBJECT
public:
    explicit PageDownloadCount(QObject *parent = nullptr);

    // Follows this page from now on (none: counts none).
    void follow(browser::PlatformBrowserPageState *page);
    int count() const;

signals:
    void changed();

private:
    void followQueue();

    QPointer<browser::PlatformBrowserPageState> m_page;
    QMetaObject::Connection m_coordinatorConnection;
    QMetaObject::Connection m_queueConnection;
};

} // namespace corvane::chrome
