#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace corvane::webview {

class QuickWebViewController;

// The one record of what the user did in each tab's page: a press, a touch or a key that the window
// system delivered to a tab's web view item, credited to that view's tab. Pop-ups, downloads and
// links to other apps read it. A press on the tab strip, a key typed into the address bar, an event a
// program sends and anything a page posts never count. The web view host owns one.
class UserGestureTracker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultWindowMs = 5000;

    explicit UserGestureTracker(QObject *parent = nullptr);

    // Watches a window that shows web views (each view's input area asks for its own window).
    void watchWindow(QQuickWindow *window);

    bool hadRecentUserGesture(const QString &tabId, qint64 windowMs = defaultWindowMs) const;

    // A load the user started from the app's own controls (a menu row, a link opened in a new tab):
    // the navigation policy treats that tab's navigations within the window as the user's. It is not
    // a gesture on the page and opens no pop-up and starts no download.
    void markUserInitiatedLoad(const QString &tabId);
    bool hadUserInitiatedLoad(const QString &tabId, qint64 windowMs = defaultWindowMs) const;

    // An address the user typed into the address bar and sent in this tab. A file that this load
    // turns into (directly or after the server's redirects) is a download the user asked for;
    // whatever else the page downloads is not.
    static constexpr qint64 typedDownloadWindowMs = 30000;
    void markTypedAddress(const QString &tabId, const QUrl &url);
    // A main-frame redirect in the tab: followed while a typed address is fresh.
    void noteRedirect(const QString &tabId, const QUrl &url);
    // Whether url is the tab's fresh typed address or one of its redirects. A match is used up.
    bool takeTypedDownload(const QString &tabId, const QUrl &url, qint64 windowMs = typedDownloadWindowMs);

    void forgetTab(const QString &tabId);

    // Input reached the view of tabId. Called by the input areas of the views for the real input
    // this tracker saw arrive from the window system.
    void noteGesture(const QString &tabId);

    // Whether event is the window-system input event being delivered right now (for the views'
    // input areas, which see it after the window has handed it on).
    bool isRealInputInFlight(const QEvent *event) const;

signals:
    void gestureNoted(const QString &tabId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void creditFocusedView(QQuickWindow *window);

    QHash<QString, qint64> m_gestures; // tab id → monotonic ms
    QHash<QString, qint64> m_loads;
    struct TypedLoad {
        QList<QUrl> chain; // the typed address, then the redirects of its load
        qint64 atMs = 0;
    };
    QHash<QString, TypedLoad> m_typed;
    QList<QPointer<QQuickWindow>> m_windows;
    // The spontaneous press being delivered: the window hands it to its items synchronously after
    // the filter has seen it; the next event through the filter ends it.
    const QEvent *m_inFlight = nullptr;
    quint64 m_inFlightStamp = 0;
};

// The item a tab's web view sits in (TabWebView.qml). It sees every press and touch the window
// delivers to the view inside it and reports the real ones to the web view host's gesture tracker,
// for its controller's tab; key presses reach the tracker through the window's focus item.
class WebInputArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::webview::QuickWebViewController *controller READ controller WRITE setController NOTIFY
                   controllerChanged)
public:
    explicit WebInputArea(QQuickItem *parent = nullptr);

    QuickWebViewController *controller() const;
    void setController(QuickWebViewController *controller);
    QString tabId() const;
    UserGestureTracker *tracker() const;

signals:
    void controllerChanged();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    // The window's wheel and pinch over this area with zoom meant (Ctrl held, or a pinch) move the
    // page zoom instead of reaching the engine, which would zoom the page by itself.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointer<QObject> m_controller;
    QPointer<QQuickWindow> m_window;
    // What the wheel (in eighths of a degree) and a pinch (in scale) have turned short of a step.
    int m_wheelTurn = 0;
    qreal m_pinchScale = 0;
};

} // namespace corvane::webview
