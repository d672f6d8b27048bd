#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::chrome {

// The suggestion list under an address field of the chrome: the typed text, matching history
// entries and the web suggestions of the user's engine's suggestion service (as the start page's
// search asks it); the recent pages while the field is empty. The service is asked once the typing
// has rested for the start page's pause, for the resting text only. The pill's panel (Panel)
// ignores notifications that leave the trimmed text unchanged and asks the page-wide private flag;
// the search sheet (Sheet) rebuilds and asks after every notification, and keeps the private flag
// it was opened with. The view feeds every text or cursor change of its field to textChanged and
// reports taps to its owner itself.
class UrlSuggestionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QVariantList history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(bool privateTab READ privateTab WRITE setPrivateTab NOTIFY privateTabChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(QVariantList recents READ recents NOTIFY historyChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
public:
    enum Kind { Panel,
                Sheet };
    Q_ENUM(Kind)

    static constexpr int historyMatchLimit = 4;
    static constexpr int webTakeLimit = 4;
    static constexpr int rowLimit = 8;
    static constexpr int panelRecentLimit = 3;
    static constexpr int sheetRecentLimit = 8;
    static constexpr int requestLimitMs = 2000;
    // The start page's typing pause: one request for a word, not one per keystroke.
    static constexpr int typingPauseMs = 300;

    // Made by QML: the web suggestions come through the client of its engine's table.
    explicit UrlSuggestionsState(QObject *parent = nullptr);
    // Made in C++: through http.
    explicit UrlSuggestionsState(platform::HttpClient &http, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QVariantList history() const { return m_history; }
    void setHistory(const QVariantList &history);
    bool privateTab() const { return m_private; }
    void setPrivateTab(bool privateTab);
    QStringList suggestions() const { return m_suggestions; }
    QString query() const { return m_query; }
    // Visited pages (not about: ones), first 3 for the panel and 8 for the sheet, in history order.
    QVariantList recents() const;

    // Every notification of the field: its whole text. The history rows show at once; the service
    // is asked typingPauseMs later unless another notification came first.
    Q_INVOKABLE void textChanged(const QString &text);
    // A field that starts editing with this text: an empty list, and the text counts as already
    // seen, so the address put in at the start shows nothing until the user changes it.
    Q_INVOKABLE void start(const QString &text);
    // Empties the list (the sheet's clear glyph, a voice transcript).
    Q_INVOKABLE void clear();

    // The typed text, then up to 4 history entries whose address or title contains it in any
    // letter case, each as its title, else its address.
    static QStringList typedRows(const QString &query, const QVariantList &history);
    // The first 4 suggestions of an OpenSearch answer (["q", ["a", ...]], the shape the engines'
    // services answer in); none for any other shape or when one of those four is not a text.
    static std::optional<QStringList> parseAnswer(const QByteArray &body);
    // The current list followed by the fetched texts it lacks (exact comparison), 8 at most.
    static QStringList merged(const QStringList &current, const QStringList &fetched);
    // "globe" for an address-like text (":// " inside, or "www." in front), else "history".
    Q_INVOKABLE static QString rowGlyph(const QString &text);
    // The host of an address without a leading "www." (empty when it does not parse).
    Q_INVOKABLE static QString shownHost(const QString &url);

signals:
    void kindChanged();
    void historyChanged();
    void privateTabChanged();
    void suggestionsChanged();
    void queryChanged();

private:
    void setSuggestions(const QStringList &list);
    QCoro::Task<> fetch(QString query);

    Kind m_kind = Panel;
    QVariantList m_history;
    bool m_private = false;
    QStringList m_suggestions;
    QString m_query;
    // The field's current trimmed text: an answer for any other text is dropped.
    QString m_current;
    platform::TimerHandle m_pause;
    platform::HttpClient *m_http = nullptr; // null: the engine's table
};

} // namespace corvane::chrome
