#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::browser {

// A named, coloured set of tabs, by their positions in the tab list. Stored under
// browser_tab_groups_v1 as [{id, name, color (ARGB integer), indices}]; the creation time is not stored.
struct TabGroup {
    QString id;
    QString name;
    QColor accent;
    QList<int> indices;
    QDateTime createdAt = QDateTime::currentDateTime();

    QJsonObject toJson() const;
    static std::optional<TabGroup> fromJson(const QJsonObject &object);

    static inline const QString prefsKey = QStringLiteral("browser_tab_groups_v1");
    // Groups as stored; positions outside 0..tabCount-1 are dropped, as the tab list may have
    // changed since they were written.
    static QList<TabGroup> load(const platform::PrefsStore &prefs, int tabCount);
    static void save(platform::PrefsStore &prefs, const QList<TabGroup> &groups);
};

} // namespace corvane::browser
