#pragma once

#include "filtering/userscript.h"
#include "platform/clockwait.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace corvane::extensions {

class ExtensionPopup;
class ExtensionRuntime;

// Extension popups and action clicks: the popup panel over the page (its own view and extension
// channel, one at a time), the options page in a child tab of the active tab, and the action click
// delivered to the background of an extension without a popup page, or whose popup file is gone.
class ExtensionPopups : public QObject {
public:
    // runtime: the page worked in, the native extensions and the backgrounds.
    explicit ExtensionPopups(ExtensionRuntime &runtime);

    void show(const filtering::UserScript &entry, bool popup);
    QCoro::Task<> showAsync(filtering::UserScript entry, bool popup);
    // The popup's panel over the page, replacing the one shown (nativeUrl: the page's address in
    // the engine when the extension runs natively there).
    void showPanel(const filtering::UserScript &entry, const QString &pagePath, const QString &nativeUrl,
                   const platform::SharedCompletion<bool> &warm);
    void close();
    ExtensionPopup *current() const { return m_popup; }
    QCoro::Task<> fireActionOnClicked(filtering::UserScript entry);
    // The tab object of an action click: the current tab, or {"id": 0, "url": "", "title": ""}.
    QString actionClickTabJson() const;
    // The file's address on the extension server (started when needed), or none outside an
    // installed extension's folder.
    QCoro::Task<std::optional<QString>> httpUrlForFilePath(QString filePath);
    // Links that leave the browser: other programs' schemes and the app stores' pages.
    static bool isAppStoreOrExternalLink(const QUrl &url);

private:
    ExtensionRuntime &m_runtime;
    ExtensionPopup *m_popup = nullptr;
};

} // namespace corvane::extensions
