/*
 * Keeps the start page's tiles in step with the stored list. Removing and adding begin with a
 * fresh read of the store, change that copy, write it back and only then show it through set(), so
 * a write that throws leaves the shown tiles as they were. Both ways of adding end in addValue(),
 * which holds the duplicate test. A standard exception from the store becomes a log line with a
 * false result, or the default tiles when loading.
 */
#include "navigation/homeshortcuts.h"

#include "navigation/logging.h"
#include "i18n/applocale.h"

#include <QUrl>

#include <exception>

namespace corvane::navigation {

HomeShortcuts::HomeShortcuts(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
    // The tiles' names follow the app's language.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, &HomeShortcuts::listChanged);
}

void HomeShortcuts::load()
{
    try {
        QList<Shortcut> list = Shortcuts::loadAndRepair(m_hooks.store());
        // Asked after the read, so a list that arrives once the screen has gone is dropped without
        // a listChanged.
        if (m_hooks.mounted())
            set(std::move(list));
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "[shortcuts] load failed:" << e.what();
        if (m_hooks.mounted())
            set(Shortcuts::defaultShortcuts());
    }
}

void HomeShortcuts::set(QList<Shortcut> list)
{
    m_list = std::move(list);
    emit listChanged();
}

QVariantList HomeShortcuts::rows() const
{
    QVariantList out;
    for (const Shortcut &s : m_list) {
        // The shortcut's own fields go in first; the derived keys below would replace any of the
        // same name.
        QVariantMap row = s.toJson().toVariantMap();
        row.insert(QStringLiteral("tileLabel"), Shortcuts::tileLabel(s));
        row.insert(QStringLiteral("iconKind"), int(Shortcuts::iconKindFor(s)));
        row.insert(QStringLiteral("favicon"), s.resolvedFavicon());
        out.append(row);
    }
    return out;
}

void HomeShortcuts::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit editingChanged();
}

bool HomeShortcuts::remove(int index)
{
    if (index < 0 || index >= m_list.size())
        return false;
    const Shortcut gone = m_list.at(index);
    try {
        // The index counts shown tiles, and the stored list may differ by now. If another tile was
        // put in front meanwhile, shown index 2 holds a different tile in the store, and the
        // search finds the right one at 3.
        QList<Shortcut> list = Shortcuts::readStored(m_hooks.store()).value_or(m_list);
        // The shown tile in the stored list: the same place when it is still there, else its first copy.
        qsizetype at = index < list.size() && list.at(index) == gone ? index : list.indexOf(gone);
        // Already gone from the store: nothing is written, but the view catches up with the stored
        // list.
        if (at < 0) {
            set(std::move(list));
            return false;
        }
        list.removeAt(at);
        Shortcuts::write(m_hooks.store(), list);
        set(std::move(list));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "shortcut not removed:" << e.what();
        return false;
    }
}

bool HomeShortcuts::add(const QString &label, const QString &url)
{
    const QString normalized = Shortcuts::normalizeShortcutUrl(url);
    if (normalized.isEmpty())
        return false;
    const QUrl parsed(normalized);
    const Shortcut added{label.trimmed().isEmpty() ? parsed.host() : label.trimmed(), normalized, QString(), QString()};
    return addValue(added);
}

bool HomeShortcuts::addEntry(const QVariantMap &entry)
{
    Shortcut added{entry.value(QStringLiteral("label")).toString().trimmed(),
                   Shortcuts::normalizeShortcutUrl(entry.value(QStringLiteral("url")).toString()),
                   entry.value(QStringLiteral("iconKey")).toString(),
                   entry.value(QStringLiteral("faviconUrl")).toString()};
    if (added.url.isEmpty())
        return false;
    if (added.label.isEmpty())
        added.label = QUrl(added.url).host();
    return addValue(added);
}

bool HomeShortcuts::addValue(const Shortcut &added)
{
    try {
        QList<Shortcut> list = Shortcuts::readStored(m_hooks.store()).value_or(m_list);
        // Checked against the stored list, so a page added elsewhere and not yet shown here also
        // counts as a duplicate.
        for (const Shortcut &s : std::as_const(list))
            if (Shortcuts::sameShortcutUrl(s.url, added.url))
                return false;
        list.append(added);
        Shortcuts::write(m_hooks.store(), list);
        set(std::move(list));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "shortcut not added:" << e.what();
        return false;
    }
}

} // namespace corvane::navigation
