/*
 * Builds the search page's lists from the preferences record and applies the choices made there.
 * An engine and an AI provider are stored under separate settings, and the AI switch decides which
 * of them counts as selected. The lists are not cached: each getter reads the record afresh, and
 * changed() tells the page when to call it again. New custom engines pass the checks in saveEngine
 * before they reach the custom list, which may be absent.
 */
#include "settingsui/searchsettingsstate.h"

#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"
#include "settingsui/settingskit.h"

#include <QUrl>

namespace corvane::settingsui {

using settings::AiProvider;
using settings::BrowserPrefs;
using settings::CustomEngineEntry;
using settings::CustomEngineList;
using settings::SearchEngine;
using settings::SettingsNeighbours;

using Setting = BrowserPrefs::Setting;

SearchSettingsState::SearchSettingsState(QObject *parent)
    : SearchSettingsState(SettingsNeighbours::current().customEngines, parent)
{
}

// The custom list may be null, and it is held by a QPointer, so it also reads as null once it is
// destroyed. Methods therefore test it on each use.
SearchSettingsState::SearchSettingsState(CustomEngineList *customEngines, QObject *parent)
    : QObject(parent)
    , m_custom(customEngines)
{
    // Only these three settings affect what is selected; other changes to the record don't make
    // the page rebuild its lists. Passing this as context ends the connection when the state is
    // destroyed.
    connect(&BrowserPrefs::instance(), &BrowserPrefs::settingChanged, this, [this](Setting s) {
        if (s == Setting::SearchEngineId || s == Setting::AiEnabled || s == Setting::AiProviderId)
            emit changed();
    });
    if (m_custom)
        connect(m_custom, &CustomEngineList::enginesChanged, this, &SearchSettingsState::changed);
}

// An engine is selected only while AI is off. With AI on no row here is selected, even though the
// engine's id is still stored.
QVariantList SearchSettingsState::engines() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    QVariantList out;
    for (const SearchEngine &engine : SearchEngine::builtIn())
        out.append(QVariantMap{{QStringLiteral("id"), engine.id},
                               {QStringLiteral("name"), engine.name},
                               {QStringLiteral("logo"), engine.faviconUrl},
                               {QStringLiteral("selected"), !prefs.aiEnabled() && prefs.searchEngineId() == engine.id}});
    return out;
}

QVariantList SearchSettingsState::customEngines() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    QVariantList out;
    if (!m_custom)
        return out;
    for (const CustomEngineEntry &entry : m_custom->engines()) {
        // Kept apart from selected because the id outlives a switch to AI: with AI on, the stored
        // engine has stored true and selected false.
        const bool stored = prefs.searchEngineId() == entry.id;
        out.append(QVariantMap{{QStringLiteral("id"), entry.id},
                               {QStringLiteral("name"), entry.name},
                               {QStringLiteral("logo"), entry.logoUrl()},
                               {QStringLiteral("selected"), stored && !prefs.aiEnabled()},
                               {QStringLiteral("stored"), stored}});
    }
    return out;
}

// Builds the catalog key from the id, so "you" gives "ai_you_desc". Only the ids listed here are
// looked up; a provider missing from the list shows its fallback, and adding one also needs its
// catalog text.
QString SearchSettingsState::aiDescription(const QString &providerId, const QString &fallback)
{
    static const QStringList known{QStringLiteral("perplexity"), QStringLiteral("chatgpt"), QStringLiteral("gemini"),
                                   QStringLiteral("claude"), QStringLiteral("copilot"), QStringLiteral("you"),
                                   QStringLiteral("phind")};
    if (!known.contains(providerId))
        return fallback;
    return i18n::catalogText(QStringLiteral("settings"), QStringLiteral("ai_") + providerId + QStringLiteral("_desc"));
}

