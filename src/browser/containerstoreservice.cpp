/*
 * Keeps the containers in memory and copies the whole list to the preferences after each change.
 * create(), update() and remove() load first, then change the list, store it and emit an event, so
 * a listener finds the change already stored. query() and get() only read memory, so load() must
 * have run before them or they find nothing.
 */
#include "browser/containerstoreservice.h"

#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::browser {

ContainerStoreService::ContainerStoreService(QObject *parent)
    : QObject(parent)
{
}

void ContainerStoreService::load()
{
    if (m_loaded)
        return;
    // Loading happens once; a second pass would append the stored containers to those already in
    // memory.
    m_loaded = true;
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    m_sequence = prefs.getInt(QString::fromLatin1(kSequenceKey)).value_or(0);
    const QString text = prefs.getString(QString::fromLatin1(kListKey)).value_or(QString());
    if (text.isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &v : doc.array()) {
        if (v.isObject())
            m_containers.append(BrowserContainer::fromJson(v.toObject()));
    }
}

QList<BrowserContainer> ContainerStoreService::query(const QString &name) const
{
    // An empty name means no filter. Names need not be unique, so a search can return several
    // containers.
    if (name.isEmpty())
        return m_containers;
    QList<BrowserContainer> out;
    for (const BrowserContainer &c : m_containers) {
        if (c.name == name)
            out.append(c);
    }
    return out;
}

std::optional<BrowserContainer> ContainerStoreService::get(const QString &id) const
{
    for (const BrowserContainer &c : m_containers) {
        if (c.cookieStoreId == id)
            return c;
    }
    return std::nullopt;
}

BrowserContainer ContainerStoreService::create(const QString &color, const QString &icon, const QString &name)
{
    load();
    // The counter is stored apart from the list and remove() leaves it alone, so numbers are not
    // reused: after 1, 2 and 3, removing 3 still makes the next one 4.
    ++m_sequence;
    BrowserContainer c;
    c.cookieStoreId = QString::fromLatin1(kIdPrefix) + QString::number(m_sequence);
    c.name = name;
    c.color = color;
    c.icon = icon;
    m_containers.append(c);
    store();
    emit events({ContainerEventType::Created, c});
    return c;
}

std::optional<BrowserContainer> ContainerStoreService::update(const QString &id, const std::optional<QString> &color,
                                                              const std::optional<QString> &icon,
                                                              const std::optional<QString> &name)
{
    load();
    for (BrowserContainer &c : m_containers) {
        if (c.cookieStoreId != id)
            continue;
        // An absent value keeps the field, while a present but empty string overwrites it.
        if (color)
            c.color = *color;
        if (icon)
            c.icon = *icon;
        if (name)
            c.name = *name;
        // Copied before the event, because a listener that adds or removes a container can leave
        // the reference c dangling.
        const BrowserContainer changed = c;
        store();
        emit events({ContainerEventType::Updated, changed});
        return changed;
    }
    return std::nullopt;
}

std::optional<BrowserContainer> ContainerStoreService::remove(const QString &id)
{
    load();
    for (qsizetype i = 0; i < m_containers.size(); ++i) {
        if (m_containers.at(i).cookieStoreId != id)
            continue;
        const BrowserContainer removed = m_containers.takeAt(i);
        store();
        emit events({ContainerEventType::Removed, removed});
        return removed;
    }
    return std::nullopt;
}

void ContainerStoreService::store()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    prefs.setInt(QString::fromLatin1(kSequenceKey), m_sequence);
    QJsonArray list;
    // as_const keeps the loop from detaching, and so copying, a list still shared with a result of
    // query().
    for (const BrowserContainer &c : std::as_const(m_containers))
        list.append(c.toJson());
    prefs.setString(QString::fromLatin1(kListKey), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

} // namespace corvane::browser
