#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoroTask>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::accounts {

// The add-site sheet of the site store section: what is typed becomes a site address, the
// autocomplete service's phrases (asked 300 ms after the last edit) are further candidates, and a
// web search is offered instead. AddSiteSheet.qml lays it out; a pick (picked) or a web search
// (webSearchRequested) closes it.
class AddSiteSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The result rows {kind: "add" | "suggestion" | "search", title, subtitle, url, value}, in order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr int debounceMs = 300;
    static constexpr int requestLimitMs = 6000;
    static constexpr int suggestionLimit = 8;
    // An autocomplete answer is a short list; anything past this is no answer.
    static constexpr qint64 maxReplyBytes = 256 * 1024;

    // Made by QML: fetches through the client of its engine's table (platform::DesktopLayers), taken
    // as the engine starts it (classBegin).
    explicit AddSiteSheetState(QObject *parent = nullptr);
    // Made in C++: through http.
    explicit AddSiteSheetState(platform::HttpClient &http, QObject *parent = nullptr);
    ~AddSiteSheetState() override;

    void classBegin() override;
    void componentComplete() override {}

    QString text() const { return m_text; }
    QStringList suggestions() const { return m_suggestions; }
    bool loading() const { return m_loading; }
    QVariantList rows() const;
    bool shown() const { return m_shown; }

    // A site address of a typed text: an http(s) address as typed (trimmed); anything else without
    // its white space, ".com" added when it has no dot, under "https://".
    Q_INVOKABLE static QString toUrl(const QString &text);
    // The autocomplete request for a trimmed text.
    static QUrl autocompleteUrl(const QString &query);
    // The "phrase" texts of an autocomplete answer, in order: none for JSON that is not a list,
    // nothing at all for a body that is not JSON.
    static std::optional<QStringList> parsePhrases(const QByteArray &body);

    // The sheet opened empty, or closed (pending work is dropped, late answers change nothing).
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // Every edit: the rows follow at once, the suggestions 300 ms after the last edit.
    Q_INVOKABLE void onChanged(const QString &text);
    QCoro::Task<> fetch(QString text);
    // A row or Enter: the sheet closes with the site of the text (blank: nothing happens).
    Q_INVOKABLE void commit(const QString &text);
    // The web-search row: the sheet closes with no site, then asks for the search.
    Q_INVOKABLE void chooseWebSearch(const QString &query);

signals:
    void textChanged();
    void suggestionsChanged();
    void loadingChanged();
    void rowsChanged();
    void shownChanged();
    // A site was chosen: its address and, as title, its host.
    void picked(const QString &url, const QString &title);
    void webSearchRequested(const QString &query);

private:
    void setSuggestions(const QStringList &list);
    void setLoading(bool loading);
    void setShown(bool shown);
    platform::HttpClient &http() const;

    // Set by the constructor that takes it, or by classBegin.
    platform::HttpClient *m_http = nullptr;
    QString m_text;
    QStringList m_suggestions;
    bool m_loading = false;
    bool m_shown = false;
    // Bumped at every open and close, so an answer of an earlier opening is not applied.
    int m_session = 0;
    platform::TimerHandle m_debounce;
};

} // namespace corvane::accounts
