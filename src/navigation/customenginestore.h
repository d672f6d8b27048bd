#pragma once

#include "settings/neighbours.h"

#include <QJsonObject>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// The user's own search engines, one JSON list under "custom_search_engines". The main navigation
// loads it at start; the settings' search page adds and removes engines through it; the browser
// preferences search with a chosen one. The composition root makes the program's one and hands it to
// the settings and the start screens.
class CustomEngineStore : public settings::CustomEngineList {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("custom_search_engines");

    // Null store: the process-wide one.
    explicit CustomEngineStore(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);

    QList<settings::CustomEngineEntry> engines() const override { return m_engines; }
    // Reads the stored list; a value that is not a list of well-formed entries changes nothing.
    void load();
    void add(const settings::CustomEngineEntry &entry) override;
    // Also puts the engine choice back on "google" when it named the removed engine.
    void remove(const QString &id) override;
    std::optional<settings::CustomEngineEntry> find(const QString &id) const;

    static QJsonObject toJson(const settings::CustomEngineEntry &entry);
    static std::optional<settings::CustomEngineEntry> fromJson(const QJsonObject &object);

private:
    platform::PrefsStore &store() const;
    void setEngines(QList<settings::CustomEngineEntry> engines);
    void persist();

    platform::PrefsStore *m_store = nullptr;
    QList<settings::CustomEngineEntry> m_engines;
};

} // namespace corvane::navigation
