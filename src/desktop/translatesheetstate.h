#pragma once

#include "webview/iwebviewcontroller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class HttpClient;
}

class QQmlEngine;
class QJSEngine;

namespace corvane::browser {
class PlatformBrowserPageState;
}

namespace corvane::desktop {

// The sheet in which the user picks the language to translate a tab's page into: the last target
// and the four most recent ones are kept; a choice starts the translation at once, one at a time.
class TranslateSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString target READ target NOTIFY choiceChanged)
    Q_PROPERTY(QStringList recent READ recent NOTIFY choiceChanged)
    Q_PROPERTY(QVariantList recentLanguages READ recentLanguages NOTIFY choiceChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY queryChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
public:
    struct Language {
        QString code;
        QString label;
    };
    static const QList<Language> &table();

    // Made by QML: translates through the client of its engine's table (platform::DesktopLayers),
    // taken as the engine starts it (classBegin).
    explicit TranslateSheetState(QObject *parent = nullptr);
    // Made in C++: through http.
    explicit TranslateSheetState(platform::HttpClient &http, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    webview::IWebViewController *controller() const { return m_controller; }
    void setController(webview::IWebViewController *controller);
    QString target() const { return m_target; }
    QStringList recent() const { return m_recent; }
    QVariantList recentLanguages() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QVariantList languages() const;
    bool running() const { return m_running; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    Q_INVOKABLE void saveTargetAndRun(const QString &code);

signals:
    void controllerChanged();
    void choiceChanged();
    void queryChanged();
    void runningChanged();
    void shownChanged();
    void closeRequested();
    // A message bar for the page the sheet was opened on.
    void messageRequested(const QString &text, int durationMs);

private:
    void runTranslation();
    platform::HttpClient &http() const;

    // Set by the constructor that takes it, or by classBegin.
    platform::HttpClient *m_http = nullptr;
    QPointer<webview::IWebViewController> m_controller;
    QString m_target = QStringLiteral("en");
    QStringList m_recent;
    QString m_query;
    bool m_running = false;
    bool m_shown = true;
};

// Opens the translate sheet over every screen: the key layer that the shell shows around all
// screens hosts it and follows sheetRequested. The program makes one; QML reaches it through its
// engine's table (CommandViews).
class TranslateSheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // No default: the engine that sees one makes a host of its own instead of asking create.
    explicit TranslateSheetHost(QObject *parent)
        : QObject(parent)
    {
    }
    // The host of the engine's table.
    static TranslateSheetHost *create(QQmlEngine *engine, QJSEngine *);

    // The browser page's translate action: the active tab, when its address is not empty and is
    // not an about: page. False when nothing opened.
    bool translatePage(browser::PlatformBrowserPageState *page);
    // Opens the sheet for a tab's page when its address is not empty and not an about: page.
    bool showForTab(webview::IWebViewController *controller);
    // Opens the sheet for a page (none: nothing).
    bool show(webview::IWebViewController *controller);

signals:
    void sheetRequested(corvane::webview::IWebViewController *controller);
};

} // namespace corvane::desktop
