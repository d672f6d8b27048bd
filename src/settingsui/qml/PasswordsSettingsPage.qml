pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Passwords": the password manager's two switches, the saved passwords behind the PIN, and their
// export and import.
SubPage {
    id: page
    objectName: "passwordsPage"
    title: page.s("passwords_section")
    function s(key) { return Catalog.text("settings", key) }
    function d(key) { return Catalog.text("data_transfer", key) }

    PasswordsSettingsState { id: passwords }
    DataTransferFlows { id: flows }
    DataTransferDialogs {
        flows: flows
        dark: page.dark
        cardColor: page.cardColor
        textColor: page.textColor
        captionColor: page.captionColor
    }

    SubLabel { text: page.s("password_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "passwordManager"
            dark: page.dark
            iconName: "key_rounded"
            title: page.s("password_manager")
            subtitle: page.s("password_manager_sub")
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "savePasswords"
            dark: page.dark
            iconName: "save_rounded"
            title: page.s("autosave_passwords")
            subtitle: page.s("autosave_passwords_sub")
        }
    }

    SubLabel { Layout.topMargin: 16; text: page.d("dt_saved_passwords"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        Tile {
            dark: page.dark
            iconName: "list_alt_rounded"
            title: page.d("dt_saved_passwords")
            subtitle: page.d("dt_saved_passwords_sub")
            onClicked: passwords.openSavedPasswords()
        }
        Divider { dark: page.dark }
        Tile {
            dark: page.dark
            iconName: "upload_rounded"
            title: page.d("dt_export_passwords")
            subtitle: page.d("dt_export_passwords_sub")
            onClicked: flows.exportPasswords()
        }
        Divider { dark: page.dark }
        Tile {
            dark: page.dark
            iconName: "download_rounded"
            title: page.d("dt_import_passwords")
            subtitle: page.d("dt_import_passwords_sub")
            onClicked: flows.importPasswords()
        }
    }
    Label {
        Layout.topMargin: 16
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.fillWidth: true
        text: page.s("passwords_secure_note")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: page.captionColor
    }
}
