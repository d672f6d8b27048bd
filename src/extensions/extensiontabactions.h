#pragma once

#include "filtering/userscript.h"
#include "platform/required.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::browser {
class BrowserTab;
class TabListModel;
}

namespace corvane::extensions {


// Extensions' tab actions: the tab list as extensions see it (one window, a tab id is the index + 1,
// a text holding an integer counts; the active tab skips extension pages back to the web page that
// opened them; private tabs only for extensions that run there, their address and title only with
// the "tabs" permission, host access or on the extension's own page), an extension's code run in a
// tab it may script, and the tabs and options pages a tab's extension channel opens. One of the
// extension runtime's owners; it holds no state of its own and reads the tabs of the page the
// runtime works in.
class ExtensionTabActions {
public:
    // What the owner takes from the runtime it serves.
    struct Runtime {
        // Whether the runtime works in a page that is on screen.
        platform::Required<bool()> mounted;
        // That page's tabs, and the index of its current tab.
        platform::Required<browser::TabListModel *()> tabs;
        platform::Required<int()> currentIndex;
        // A child tab of opener at address (null: the address was refused).
        platform::Required<browser::BrowserTab *(const QString &address, browser::BrowserTab *opener, bool foreground)> openChildTab;
        // A sign-in address opens as a tracked pop-up of opener.
        platform::Required<void(browser::BrowserTab *opener, const QString &address)> openSignInPopup;
        // The extension's options page (a child tab of the active tab).
        platform::Required<void(const filtering::UserScript &entry)> showOptions;
        // The extension whose own page the address is, lower case (empty for any other address).
        platform::Required<QString(const QUrl &url)> extensionIdOfPage;
        // Whether the address is a file under the extensions folder or one of the extension server's.
        platform::Required<bool(const QUrl &url)> isInternalFile;
        // The runtime's one check of an address an extension has a tab opened at.
        platform::Required<bool(const filtering::UserScript &caller, const QUrl &url)> mayOpenFor;
    };

    explicit ExtensionTabActions(Runtime runtime);

    static std::optional<int> requestedTabIndex(const QJsonValue &tabId);
    // A tab id that is no integer (a fraction, a text holding none, a number out of range) names no
    // tab: the query lists every tab the extension sees, and code runs in the current tab.
    static bool seesTab(const filtering::UserScript &entry, const browser::BrowserTab *tab);
    bool seesTabContents(const filtering::UserScript &entry, const browser::BrowserTab *tab) const;
    int activeTabIndex() const;
    QJsonObject tabObject(int index, int activeIndex, bool withContents = true) const;
    QJsonObject queryTabs(const QJsonObject &request, const filtering::UserScript &entry) const;
    // The code of the request in the tab it names (the current tab without one), in the
    // extension's own world there; {} for a tab that is not there or that the extension may not see.
    QCoro::Task<QJsonObject> execInTab(QJsonObject request, filtering::UserScript entry);
    // "openTab" and "openOptions" of a tab's extension channel (no answer).
    void openTab(browser::BrowserTab *tab, const QString &action, const QJsonObject &request, const filtering::UserScript &entry);

private:
    browser::TabListModel *tabs() const { return m_runtime.tabs(); }
    int currentIndex() const { return m_runtime.currentIndex(); }

    Runtime m_runtime;
};

} // namespace corvane::extensions
