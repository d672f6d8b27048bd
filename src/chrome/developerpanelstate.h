#pragma once

#include "browser/platformbrowserpagestate.h"
#include "platform/canceltoken.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::platform {
class Clipboard;
}

namespace corvane::chrome {

// The developer panel of the browser page: what the page, ad blocking, media detection, the
// installed entries and the downloads look like (as text to copy, too), and in developer mode the
// page's metrics and a script run in the page's main world. Developer mode is stored under
// corvane_browser_dev_mode_v1 and read when the page starts; the metrics, the typed script and the
// last result live as long as the page. The installed entries are its engine's store
// (UserScriptViews, from classBegin), and the text goes to its engine's clipboard
// (platform::DesktopLayers).
class DeveloperPanelState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool developerMode READ developerMode WRITE setDeveloperMode NOTIFY developerModeChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList metricRows READ metricRows NOTIFY metricsChanged)
    Q_PROPERTY(QVariantList allIntercepts READ allIntercepts NOTIFY snapshotChanged)
    Q_PROPERTY(QString scriptInput READ scriptInput WRITE setScriptInput NOTIFY scriptInputChanged)
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY lastResultChanged)
public:
    static constexpr auto devModeKey = "corvane_browser_dev_mode_v1";

    // What the panel shows, read when it opens.
    struct Entry {
        QString name;
        QString sourceType;
        bool enabled = false;
    };
    struct Intercept {
        QString method;
        QString contentType;
        QString url;
    };
    struct Snapshot {
        QDateTime now;
        QString platform;
        int tabs = 0;
        int currentIndex = -1;
        QString url;
        QString title;
        bool incognito = false;
        bool pinned = false;
        bool desktopMode = false;
        std::optional<QString> desktopUserAgent;
        bool adBlock = false;
        int adsBlocked = 0;
        int popupsBlocked = 0;
        std::optional<QString> detectedPlatform;
        bool mediaFlagged = false;
        bool hasMedia = false;
        QString mediaType;
        QString mediaUrl;
        bool mediaIsBlob = false;
        QString mediaId;
        QList<Intercept> intercepts;
        QList<Entry> entries;
        int activeDownloads = 0;
        int completedDownloads = 0;
    };

    explicit DeveloperPanelState(QObject *parent = nullptr);
    // Made in C++ over this store, copying into clipboard.
    DeveloperPanelState(filtering::UserScriptService &scripts, platform::Clipboard &clipboard, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}
    ~DeveloperPanelState() override;

    browser::PlatformBrowserPageState *page() const { return m_page; }
    void setPage(browser::PlatformBrowserPageState *page);
    bool developerMode() const { return m_devMode; }
    // Switches developer mode, stores it, and on reads the metrics.
    void setDeveloperMode(bool on);
    QString scriptInput() const { return m_scriptInput; }
    void setScriptInput(const QString &text);
    QString lastResult() const { return m_lastResult.value_or(QString()); }

    // Reads what the panel shows; false when the page is not shown or has no tabs.
    Q_INVOKABLE bool open();
    QVariantList sections() const;
    QVariantList metricRows() const;
    QVariantList allIntercepts() const;
    // Copies the summary; the message bar says so.
    Q_INVOKABLE void copyAll();
    Q_INVOKABLE void refreshMetrics();
    Q_INVOKABLE void runScript(const QString &script);
    Q_INVOKABLE void resetDetection();
    // Opens the developer tools page for the active tab's view and address; false when there is
    // no such tab or it has no view yet.
    Q_INVOKABLE bool openDevTools();
    Q_INVOKABLE void reinjectDetection();

    static QString summary(const Snapshot &s);
    // The body of the typed script in the wrapper that hands back its value or its error as JSON.
    static QString wrapScript(const QString &script);
    // The panel's text for a wrapped script's answer (the JSON text the view hands back).
    static std::optional<QString> runResultText(const QString &json);
    static QString metricsScript();
    Snapshot snapshot() const { return m_snapshot; }

signals:
    void pageChanged();
    void developerModeChanged();
    void snapshotChanged();
    void metricsChanged();
    void scriptInputChanged();
    void lastResultChanged();
    void messageRequested(const QString &text);

private:
    Snapshot read() const;
    void setLastResult(const QString &text);

    QPointer<browser::PlatformBrowserPageState> m_page;
    QPointer<filtering::UserScriptService> m_scripts;
    // Null as QML makes it: its engine's.
    platform::Clipboard *m_clipboard = nullptr;
    bool m_devMode = false;
    Snapshot m_snapshot;
    QVariantMap m_metrics;
    QString m_scriptInput;
    std::optional<QString> m_lastResult;
    int m_runGeneration = 0;
    // Stops the typed script's answer still decoded on a worker when the panel goes.
    platform::CancelToken m_stop;
};

} // namespace corvane::chrome
