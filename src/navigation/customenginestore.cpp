/*
 * Keeps the user's search engines in memory and mirrors them as one JSON array in the preferences
 * store. Loading replaces the list in one go; adding and removing build a changed copy, swap it in
 * with a signal, then write the whole list back. Nothing is read until load() is called, and a
 * change made before that would overwrite the stored list with the shorter one in memory.
 */
#include "navigation/customenginestore.h"

#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::navigation {

CustomEngineStore::CustomEngineStore(platform::PrefsStore *store, QObject *parent)
    : settings::CustomEngineList(parent)
    , m_store(store)
{
}

platform::PrefsStore &CustomEngineStore::store() const
{
    // Looked up at each use, so constructing the object with a null store does not touch the
    // process-wide one.
    return m_store ? *m_store : platform::PrefsStore::instance();
}

QJsonObject CustomEngineStore::toJson(const settings::CustomEngineEntry &entry)
{
    return QJsonObject{{QStringLiteral("id"), entry.id},
                       {QStringLiteral("name"), entry.name},
                       {QStringLiteral("searchUrl"), entry.searchUrl},
                       {QStringLiteral("faviconUrl"), entry.faviconUrl ? QJsonValue(*entry.faviconUrl) : QJsonValue()}};
}

std::optional<settings::CustomEngineEntry> CustomEngineStore::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1StringView("id"));
    const QJsonValue name = object.value(QLatin1StringView("name"));
    const QJsonValue url = object.value(QLatin1StringView("searchUrl"));
    const QJsonValue favicon = object.value(QLatin1StringView("faviconUrl"));
    if (!id.isString() || !name.isString() || !url.isString())
        return std::nullopt;
    // A missing or null icon address means none, matching the null that toJson() writes. Another
    // type, such as a number, rejects the entry.
    if (!favicon.isString() && !favicon.isNull() && !favicon.isUndefined())
        return std::nullopt;
    settings::CustomEngineEntry entry{id.toString(), name.toString(), url.toString(), std::nullopt};
    if (favicon.isString())
        entry.faviconUrl = favicon.toString();
    return entry;
}

void CustomEngineStore::load()
{
    const std::optional<QString> text = store().getString(key);
    if (!text)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return;
    // Entries are gathered aside, so one bad entry among several returns with m_engines untouched
    // and no signal sent.
    QList<settings::CustomEngineEntry> list;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            return;
        const auto entry = fromJson(value.toObject());
        if (!entry)
            return;
        list.append(*entry);
    }
    setEngines(std::move(list));
}

void CustomEngineStore::setEngines(QList<settings::CustomEngineEntry> engines)
{
    // Listeners of the signal already see the new list, but add() and remove() write it to the
    // store only afterwards.
    m_engines = std::move(engines);
    emit enginesChanged();
}

void CustomEngineStore::persist()
{
    QJsonArray array;
    for (const settings::CustomEngineEntry &e : std::as_const(m_engines))
        array.append(toJson(e));
    store().setString(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void CustomEngineStore::add(const settings::CustomEngineEntry &entry)
{
    QList<settings::CustomEngineEntry> list = m_engines;
    // Ids are not compared here. If two entries share one, find() returns the earlier and remove()
    // drops both.
    list.append(entry);
    setEngines(std::move(list));
    persist();
}

void CustomEngineStore::remove(const QString &id)
{
    QList<settings::CustomEngineEntry> list = m_engines;
    list.removeIf([&id](const settings::CustomEngineEntry &e) { return e.id == id; });
    setEngines(std::move(list));
    persist();
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // The choice is reset after the list has changed, so it does not go on naming an engine that
    // find() no longer knows. An unknown id leaves the list's content as it was, though the signal
    // and the write still happen.
    if (prefs.searchEngineId() == id)
        prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
}

std::optional<settings::CustomEngineEntry> CustomEngineStore::find(const QString &id) const
{
    for (const settings::CustomEngineEntry &e : m_engines)
        if (e.id == id)
            return e;
    return std::nullopt;
}

} // namespace corvane::navigation
