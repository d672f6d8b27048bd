#include "settingsui/incognitointro.h"

#include "platform/prefsstore.h"

namespace corvane::settingsui {

IncognitoIntroState::IncognitoIntroState(QObject *parent)
    : IncognitoIntroState(platform::PrefsStore::instance(), parent)
{
}

IncognitoIntroState::IncognitoIntroState(platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

bool IncognitoIntroState::shouldShow() const { return m_prefs.getBool(seenKey()) != std::optional<bool>(true); }

void IncognitoIntroState::markSeen() { m_prefs.setBool(seenKey(), true); }

} // namespace corvane::settingsui
