#pragma once

#include "navigation/searchsuggestions.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::platform {
class HttpClient;
class PrefsStore;
}

namespace corvane::navigation {

class CustomEngineStore;
class HomeShortcuts;
class StartLists;

// The start page's search field: its text and focus (from the view), the rows under it, the
// overlay, voice input, a typed link offered to the quick downloader, the chosen engine's icon and
// its picker, and the most visited chips. Each property tells its own readers.
class StartSearch : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The field's text and focus come from the view; every change runs the listeners.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    // Rows under the field: {label, value, isSearch, icon}.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY overlayOpenChanged)
    Q_PROPERTY(bool isMediaUrl READ isMediaUrl NOTIFY isMediaUrlChanged)
    Q_PROPERTY(bool voiceListening READ voiceListening NOTIFY voiceChanged)
    Q_PROPERTY(bool voiceSearching READ voiceSearching NOTIFY voiceChanged)
    Q_PROPERTY(QString appLanguageCode READ appLanguageCode NOTIFY appLanguageCodeChanged)
    // The chosen engine's icon for the field: a built-in engine's bundled icon, the icon a custom
    // engine was given, else the icon of its page (the shared site icon cache's, by host).
    Q_PROPERTY(QString engineIconUrl READ engineIconUrl NOTIFY engineChanged)
    Q_PROPERTY(QString engineIconPage READ engineIconPage NOTIFY engineChanged)
    // Up to three chips {host, shownHost, label, url}; in edit mode without the shortcuts' sites.
    Q_PROPERTY(QVariantList mostVisited READ mostVisited NOTIFY mostVisitedChanged)
public:
    // What the field asks of the start screen it serves.
    struct Screen {
        std::function<platform::PrefsStore &()> store;
        std::function<bool()> mounted;
        std::function<void(const QString &url)> openBrowser;
        std::function<void(const QString &url)> openMediaSaver;
        // The client the web suggestions are fetched through.
        std::function<platform::HttpClient &()> http;
        // The user's own search engines, beside the built-in ones.
        std::function<CustomEngineStore &()> engines;
    };
    StartSearch(StartLists &lists, HomeShortcuts &tiles, Screen screen, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    QVariantList suggestions() const;
    const QList<Suggestion> &suggestionList() const { return m_suggestions; }
    bool overlayOpen() const { return m_overlayOpen; }
    bool isMediaUrl() const { return m_isMediaUrl; }
    bool voiceListening() const { return m_voiceListening; }
    bool voiceSearching() const { return m_voiceSearching; }
    QString appLanguageCode() const { return m_appLanguageCode; }
    QString engineIconUrl() const;
    QString engineIconPage() const;
    QVariantList mostVisited() const;

    // The engine and the app language followed; the stored app language read.
    void follow();
    void readAppLanguage();
    // The screen goes: the typing pause with it.
    void stop() { m_suggestPause.cancel(); }

    // The rows of an empty focused field, the suggestion service's request and its language.
    QList<Suggestion> recentSuggestions() const;
    QUrl suggestUrl(const QString &query) const;
    QString effectiveLangCode() const;
    QCoro::Task<> fetchAutoComplete(QString query);

    Q_INVOKABLE void submit(const QString &text);
    Q_INVOKABLE void tapSuggestion(int index);
    // A row tapped in the view: by its own value, so a search ended by the same tap (on the
    // overlay behind it) still opens what the row showed.
    Q_INVOKABLE void tapSuggestionRow(const QString &value, bool isSearch);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void releaseFocus();
    Q_INVOKABLE void startVoiceSearch();
    Q_INVOKABLE QString voiceStatusLabel() const;
    // A chip tapped: a shortcut in edit mode, else its page.
    Q_INVOKABLE void tapMostVisited(int index);
    // The engine picker: the built-in engines, then the user's own {id, name, logo, page, selected}.
    Q_INVOKABLE QVariantList enginePickerRows() const;
    Q_INVOKABLE void chooseEngine(const QString &id);
    Q_INVOKABLE void showEnginePicker();
    // The first start screen of the program hands the keyboard to its search field: true once per
    // process. The field then has the keyboard without its suggestions over the screen, which come
    // with the first key or a new press in it.
    Q_INVOKABLE bool claimStartFocus();
    // The field has the keyboard back without the user asking (its page swiped back in front, the
    // window raised again): typing opens the suggestions, the focus alone does not.
    Q_INVOKABLE void takeQuietFocus() { m_quietFocus = true; }
    // The tab button's count as it shows it.
    Q_INVOKABLE static QString tabBadgeText(int count) { return SearchSuggestions::badgeText(count); }
    // The save-media card's subtitle: the first 40 characters, then "…".
    Q_INVOKABLE static QString shortQuery(const QString &query);

signals:
    void textChanged();
    void focusedChanged();
    void suggestionsChanged();
    void overlayOpenChanged();
    void isMediaUrlChanged();
    void voiceChanged();
    void appLanguageCodeChanged();
    void engineChanged();
    void mostVisitedChanged();
    // For the view: take the keyboard focus away from the field.
    void focusReleaseRequested();
    // For the view: the engine picker sheet.
    void enginePickerRequested();

private:
    bool mounted() const { return m_screen.mounted(); }
    void onTextChanged();
    void onFocusChange();
    void setSuggestions(QList<Suggestion> list);
    void setOverlayOpen(bool open);
    void setMediaUrl(bool media);
    void setVoice(bool listening, bool searching);
    void offerTyped(const QString &link);
    void dropTypedOffer();

    StartLists &m_lists;
    HomeShortcuts &m_tiles;
    Screen m_screen;
    QString m_text;
    bool m_focused = false;
    // The field took the keyboard at the program's start and shows nothing over the screen yet.
    bool m_quietFocus = false;
    QList<Suggestion> m_suggestions;
    bool m_overlayOpen = false;
    bool m_isMediaUrl = false;
    bool m_voiceListening = false;
    bool m_voiceSearching = false;
    QString m_appLanguageCode;
    // The typing pause before the web suggestions of the search field are asked for.
    platform::TimerHandle m_suggestPause;
    // The typed link waiting for the field to be quiet, and the one last offered from typing.
    QString m_pendingOffer;
    platform::TimerHandle m_offerTimer;
    QString m_offered;
};

} // namespace corvane::navigation
