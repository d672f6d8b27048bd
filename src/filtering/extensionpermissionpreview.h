#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace corvane::filtering {

// What a package asks for, shown in the permission review before it is installed: the name handed
// in, the manifest's version, and three sorted lists without duplicates (API permissions, host
// permissions with every content-script pattern, optional permissions). A content-script block
// without patterns runs everywhere and counts as kEverySite. The installer keeps the first two
// lists on the extension's first entry.
struct ExtensionPermissionPreview {
    static constexpr const char *kEverySite = "*://*/*";

    QString name;
    QString version;
    QStringList permissions;
    QStringList hostPermissions;
    QStringList optionalPermissions;

    // Never fails: values of an unexpected type count as empty.
    static ExtensionPermissionPreview fromManifest(const QJsonObject &manifest, const QString &name);
    // "<all_urls>" or anything with "://" (a URL pattern, a file:// pattern), whatever the letter case.
    static bool isHostPermission(const QString &text);
    // A list's members as text, empty ones dropped; anything but a list gives none.
    static QStringList strings(const QJsonValue &value);
};

} // namespace corvane::filtering
