#pragma once

#include "browser/platformbrowserpagestate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>


namespace corvane::chrome {

// The chrome's share of the browser page: address submission, the back handling with its exit
// hint, and the labels and sizes every bar uses. BrowserPage.qml makes one per page and hands it
// the page state.
class BrowserPageChromeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *page READ page WRITE setPage NOTIFY pageChanged)
public:
    static constexpr int exitHintWindowMs = 1500;
    static constexpr int exitHintDurationMs = 1400;

    explicit BrowserPageChromeState(QObject *parent = nullptr);

    browser::PlatformBrowserPageState *page() const { return m_page; }
    void setPage(browser::PlatformBrowserPageState *page);

    // Where submitted text goes: the AI provider while AI search is on, else an address or a search
    // of the chosen engine. Never empty for non-empty text.
    static QString submissionTarget(const QString &text);
    // Loads submitted text in the current tab (or a new one when there is none).
    Q_INVOKABLE void onTitleSubmitted(const QString &text);
    // The page's back handler: back in the view, else the exit hint, else (a second press within
    // 1.5 s) leave the browser page.
    Q_INVOKABLE void handleBack();

    // The toolbar row's controls from the user's top-bar list: "home" read as "app_home"; unknown
    // and repeated ids, and those the tab strip shows (new tab, private tab, menu), left out;
    // "app_home" first and "url_bar" right after it when the list lacks them.
    Q_INVOKABLE static QStringList toolbarIds(const QStringList &topBarActions);
    Q_INVOKABLE QStringList toolbarIds() const;

    Q_INVOKABLE static QString browserChromeLabel(const QString &key, const QString &fallback);
    Q_INVOKABLE static double chromeFontSize(double base, bool isTablet) { return isTablet ? base + 2 : base; }
    Q_INVOKABLE static double chromeIconSize(double base, bool isTablet) { return isTablet ? base + 4 : base; }

signals:
    void pageChanged();
    // For the message bar host: a text, how long it shows, and red for a failure.
    void messageRequested(const QString &text, int durationMs, bool isError);
    void leaveRequested();

private:
    QPointer<browser::PlatformBrowserPageState> m_page;
    qint64 m_lastBackPressMs = -1;
};

} // namespace corvane::chrome
