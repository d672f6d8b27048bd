#pragma once

#include "webview/iwebviewcontroller.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>


namespace corvane::desktop {

// Reader mode: the article of a tab's page as clean text in one of three colour presets. The
// extraction runs once, on a copy of the document, and the page then never touches the tab again.
class ReaderModePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY articleChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY articleChanged)
    Q_PROPERTY(QVariantMap article READ article NOTIFY articleChanged)
    // Each block of the article that shows: {tag, text} or {tag: "img", src}.
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY articleChanged)
    Q_PROPERTY(int preset READ preset WRITE setPreset NOTIFY presetChanged)
    // {nameKey, background, text, serif} of the three presets, in chip order.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
public:
    explicit ReaderModePageState(QObject *parent = nullptr);

    webview::IWebViewController *controller() const { return m_controller; }
    // Setting the controller runs the extraction, once.
    void setController(webview::IWebViewController *controller);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    bool loading() const { return m_loading; }
    QString errorKey() const { return m_errorKey; }
    QVariantMap article() const { return m_article; }
    QVariantList blocks() const;
    int preset() const { return m_preset; }
    void setPreset(int preset);
    QVariantList presets() const;

    Q_INVOKABLE void share();

    // A script's reply: an object, or its JSON text (possibly encoded once more); none otherwise.
    static std::optional<QVariantMap> decodeArticle(const QString &replyJson);
    static QString extractionScript();

signals:
    void controllerChanged();
    void urlChanged();
    void articleChanged();
    void presetChanged();

private:
    void extract();
    void finish(std::optional<QVariantMap> article);

    QPointer<webview::IWebViewController> m_controller;
    QUrl m_url;
    bool m_loading = true;
    bool m_started = false;
    QString m_errorKey;
    QVariantMap m_article;
    int m_preset = 0;
};

} // namespace corvane::desktop
