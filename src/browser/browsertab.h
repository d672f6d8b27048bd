#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>

#include "webview/iwebviewcontroller.h"

namespace corvane::browser {

// One browser tab: what it shows, where it came from, and its web view once one was asked for.
// Owned by the browser page state; the tab strip, the chrome and the tab store read it.
class BrowserTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browser page")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY pinnedChanged)
    Q_PROPERTY(bool isIncognito READ isIncognito CONSTANT)
    Q_PROPERTY(bool isAuthPopup READ isAuthPopup CONSTANT)
    Q_PROPERTY(QString openerTabId READ openerTabId CONSTANT)
    Q_PROPERTY(QString groupId READ groupId NOTIFY groupChanged)
    Q_PROPERTY(QString groupLabel READ groupLabel NOTIFY groupChanged)
    Q_PROPERTY(QString cookieStoreId READ cookieStoreId WRITE setCookieStoreId NOTIFY cookieStoreIdChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller NOTIFY controllerChanged)
    // The security marker's two words, from the view's own account of the shown document (neither:
    // the marker shows nothing).
    Q_PROPERTY(bool isSecure READ isSecure NOTIFY securityChanged)
    Q_PROPERTY(bool isNotSecure READ isNotSecure NOTIFY securityChanged)
    Q_PROPERTY(QStringList navTrail READ navTrail NOTIFY navTrailChanged)
    Q_PROPERTY(int trailIndex READ trailIndex NOTIFY navTrailChanged)
public:
    struct Options {
        QString id; // empty: a fresh one
        bool isPinned = false;
        bool isIncognito = false;
        bool isAuthPopup = false;
        QString openerTabId;
        QString groupId;
        QString groupLabel;
        QString cookieStoreId;
    };

    BrowserTab(const QString &title, const QString &url, const Options &options, QObject *parent = nullptr);
    ~BrowserTab() override;

    // "tab_", the time in microseconds since the epoch, "_", a random 32-bit number in lower-case hex.
    static QString makeId();

    QString id() const { return m_id; }
    QString url() const { return m_url; }
    QString title() const { return m_title; }
    bool isPinned() const { return m_pinned; }
    bool isIncognito() const { return m_incognito; }
    bool isAuthPopup() const { return m_authPopup; }
    QString openerTabId() const { return m_openerTabId; }
    QString groupId() const { return m_groupId; }
    QString groupLabel() const { return m_groupLabel; }
    QString cookieStoreId() const { return m_cookieStoreId; }
    bool isLoading() const { return m_loading; }
    double progress() const { return m_progress; }
    webview::IWebViewController *controller() const { return m_controller; }
    webview::PageSecurity security() const { return m_controller ? m_controller->security() : webview::PageSecurity::None; }
    bool isSecure() const { return security() == webview::PageSecurity::Secure; }
    bool isNotSecure() const { return security() == webview::PageSecurity::NotSecure; }
    QStringList navTrail() const { return m_trail; }
    // The address shown for an extension page loaded from a copy (its served form or its wrapper):
    // while the view reports about:blank the tab shows it; any other address clears it.
    QString localPageUrl() const { return m_localPageUrl; }
    void setLocalPageUrl(const QString &url) { m_localPageUrl = url; }
    int trailIndex() const { return m_trailIndex; }

    void setUrl(const QString &url);
    void setTitle(const QString &title);
    void setPinned(bool pinned);
    void setGroup(const QString &groupId, const QString &groupLabel);
    void setCookieStoreId(const QString &id);
    // The tab follows its view from now on (address, title, loading, progress, trail).
    void setController(webview::IWebViewController *controller);

signals:
    void urlChanged();
    void titleChanged();
    void pinnedChanged();
    void groupChanged();
    void cookieStoreIdChanged();
    void loadingChanged();
    void progressChanged();
    void controllerChanged();
    void securityChanged();
    void navTrailChanged();
    // A page of this tab finished loading (ok false: it failed).
    void pageFinished(const QString &url, const QString &title, bool ok);

private:
    void handlePageStarted(const QUrl &url);
    void setLoading(bool loading);
    void setProgress(double progress);

    QString m_id;
    QString m_url;
    QString m_localPageUrl;
    QString m_title;
    bool m_pinned;
    bool m_incognito;
    bool m_authPopup;
    QString m_openerTabId;
    QString m_groupId;
    QString m_groupLabel;
    QString m_cookieStoreId;
    bool m_loading = true; // from creation until the first load finishes
    double m_progress = 0;
    QPointer<webview::IWebViewController> m_controller;
    QStringList m_trail;
    int m_trailIndex = -1;
};

} // namespace corvane::browser
