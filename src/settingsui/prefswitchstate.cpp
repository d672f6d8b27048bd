#include "settingsui/prefswitchstate.h"

#include "settings/logging.h"

namespace corvane::settingsui {

using settings::BrowserPrefs;

PrefSwitchState::PrefSwitchState(QObject *parent)
    : PrefSwitchState(BrowserPrefs::instance(), parent)
{
}

PrefSwitchState::PrefSwitchState(BrowserPrefs &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    connect(&m_prefs, &BrowserPrefs::settingChanged, this, [this](BrowserPrefs::Setting changed) {
        if (m_setting == changed)
            emit valueChanged();
    });
}

void PrefSwitchState::setSetting(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    m_setting = BrowserPrefs::settingForKey(key);
    if (!m_setting || BrowserPrefs::defaultValue(*m_setting).typeId() != QMetaType::Bool) {
        qCWarning(lcSettings) << "no boolean setting" << key;
        m_setting.reset();
    }
    emit settingChanged();
    emit valueChanged();
}

bool PrefSwitchState::value() const { return m_setting && m_prefs.value(*m_setting).toBool(); }

void PrefSwitchState::flip(bool value)
{
    if (m_setting)
        m_prefs.set(*m_setting, value);
}

} // namespace corvane::settingsui
