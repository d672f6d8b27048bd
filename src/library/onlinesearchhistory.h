#pragma once

#include <QStringList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::library {

// The recent online audio searches: newest first, at most 8, trimmed, never blank, no two equal
// when case is ignored. The library page and its search read and change it.
class OnlineSearchHistory {
public:
    static constexpr QLatin1StringView kKey{"corvane_audio_search_history_v1"};
    static constexpr int kMaxEntries = 8;

    static QStringList read(const platform::PrefsStore &prefs);
    // The query first; an earlier entry equal to it (case ignored) goes, the ninth drops off.
    static void push(platform::PrefsStore &prefs, const QString &query);
    static void removeOne(platform::PrefsStore &prefs, const QString &query);
    static void clear(platform::PrefsStore &prefs);
};

} // namespace corvane::library
