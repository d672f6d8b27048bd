#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class BrowsingLibrary;

// The browser page's library operations: bookmarking the active tab's page and saving links for
// later, with the messages they show (nothing is kept from a private tab). The browser page state
// owns one and shows it to QML and callers as its pageLibrary; the messages and the bookmark mark's
// changes are announced on the page's own signals.
class PageLibrary : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // What the library operations take from the page they serve.
    class Page {
    public:
        virtual ~Page() = default;
        virtual BrowserTab *activeTab() const = 0;
        virtual bool privateTabActive() const = 0;
    };

    PageLibrary(std::unique_ptr<Page> page, BrowsingLibrary &library, BrowserPageSignals &out, QObject *parent = nullptr);
    ~PageLibrary() override;

    // Whether the active tab's page is bookmarked.
    bool currentBookmarked() const;
    Q_INVOKABLE void addBookmark();
    // Removes the active tab's bookmark, or adds one.
    Q_INVOKABLE void toggleCurrentBookmark();
    Q_INVOKABLE void saveLinkForLater(const QString &url, const QString &text);

private:
    std::unique_ptr<Page> m_page;
    BrowsingLibrary &m_library;
    BrowserPageSignals &m_signals;
};

} // namespace corvane::browser