// The mirror of engines(): a provider is selected only while AI is on and its id is the stored
// one.
QVariantList SearchSettingsState::aiProviders() const
{
    const BrowserPrefs &prefs = BrowserPrefs::instance();
    QVariantList out;
    for (const AiProvider &provider : AiProvider::builtIn())
        out.append(QVariantMap{{QStringLiteral("id"), provider.id},
                               {QStringLiteral("name"), provider.name},
                               {QStringLiteral("logo"), provider.faviconUrl},
                               {QStringLiteral("description"), aiDescription(provider.id, provider.description)},
                               {QStringLiteral("selected"), prefs.aiEnabled() && prefs.aiProviderId() == provider.id}});
    return out;
}

// Turns AI off as well as storing the id, since the id alone would not select the engine. The
// provider's id is left as it was, and the given id is not checked against the lists.
void SearchSettingsState::chooseEngine(const QString &id)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(Setting::AiEnabled, false);
    prefs.set(Setting::SearchEngineId, id);
}

// Turns AI on and stores the provider, leaving the engine's id in place so that customEngines()
// can still mark it as stored.
void SearchSettingsState::chooseAiProvider(const QString &id)
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.set(Setting::AiEnabled, true);
    prefs.set(Setting::AiProviderId, id);
}

void SearchSettingsState::removeEngine(const QString &id)
{
    if (m_custom)
        m_custom->remove(id);
}

// "My Wiki 2" at 1000 gives "custom_my_wiki_2_1000". Lower case comes first, or capitals would
// turn into "_". Different names can share a slug, as each letter outside a-z becomes "_", so the
// time is what tells them apart.
QString SearchSettingsState::engineId(const QString &name, qint64 epochMs)
{
    QString slug;
    for (const QChar c : name.toLower())
        slug.append((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? c : QChar(u'_'));
    return QStringLiteral("custom_") + slug + u'_' + QString::number(epochMs);
}

// Checks in a fixed order and returns the text of the first failure: missing name or address,
// missing placeholder, unsuitable address, name taken. All three inputs are trimmed first, so one
// made only of spaces counts as empty.
QString SearchSettingsState::saveEngine(const QString &nameText, const QString &urlText, const QString &iconText)
{
    const QString name = nameText.trimmed();
    const QString url = urlText.trimmed();
    const QString icon = iconText.trimmed();
    const auto text = [](const char *key) { return SettingsKit::text("search_engine", key); };
    if (name.isEmpty() || url.isEmpty())
        return text("engine_url_hint");
    // "%s" marks the place of the query, so an address without it could not carry one.
    if (!url.contains(QLatin1StringView("%s")))
        return text("engine_url_invalid");
    // Queries go to this address as they are typed: only web addresses are taken.
    const QString scheme = QUrl(url).scheme().toLower();
    // An address typed without a scheme fails here too, because its scheme is empty. This message
    // comes from another catalog than the others, so the text helper above can't be used.
    if ((scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) || QUrl(url).host().isEmpty())
        return SettingsKit::text("browser_extra", "adblock_invalid_url");
    // Names are compared without regard to case, against built-in and custom engines alike: "wiki"
    // is refused when "Wiki" exists.
    const auto sameName = [&name](const QString &other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
    const auto &builtIn = SearchEngine::builtIn();
    bool exists = std::any_of(builtIn.begin(), builtIn.end(), [&](const SearchEngine &e) { return sameName(e.name); });
    if (m_custom) {
        // Kept in a local so that begin() and end() belong to the same list.
        const auto list = m_custom->engines();
        exists = exists || std::any_of(list.begin(), list.end(), [&](const CustomEngineEntry &e) { return sameName(e.name); });
    }
    if (exists)
        return text("engine_exists");
    if (!m_custom)
        return {};
    CustomEngineEntry entry;
    entry.id = engineId(name, platform::Clock::instance().now().toMSecsSinceEpoch());
    entry.name = name;
    entry.searchUrl = url;
    // An empty icon field leaves the entry's own default in place.
    if (!icon.isEmpty())
        entry.faviconUrl = icon;
    m_custom->add(entry);
    return {};
}

} // namespace corvane::settingsui
