#pragma once

#include "desktop/widgetbridgeservice.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::desktop {

// What the launcher links' quick screens open. Each opener replaces the screen (given as its page
// item) with what it opens, so going back returns to the screen below. The composition root
// attaches them to the engine that makes the screens (uikit::attachTable); a screen made in C++
// takes them in its constructor.
struct WidgetScreenServices {
    std::function<void(QObject *screen, const QString &url)> browser;
    std::function<void(QObject *screen, const QString &url)> onlineMedia;
    std::function<void(QObject *screen, const QString &url)> quickDownload;
    std::function<QString(const QString &query)> searchUrl;
    // False when the address is already a shortcut or the store failed.
    std::function<bool(const QString &label, const QString &url)> addShortcut;
};

// How the quick screens read what is typed.
namespace WidgetLinks {
// Starts with http:// or https://, or holds a dot and no space.
bool looksLikeUrl(const QString &text);
// Trimmed, with https:// in front unless it starts with http:// or https://.
QString normalizeToUrl(const QString &text);
// The host without its first "www."; "Shortcut" when there is none.
QString pinLabel(const QString &url);
// The host without its first "www." (empty without host); the text itself when it is no link.
QString chipLabel(const QString &url);
} // namespace WidgetLinks

// The small search-or-paste screen of the launcher's "search" link (and "play-url" without a link):
// the field opens a search or a link in the browser, or a media link in the player; links pin as
// start-page shortcuts, which show below as chips.
class WidgetSearchEntryScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "search" or "playUrl", set once when the screen is made.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool playMode READ isPlayMode NOTIFY modeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // {label, url} of each loaded shortcut.
    Q_PROPERTY(QVariantList shortcuts READ shortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    // Made by QML: pastes from the clipboard of its engine's table (platform::DesktopLayers) and
    // opens through its engine's WidgetScreenServices.
    explicit WidgetSearchEntryScreenState(QObject *parent = nullptr);
    // Made in C++: from clipboard, through services.
    WidgetSearchEntryScreenState(platform::Clipboard &clipboard, WidgetScreenServices services, QObject *parent = nullptr);

    QString mode() const { return m_playUrl ? QStringLiteral("playUrl") : QStringLiteral("search"); }
    void setMode(const QString &mode);
    bool isPlayMode() const { return m_playUrl; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QVariantList shortcuts() const;
    bool saving() const { return m_saving; }

    Q_INVOKABLE void submit();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void saveCurrentAsShortcut();
    Q_INVOKABLE void openShortcut(const QString &url);
    Q_INVOKABLE void loadShortcuts();
    QCoro::Task<> submitTask();
    QCoro::Task<> saveCurrentAsShortcutTask();
    QCoro::Task<> loadShortcutsTask();

signals:
    void modeChanged();
    void textChanged();
    // The field's text was put there by the screen: the caret goes to its end.
    void textReplaced();
    void shortcutsChanged();
    void savingChanged();
    // A text of the browser-window catalog to show in the message bar.
    void messageRequested(const QString &key);

private:
    // Those it was made with, or its engine's.
    WidgetScreenServices services() const;

    // Null as QML makes it: its engine's.
    platform::Clipboard *m_clipboard = nullptr;
    // None as QML makes it: its engine's.
    std::optional<WidgetScreenServices> m_services;
    bool m_playUrl = false;
    QString m_text;
    QList<WidgetShortcutItem> m_shortcuts;
    bool m_saving = false;
};

// The launcher's "url-open", "url-play" and "url-download" links without a link: one screen in
// three modes that takes a link (or a search) and opens it in the browser, the player or the quick
// downloader, pins links in browser mode and lists recent links.
class WidgetUrlActionsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "browser", "play" or "download", set once when the screen is made.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool browserMode READ isBrowserMode NOTIFY modeChanged)
    Q_PROPERTY(bool playMode READ isPlayMode NOTIFY modeChanged)
    Q_PROPERTY(bool downloadMode READ isDownloadMode NOTIFY modeChanged)
    // Catalog keys of the browser-window texts, and the glyph name and accent of the mode.
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY modeChanged)
    Q_PROPERTY(QString helperKey READ helperKey NOTIFY modeChanged)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY modeChanged)
    Q_PROPERTY(QString hintText READ hintText NOTIFY modeChanged)
    Q_PROPERTY(QString actionKey READ actionKey NOTIFY modeChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY modeChanged)
    // Invalid in browser mode: the theme's primary colour.
    Q_PROPERTY(QColor accent READ accent NOTIFY modeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY textChanged)
    // {label, url} of the recent links that show (the first four).
    Q_PROPERTY(QVariantList recents READ recents NOTIFY recentsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    enum class Mode { Browser,
                      Play,
                      Download };
    static constexpr int shownRecents = 4;

    // Made by QML: pastes from the clipboard of its engine's table (platform::DesktopLayers) and
    // opens through its engine's WidgetScreenServices.
    explicit WidgetUrlActionsScreenState(QObject *parent = nullptr);
    // Made in C++: from clipboard, through services.
    WidgetUrlActionsScreenState(platform::Clipboard &clipboard, WidgetScreenServices services, QObject *parent = nullptr);

    QString mode() const;
    void setMode(const QString &mode);
    bool isBrowserMode() const { return m_mode == Mode::Browser; }
    bool isPlayMode() const { return m_mode == Mode::Play; }
    bool isDownloadMode() const { return m_mode == Mode::Download; }
    QString titleKey() const;
    QString helperKey() const;
    QString hintKey() const;
    QString hintText() const;
    QString actionKey() const;
    QString icon() const;
    QColor accent() const;
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool canSubmit() const { return !m_text.trimmed().isEmpty(); }
    QVariantList recents() const;
    bool saving() const { return m_saving; }

    Q_INVOKABLE void submit();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void openRecent(const QString &url);
    Q_INVOKABLE void saveCurrentAsShortcut();
    Q_INVOKABLE void loadRecents();
    QCoro::Task<> submitTask();
    QCoro::Task<> saveCurrentAsShortcutTask();
    QCoro::Task<> loadRecentsTask();

signals:
    void modeChanged();
    void textChanged();
    void textReplaced();
    void recentsChanged();
    void savingChanged();
    void messageRequested(const QString &key);

private:
    // Those it was made with, or its engine's.
    WidgetScreenServices services() const;

    // Null as QML makes it: its engine's.
    platform::Clipboard *m_clipboard = nullptr;
    // None as QML makes it: its engine's.
    std::optional<WidgetScreenServices> m_services;
    Mode m_mode = Mode::Browser;
    QString m_text;
    QStringList m_recents;
    bool m_saving = false;
};

} // namespace corvane::desktop
