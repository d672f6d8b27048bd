/*
 * Holds two switches in memory, copies them to a preference store when they are set and signals
 * real changes. Loading and setting both go through the assign methods, so an unchanged value
 * stays silent. Until initialize() runs, the members hold their built-in defaults, not the stored
 * values.
 */
#include "navigation/navigationprefs.h"

#include "platform/prefsstore.h"

#include <QQmlEngine>

namespace corvane::navigation {

NavigationPrefs::NavigationPrefs(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

NavigationPrefs &NavigationPrefs::instance()
{
    static NavigationPrefs prefs(nullptr);
    return prefs;
}

NavigationPrefs *NavigationPrefs::create(QQmlEngine *, QJSEngine *)
{
    NavigationPrefs *prefs = &instance();
    // The object is a function-local static, so the QML engine must not take it over and delete
    // it.
    QQmlEngine::setObjectOwnership(prefs, QQmlEngine::CppOwnership);
    return prefs;
}

platform::PrefsStore &NavigationPrefs::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

void NavigationPrefs::initialize()
{
    platform::PrefsStore &s = store();
    if (s.contains(bottomNavKey())) {
        const auto bottom = s.getBool(bottomNavKey());
        if (!bottom)
            return;
        assignBottomNav(*bottom);
    } else {
        // A missing key resets the switch to its default, even after another value was set;
        // nothing is written.
        assignBottomNav(false);
    }
    if (s.contains(adBlockKey())) {
        const auto adBlock = s.getBool(adBlockKey());
        if (!adBlock)
            return;
        assignAdBlock(*adBlock);
    } else {
        assignAdBlock(true);
    }
}

void NavigationPrefs::setBottomNav(bool enabled)
{
    assignBottomNav(enabled);
    store().setBool(bottomNavKey(), enabled);
}

void NavigationPrefs::setAdBlock(bool enabled)
{
    assignAdBlock(enabled);
    store().setBool(adBlockKey(), enabled);
}

void NavigationPrefs::assignBottomNav(bool value)
{
    if (m_bottomNav == value)
        return;
    // Stored before the signal so that listeners reading the property see the new value.
    m_bottomNav = value;
    emit bottomNavEnabledChanged();
}

void NavigationPrefs::assignAdBlock(bool value)
{
    if (m_adBlock == value)
        return;
    m_adBlock = value;
    emit adBlockEnabledChanged();
}

} // namespace corvane::navigation
