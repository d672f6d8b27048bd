/*
 * Merges the private tabs that pages report as open with those kept from closed pages or the
 * stored entry, and writes the result as one JSON entry. Changes to either list announce
 * tabsChanged and then ask for a write, which a single coroutine carries out. That coroutine loads
 * the entry before its first write, so stored tabs join the list instead of being overwritten.
 */
#include "browser/lockedprivatetabs.h"

#include "browser/logging.h"
#include "platform/securestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <QCoroSignal>

namespace corvane::browser {

QString LockedPrivateTabs::encode(const QList<Tab> &tabs)
{
    QJsonArray array;
    for (const Tab &tab : tabs)
        array.append(QJsonObject{{QStringLiteral("url"), tab.url}, {QStringLiteral("title"), tab.title}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<LockedPrivateTabs::Tab> LockedPrivateTabs::decode(const QString &text)
{
    QList<Tab> out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject o = value.toObject();
        const QString url = o.value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            out.append({url, o.value(QStringLiteral("title")).toString()});
    }
    return out;
}

LockedPrivateTabs::LockedPrivateTabs(platform::SecureStore &store, std::function<bool()> enabled, QObject *parent)
    : KeptPrivateTabs(parent)
    , m_store(store)
    , m_enabled(std::move(enabled))
{
}

LockedPrivateTabs::~LockedPrivateTabs() = default;

QCoro::Task<platform::Status> LockedPrivateTabs::load()
{
    // Other changes emit tabsChanged too, so the flag is tested again after each wake-up.
    while (m_loading)
        co_await qCoro(this, &LockedPrivateTabs::tabsChanged);
    if (m_loaded)
        co_return platform::Status();
    m_loading = true;
    const auto stored = co_await m_store.read(QString(kKey));
    // Cleared before either emit, so that woken waiters leave their loop. After a failed read
    // m_loaded stays false, and the next call reads again.
    m_loading = false;
    if (!stored) {
        emit tabsChanged();
        co_return stored.error();
    }
    m_loaded = true;
    // Stored tabs go in front of those kept while the read ran, which holds the list in the order
    // of keeping.
    if (stored.value())
        m_kept = decode(*stored.value()) + m_kept;
    emit tabsChanged();
    co_return platform::Status();
}

// The first tab with an address wins: kept a, b and open b, c give a, b, c, with b's title from
// the kept one.
QList<LockedPrivateTabs::Tab> LockedPrivateTabs::tabs() const
{
    QList<Tab> all;
    QSet<QString> seen;
    const auto add = [&](const QList<Tab> &tabs) {
        for (const Tab &tab : tabs) {
            if (!seen.contains(tab.url)) {
                seen.insert(tab.url);
                all.append(tab);
            }
        }
    };
    add(m_kept);
    for (const auto &entry : m_open)
        add(entry.second);
    return all;
}

void LockedPrivateTabs::setOpenTabs(const QObject *page, const QList<Tab> &tabs)
{
    if (!m_enabled())
        return;
    auto it = std::find_if(m_open.begin(), m_open.end(), [page](const auto &entry) { return entry.first == page; });
    if (it == m_open.end())
        m_open.append({page, tabs});
    else if (it->second == tabs)
        return;
    else
        it->second = tabs;
    emit tabsChanged();
    scheduleWrite();
}

void LockedPrivateTabs::pageClosed(const QObject *page)
{
    auto it = std::find_if(m_open.begin(), m_open.end(), [page](const auto &entry) { return entry.first == page; });
    if (it == m_open.end())
        return;
    // Copied out first, since erasing the entry invalidates the iterator.
    const QList<Tab> left = it->second;
    m_open.erase(it);
    if (!m_enabled() || left.isEmpty())
        return;
    m_kept += left;
    emit tabsChanged();
    scheduleWrite();
}

std::optional<LockedPrivateTabs::Tab> LockedPrivateTabs::takeForReopen(const QString &url)
{
    const QList<Tab> all = tabs();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&url](const Tab &tab) { return tab.url == url; });
    if (it == all.cend())
        return std::nullopt;
    const Tab tab = *it;
    // Only kept tabs are removed; one that is merely open is returned with nothing changed or
    // written.
    if (m_kept.removeIf([&url](const Tab &kept) { return kept.url == url; }) > 0) {
        emit tabsChanged();
        scheduleWrite();
    }
    return tab;
}

void LockedPrivateTabs::enabledChanged()
{
    if (m_enabled())
        return;
    m_kept.clear();
    m_open.clear();
    // Remembered apart from the switch, so the entry is still removed if the switch is on again
    // before the loop gets there.
    m_removeNext = true;
    emit tabsChanged();
    scheduleWrite();
}

void LockedPrivateTabs::scheduleWrite()
{
    if (m_writing) {
        m_dirty = true;
        return;
    }
    // The coroutine runs at once up to its first wait and goes on after the task object is
    // dropped.
    auto task = writeLoop();
    Q_UNUSED(task)
}

QCoro::Task<> LockedPrivateTabs::writeLoop()
{
    m_writing = true;
    do {
        // Reset before the waits: a change made during one sets it again and brings another pass
        // with the newer tabs.
        m_dirty = false;
        if (m_removeNext || !m_enabled()) {
            m_removeNext = false;
            const platform::Status removed = co_await m_store.remove(QString(kKey));
            if (!removed)
                qCWarning(lcBrowser) << "locked private tabs not removed:" << removed.error().message;
        } else {
            // Never over an entry that was not read: its tabs would be lost.
            if (!m_loaded) {
                const platform::Status loaded = co_await load();
                if (!loaded) {
                    qCWarning(lcBrowser) << "locked private tabs not read:" << loaded.error().message;
                    // Ends the loop without writing; the next change starts it afresh and tries
                    // the read again.
                    break;
                }
            }
            const platform::Status written = co_await m_store.write(QString(kKey), encode(tabs()));
            if (!written)
                qCWarning(lcBrowser) << "locked private tabs not stored:" << written.error().message;
        }
        emit this->written();
    } while (m_dirty);
    m_writing = false;
}

} // namespace corvane::browser
