#pragma once

#include "settings/browserprefs.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::settingsui {

// A switch row bound to one boolean setting of the preferences record: shows its current value,
// whoever changes it, and writes a flip through BrowserPrefs::set.
class PrefSwitchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The setting's key in the record ("httpsOnly").
    Q_PROPERTY(QString setting READ setting WRITE setSetting NOTIFY settingChanged REQUIRED)
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)
public:
    explicit PrefSwitchState(QObject *parent = nullptr);
    PrefSwitchState(settings::BrowserPrefs &prefs, QObject *parent = nullptr);

    QString setting() const { return m_key; }
    void setSetting(const QString &key);
    bool value() const;
    Q_INVOKABLE void flip(bool value);

signals:
    void settingChanged();
    void valueChanged();

private:
    settings::BrowserPrefs &m_prefs;
    QString m_key;
    std::optional<settings::BrowserPrefs::Setting> m_setting;
};

} // namespace corvane::settingsui
