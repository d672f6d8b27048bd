#pragma once

#include "platform/result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvane::browser {
class PlatformBrowserPageState;
}
namespace corvane::webview {
class IWebViewController;
}

namespace corvane::desktop {

// Saves the browser page's active tab for offline reading: the dialog's three formats (the page
// with its resources inlined, its HTML alone, or its text), written by the web engine into a
// private temporary folder and then handed to the saved files (their folders, their list). The
// shortcut layer shows the dialog; the notices go through the services the composition root sets.
// The program makes one; QML reaches it through its engine's table (CommandViews).
class PageSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    struct Services {
        // Copies the file into the saved files and answers its path.
        std::function<QCoro::Task<platform::Result<QString>>(QString sourcePath, QString wantedName)> saveFile;
        // A notice; with an action label, onAction runs when its action is tapped.
        std::function<void(const QString &text, const QString &actionLabel, bool isError, std::function<void()> onAction)> notify;
        // The downloads screen, where the saved page is listed.
        std::function<void()> openDownloads;
        // The folder the temporary files go to.
        std::function<platform::Result<QString>()> tempRoot;
    };

    // No default: the engine that sees one makes a saver of its own instead of asking create.
    explicit PageSaver(QObject *parent)
        : QObject(parent)
    {
    }
    // The saver of the engine's table.
    static PageSaver *create(QQmlEngine *engine, QJSEngine *);
    void setServices(Services services) { m_services = std::move(services); }

    // The browser page's save: the format dialog over its active tab. False when there is no tab.
    bool saveCurrentPage(browser::PlatformBrowserPageState *page);
    bool showFor(webview::IWebViewController *controller);

    bool saving() const { return m_saving; }
    // The dialog's answer: "complete", "html_only" or "text"; the save runs with its notices.
    Q_INVOKABLE void choose(const QString &format);
    Q_INVOKABLE void cancel();

    // One save: the saved file's path, or the text of the error that stopped it.
    QCoro::Task<platform::Result<QString>> save(QPointer<webview::IWebViewController> view, QString format);

    // The page's text from the JSON text of the text script's value; nullopt when it is not a text.
    static std::optional<QString> pageText(const QString &json);

signals:
    void dialogRequested();
    void savingChanged();

private:
    QCoro::Task<> run(QPointer<webview::IWebViewController> view, QString format);
    void notify(const QString &text, const QString &actionLabel = {}, bool isError = false, std::function<void()> onAction = {});

    Services m_services;
    QPointer<webview::IWebViewController> m_target;
    bool m_saving = false;
};

} // namespace corvane::desktop
