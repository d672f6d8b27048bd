#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::desktop {

// A start-page shortcut as the quick screens offer it: label and address, neither empty.
struct WidgetShortcutItem {
    QString label;
    QString url;
    bool operator==(const WidgetShortcutItem &) const = default;
};

// What the launcher links' quick screens remember and read: the last search and links they opened,
// the recent links and the start-page shortcuts they offer. Every value lives in the preferences
// store. The notices of changed widget state (audio, shortcuts) have no home-screen widget to
// reach on the desktop and complete at once.
class WidgetBridgeService {
public:
    static constexpr QLatin1StringView lastSearchKey{"widget_last_search"};
    static constexpr QLatin1StringView lastPlayUrlKey{"widget_last_play_url"};
    static constexpr QLatin1StringView lastDownloadUrlKey{"widget_last_download_url"};
    static constexpr QLatin1StringView lastRecentUrlKey{"widget_last_recent_url"};
    static constexpr QLatin1StringView recentSitesKey{"quick_access_sites"};
    static constexpr QLatin1StringView shortcutsKey{"home_shortcuts_v2"};
    static constexpr int maxRecentUrls = 6;
    static constexpr int maxShortcuts = 4;

    static WidgetBridgeService &instance();
    // Tests give a store of their own; otherwise the process-wide one.
    void setPrefs(platform::PrefsStore *prefs) { m_prefs = prefs; }

    QCoro::Task<> rememberSearch(QString query);
    // Also the last recent link.
    QCoro::Task<> rememberPlayUrl(QString url);
    QCoro::Task<> rememberDownloadUrl(QString url);
    QCoro::Task<> rememberRecentUrl(QString url);

    // Up to six links of the quick-access sites, in stored order; nothing when the value is unreadable.
    QCoro::Task<QStringList> loadRecentUrls();
    QCoro::Task<QList<WidgetShortcutItem>> loadShortcuts();
    static QStringList readRecentUrls(const platform::PrefsStore &prefs);
    // The first four stored shortcuts that have both label and address; the defaults when none are
    // stored; nothing when the value is unreadable.
    static QList<WidgetShortcutItem> readShortcuts(const platform::PrefsStore &prefs);
    static QList<WidgetShortcutItem> defaultShortcuts();

    QCoro::Task<> updateAudioState();
    QCoro::Task<> syncFromPrefs();
    QCoro::Task<> refreshAudioWidget();

private:
    platform::PrefsStore &prefs() const;

    platform::PrefsStore *m_prefs = nullptr;
};

} // namespace corvane::desktop
