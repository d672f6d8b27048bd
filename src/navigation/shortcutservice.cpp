/*
 * Appends one shortcut to the stored list and reports whether it was added, already there or
 * failed. Each call reads the list afresh and writes it back whole, keeping no copy, and
 * exceptions from that work are logged and become Failed.
 */
#include "navigation/shortcutservice.h"

#include "navigation/logging.h"
#include "navigation/shortcut.h"
#include "platform/prefsstore.h"

#include <QUrl>

#include <exception>

namespace corvane::navigation {

ShortcutService::ShortcutService(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

ShortcutService::AddOutcome ShortcutService::add(const QString &label, const QString &address, const QString &faviconUrl)
{
    platform::PrefsStore &store = m_store ? *m_store : platform::PrefsStore::instance();
    try {
        // Before the first start page load this yields the defaults, so a first addition stores
        // them plus the new one.
        QList<Shortcut> list = Shortcuts::readStored(store).value_or(Shortcuts::defaultShortcuts());
        const QString url = Shortcuts::normalizeShortcutUrl(address);
        if (url.isEmpty())
            return AddOutcome::Failed;
        for (const Shortcut &s : list)
            if (s.url == url)
                return AddOutcome::AlreadyThere;
        // An empty favicon stays empty: the tile shows the site's own icon (resolvedFavicon).
        list.append(Shortcut{label, url, QStringLiteral(""), faviconUrl});
        Shortcuts::write(store, list);
    } catch (const std::exception &e) {
        qCWarning(lcNavigation) << "shortcut not added:" << e.what();
        return AddOutcome::Failed;
    }
    // Reached only after the write, so a listener that reloads finds the new entry.
    emit shortcutAdded();
    return AddOutcome::Added;
}

bool ShortcutService::addShortcut(const QString &label, const QString &address)
{
    return add(label, address) == AddOutcome::Added;
}

} // namespace corvane::navigation
