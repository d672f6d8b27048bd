/*
 * Caches the count so that reading it does not walk the store: follow ties the store's events to
 * recount, which alone changes the cached number.
 */
#include "chrome/extensioncount.h"

#include "filtering/userscriptservice.h"

namespace corvane::chrome {

ExtensionCount::ExtensionCount(QObject *parent)
    : QObject(parent)
{
}

void ExtensionCount::follow(filtering::UserScriptService &scripts)
{
    // Otherwise the former store's events would still cause recounts, and following one store
    // twice would connect it twice.
    if (m_scripts)
        m_scripts->disconnect(this);
    m_scripts = &scripts;
    connect(&scripts, &filtering::UserScriptService::events, this, &ExtensionCount::recount);
    recount();
}

filtering::UserScriptService *ExtensionCount::scripts() const { return m_scripts.data(); }

int ExtensionCount::of(filtering::UserScriptService &scripts)
{
    int count = 0;
    for (const filtering::UserScript &entry : scripts.visibleScripts())
        if (entry.sourceType != QLatin1StringView("builtin"))
            ++count;
    return count;
}

void ExtensionCount::recount()
{
    const int count = m_scripts ? of(*m_scripts) : 0;
    if (count == m_count)
        return;
    m_count = count;
    emit changed();
}

} // namespace corvane::chrome
