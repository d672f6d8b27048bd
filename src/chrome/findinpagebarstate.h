#pragma once

#include "webview/iwebviewcontroller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>


namespace corvane::chrome {

// The find bar's state: injects the find helper into the searched tab's page, sends it the query
// and the steps, and keeps the counter the page reports on the find channel.
class FindInPageBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int current READ current NOTIFY countsChanged)
    Q_PROPERTY(int total READ total NOTIFY countsChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY countsChanged)
public:
    explicit FindInPageBarState(QObject *parent = nullptr);
    ~FindInPageBarState() override;

    webview::IWebViewController *controller() const { return m_controller; }
    void setController(webview::IWebViewController *controller);
    int current() const { return m_current; }
    int total() const { return m_total; }
    QString query() const { return m_query; }
    QString counterText() const;

    static QString helperScript();
    static QString searchScript(const QString &query);

    // Registers the channel on the view and injects the helper (not awaited).
    Q_INVOKABLE void open();
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void next();
    Q_INVOKABLE void prev();
    // Removes the highlights; the view then takes the bar away.
    Q_INVOKABLE void close();

    // A message of the page: {"current": n, "total": n}; anything else is ignored.
    void handleMessage(const QString &payload);

signals:
    void controllerChanged();
    void countsChanged();
    void queryChanged();

private:
    void run(const QString &script);
    void setCounts(int current, int total);

    QPointer<webview::IWebViewController> m_controller;
    int m_current = 0;
    int m_total = 0;
    QString m_query;
    bool m_openPending = false;
};

} // namespace corvane::chrome
