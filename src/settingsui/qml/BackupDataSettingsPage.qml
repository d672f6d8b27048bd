pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Backup & data": export and import of passwords, history and settings, and the full backup.
SubPage {
    id: page
    objectName: "backupDataPage"
    title: page.d("backup_data_title")
    readonly property alias flows: flows
    function d(key) { return Catalog.text("data_transfer", key) }

    DataTransferFlows { id: flows }
    DataTransferDialogs {
        flows: flows
        dark: page.dark
        cardColor: page.cardColor
        textColor: page.textColor
        captionColor: page.captionColor
    }

    Repeater {
        model: [
            ["dt_passwords_header", [["dt_export_passwords", "dt_export_passwords_sub", "upload_rounded", "exportPasswords"],
                                     ["dt_import_passwords", "dt_import_passwords_sub", "download_rounded", "importPasswords"]]],
            ["dt_history_header", [["dt_export_history", "dt_export_history_sub", "upload_rounded", "exportHistory"],
                                   ["dt_import_history", "dt_import_history_sub", "download_rounded", "importHistory"]]],
            ["dt_settings_header", [["dt_export_settings", "dt_export_settings_sub", "upload_rounded", "exportSettings"],
                                    ["dt_import_settings", "dt_import_settings_sub", "download_rounded", "importSettings"]]],
            ["dt_full_backup_header", [["dt_create_backup", "dt_create_backup_sub", "archive_rounded", "createBackup"],
                                       ["dt_restore_backup", "dt_restore_backup_sub", "unarchive_rounded", "restoreBackup"]]]
        ]
        delegate: ColumnLayout {
            id: group
            required property var modelData
            required property int index
            Layout.fillWidth: true
            Layout.topMargin: group.index > 0 ? 16 : 0
            spacing: 0
            SubLabel { text: page.d(group.modelData[0]); color: page.captionColor }
            SettingCard {
                fill: page.cardColor
                Repeater {
                    model: group.modelData[1]
                    delegate: ColumnLayout {
                        id: row
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Divider { visible: row.index > 0; dark: page.dark }
                        Tile {
                            objectName: row.modelData[3] + "Row"
                            dark: page.dark
                            iconName: row.modelData[2]
                            title: page.d(row.modelData[0])
                            subtitle: page.d(row.modelData[1])
                            onClicked: flows[row.modelData[3]]()
                        }
                    }
                }
            }
        }
    }
}
