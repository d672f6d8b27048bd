#pragma once

#include "navigation/shortcut.h"
#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::navigation {

// The add-shortcut sheet's state: the typed text turned into an address, web suggestions fetched
// 300 ms after the last keystroke (each offered as an address too) and a check, 600 ms after it,
// whether a site answers at the typed address. Late answers for an earlier text or host are
// dropped. The suggestion service's host is the "suggest.duckduckgo" service host.
class AddShortcutSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QStringList existingUrls READ existingUrls WRITE setExistingUrls NOTIFY existingUrlsChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int reach READ reachValue NOTIFY reachChanged)
    // The result row for the typed text: its address, host and whether it is there already.
    Q_PROPERTY(QString typedUrl READ typedUrl NOTIFY textChanged)
    Q_PROPERTY(QString typedHost READ typedHost NOTIFY textChanged)
    Q_PROPERTY(bool typedDuplicate READ typedDuplicate NOTIFY textChanged)
    // The suggestion rows: {phrase, url, host, duplicate}, those on the typed host left out.
    Q_PROPERTY(QVariantList suggestionRows READ suggestionRows NOTIFY suggestionsChanged)
public:
    enum class Reach { Unknown,
                       Checking,
                       Reachable,
                       Unreachable };
    Q_ENUM(Reach)

    static constexpr int suggestDelayMs = 300;
    static constexpr int probeDelayMs = 600;
    static constexpr int suggestLimitMs = 6000;
    static constexpr int probeLimitMs = 5000;
    static constexpr int suggestionLimit = 8;
    static constexpr qint64 maxSuggestBytes = 256 * 1024;

    // Made by QML: the suggestions and the probe go through the client of its engine's table.
    explicit AddShortcutSheetState(QObject *parent = nullptr);
    // Made in C++: through http.
    explicit AddShortcutSheetState(platform::HttpClient &http, QObject *parent = nullptr);
    ~AddShortcutSheetState() override;

    // "http(s)://..." as typed; else the text without white space, ".com" added when it has no ".",
    // behind "https://".
    static QString toUrl(const QString &text);
    static bool looksLikeUrl(const QString &text);
    // The second-to-last label of the host, lower-cased (a single label as it is).
    static QString sld(const QString &host);
    // sld of the host when it is one of the sheet's 23 icon keys, else empty.
    static QString matchIconKey(const QString &host);
    static QString deriveLabel(const QString &host);
    static QString hostOf(const QString &address);

    QString text() const { return m_text; }
    QStringList existingUrls() const { return m_existing; }
    void setExistingUrls(const QStringList &urls);
    QStringList suggestions() const { return m_suggestions; }
    bool loading() const { return m_loading; }
    Reach reach() const { return m_reach; }
    int reachValue() const { return int(m_reach); }
    QString typedUrl() const;
    QString typedHost() const;
    bool typedDuplicate() const;
    QVariantList suggestionRows() const;

    Q_INVOKABLE bool isDuplicate(const QString &address) const;
    // Every edit of the field.
    Q_INVOKABLE void onChanged(const QString &text);
    // The shortcut a commit of the text adds, or none for a duplicate or an empty text.
    std::optional<Shortcut> shortcutFor(const QString &text) const;
    // {label, url, iconKey, faviconUrl} of shortcutFor, empty for none.
    Q_INVOKABLE QVariantMap commit(const QString &text) const;

signals:
    void textChanged();
    void existingUrlsChanged();
    void suggestionsChanged();
    void loadingChanged();
    void reachChanged();

private:
    QCoro::Task<> fetch(QString text);
    QCoro::Task<> probe(QString text);
    QCoro::Task<bool> reachable(QString address);
    void setReach(Reach reach);
    void setLoading(bool loading);
    platform::HttpClient &http() const;

    QString m_text;
    QStringList m_existing;
    QStringList m_suggestions;
    bool m_loading = false;
    Reach m_reach = Reach::Unknown;
    platform::TimerHandle m_suggestTimer;
    platform::TimerHandle m_probeTimer;
    platform::HttpClient *m_http = nullptr; // null: the engine's table
};

} // namespace corvane::navigation
