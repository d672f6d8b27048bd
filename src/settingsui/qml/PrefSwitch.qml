pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Settings
import Corvane.Ui

// A switch row bound to one boolean setting of the preferences record.
SwitchRow {
    id: row
    required property string setting

    isOn: prefState.value
    onToggled: value => prefState.flip(value)

    PrefSwitchState {
        id: prefState
        setting: row.setting
    }
}
