/*
 * Turns a manifest's JSON into the sorted lists a user is shown before installing. Each manifest
 * list is first flattened to text, the declared permissions are then split into API names and host
 * patterns, and content-script patterns join the hosts. Sorting and thinning come last, once every
 * source has been merged, so a pattern named in two places appears once.
 */
#include "filtering/extensionpermissionpreview.h"

#include "settings/orderedjson.h"

#include <QJsonArray>

#include <algorithm>

namespace corvane::filtering {

namespace {

// Plain code-unit order, each text once. Sorted first and then thinned, so that a manifest of a
// hundred thousand distinct names is not compared name by name against every one kept before it.
QStringList distinctSorted(const QStringList &items)
{
    QStringList out = items;
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    // std::unique only drops equal neighbours, so it relies on the sort just above; the comparison
    // is case-sensitive, so "Tabs" and "tabs" both stay.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

bool ExtensionPermissionPreview::isHostPermission(const QString &text)
{
    const QString lower = text.toLower();
    return lower == QLatin1StringView("<all_urls>") || lower.contains(QLatin1StringView("://"));
}

QStringList ExtensionPermissionPreview::strings(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &item : value.toArray()) {
        const QString text = settings::jsonValueAsText(item);
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

ExtensionPermissionPreview ExtensionPermissionPreview::fromManifest(const QJsonObject &manifest, const QString &name)
{
    const QStringList declared = strings(manifest.value(QLatin1StringView("permissions")));
    const QStringList hosts = strings(manifest.value(QLatin1StringView("host_permissions")));
    const QStringList optional = strings(manifest.value(QLatin1StringView("optional_permissions")))
                                 + strings(manifest.value(QLatin1StringView("optional_host_permissions")));
    QStringList patterns;
    if (const QJsonValue blocks = manifest.value(QLatin1StringView("content_scripts")); blocks.isArray()) {
        for (const QJsonValue &block : blocks.toArray()) {
            if (!block.isObject())
                continue;
            // A block without patterns runs on every site (the installer gives it "*://*/*").
            const QJsonValue matches = block.toObject().value(QLatin1StringView("matches"));
            // toArray() gives an empty array for a missing or non-list value too, so such a block
            // also counts as every site.
            patterns += matches.toArray().isEmpty() ? QStringList{QString::fromLatin1(kEverySite)} : strings(matches);
        }
    }
    QStringList hostList;
    QStringList apiList;
    // Hosts may be mixed in with API names here: ["storage", "<all_urls>"] puts "storage" in
    // apiList and "<all_urls>" in hostList.
    for (const QString &permission : declared)
        (isHostPermission(permission) ? hostList : apiList).append(permission);
    ExtensionPermissionPreview preview;
    preview.name = name;
    const QJsonValue version = manifest.value(QLatin1StringView("version"));
    // A missing or null version becomes empty text without being converted.
    preview.version = version.isUndefined() || version.isNull() ? QString() : settings::jsonValueAsText(version);
    preview.permissions = distinctSorted(apiList);
    preview.hostPermissions = distinctSorted(hostList + hosts + patterns);
    // Optional API names and hosts stay together in one list, unlike the required ones.
    preview.optionalPermissions = distinctSorted(optional);
    return preview;
}

} // namespace corvane::filtering
