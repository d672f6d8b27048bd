#include "extensions/extensionpermissionpresenter.h"

#include "i18n/browserwindowstrings.h"

#include <QUrl>
#include <QVariantMap>

namespace corvane::extensions {

namespace {

// "<all_urls>", or any host of the web schemes ("*://*/*", "https://*/*", whatever the path or port).
bool isAllSites(const QString &pattern)
{
    const QString lower = pattern.trimmed().toLower();
    if (lower == QLatin1StringView("<all_urls>"))
        return true;
    const qsizetype sep = lower.indexOf(QLatin1StringView("://"));
    if (sep < 0)
        return false;
    const QString scheme = lower.left(sep);
    const QString host = lower.mid(sep + 3).section(u'/', 0, 0);
    return (scheme == QLatin1StringView("*") || scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
           && (host == QLatin1StringView("*") || host.startsWith(QLatin1StringView("*:")));
}

} // namespace

QString ExtensionPermissionPresenter::text(const Lookup &lookup, const QString &key)
{
    const QString found = lookup ? lookup(key) : i18n::BrowserExtraStrings::get(key);
    return found == key ? QString() : found;
}

PermissionCategory ExtensionPermissionPresenter::category(const QString &permission)
{
    QString name = permission.toLower();
    name.remove(u'_');
    struct Kind {
        QStringList names;
        PermissionCategory category;
    };
    static const QList<Kind> kinds = {
        {{QStringLiteral("tabs"), QStringLiteral("activetab"), QStringLiteral("sessions"), QStringLiteral("tabcapture"), QStringLiteral("tabgroups"), QStringLiteral("sidepanel")},
         {kBlue, QStringLiteral("tab"), QStringLiteral("ext_permission_tabs")}},
        {{QStringLiteral("cookies")}, {kOrange, QStringLiteral("cookie"), QStringLiteral("ext_permission_cookies")}},
        {{QStringLiteral("history"), QStringLiteral("bookmarks"), QStringLiteral("topsites"), QStringLiteral("browsingdata")},
         {kOrange, QStringLiteral("history"), QStringLiteral("ext_permission_history")}},
        {{QStringLiteral("downloads"), QStringLiteral("downloads.open")}, {kBlue, QStringLiteral("download"), QStringLiteral("ext_permission_downloads")}},
        {{QStringLiteral("webrequest"), QStringLiteral("webrequestblocking"), QStringLiteral("declarativenetrequest"), QStringLiteral("declarativenetrequestfeedback"),
          QStringLiteral("declarativenetrequestwithhostaccess"), QStringLiteral("proxy"), QStringLiteral("dns")},
         {kOrange, QStringLiteral("shield"), QStringLiteral("ext_permission_network")}},
        {{QStringLiteral("clipboardread"), QStringLiteral("clipboardwrite")}, {kOrange, QStringLiteral("content_paste"), QStringLiteral("ext_permission_clipboard")}},
        {{QStringLiteral("notifications")}, {kBlue, QStringLiteral("notifications"), QStringLiteral("ext_permission_notifications")}},
        {{QStringLiteral("storage"), QStringLiteral("unlimitedstorage")}, {kGreen, QStringLiteral("storage"), QStringLiteral("ext_permission_storage")}},
    };
    for (const Kind &kind : kinds) {
        if (kind.names.contains(name))
            return kind.category;
    }
    return {kGrey, QStringLiteral("extension"), QStringLiteral("ext_permission_browser_api")};
}

bool ExtensionPermissionPresenter::isHost(const QString &permission)
{
    return permission == QLatin1StringView("<all_urls>") || permission.contains(QLatin1StringView("://"))
           || permission.startsWith(u'*');
}

QString ExtensionPermissionPresenter::hostLabel(const QString &pattern)
{
    if (isAllSites(pattern))
        return {};
    QString text = pattern;
    if (text.startsWith(QLatin1StringView("*://")))
        text = QStringLiteral("https://") + text.mid(4);
    text.remove(QStringLiteral("*."));
    const QString host = QUrl(text).host();
    return host.isEmpty() ? pattern : host;
}

QList<PermissionReviewRow> ExtensionPermissionPresenter::groupedPermissionRows(const QStringList &names, const Lookup &lookup)
{
    QList<PermissionCategory> order;
    QList<int> counts;
    for (const QString &name : names) {
        const PermissionCategory c = category(name);
        const auto it = std::find_if(order.cbegin(), order.cend(), [&c](const PermissionCategory &o) { return o.key == c.key; });
        if (it == order.cend()) {
            order.append(c);
            counts.append(1);
        } else {
            ++counts[int(it - order.cbegin())];
        }
    }
    QList<PermissionReviewRow> rows;
    for (int i = 0; i < order.size(); ++i) {
        QString line = text(lookup, order.at(i).key);
        if (counts.at(i) >= 2)
            line += QStringLiteral(" ×") + QString::number(counts.at(i));
        rows.append({order.at(i).color, order.at(i).icon, line});
    }
    return rows;
}

std::optional<PermissionReviewRow> ExtensionPermissionPresenter::hostRow(const QStringList &patterns, const Lookup &lookup)
{
    if (patterns.isEmpty())
        return std::nullopt;
    if (std::any_of(patterns.cbegin(), patterns.cend(), isAllSites))
        return PermissionReviewRow{kOrange, QStringLiteral("public"), text(lookup, QStringLiteral("ext_permission_all_sites"))};
    QStringList hosts;
    for (const QString &pattern : patterns) {
        const QString label = hostLabel(pattern);
        if (!label.isEmpty() && !hosts.contains(label))
            hosts.append(label);
        if (hosts.size() == maxListedHosts)
            break;
    }
    QString line = text(lookup, QStringLiteral("ext_permission_specific_sites"));
    if (!hosts.isEmpty())
        line += QStringLiteral(": ") + hosts.join(QStringLiteral(", "));
    return PermissionReviewRow{kOrange, QStringLiteral("language"), line};
}

QList<PermissionReviewRow> ExtensionPermissionPresenter::rows(const filtering::ExtensionPermissionPreview &preview,
                                                              const Lookup &lookup)
{
    QList<PermissionReviewRow> rows;
    if (const auto host = hostRow(preview.hostPermissions, lookup))
        rows.append(*host);
    rows += groupedPermissionRows(preview.permissions, lookup);
    if (preview.optionalPermissions.isEmpty())
        return rows;
    QStringList optionalHosts, optionalApis;
    for (const QString &name : preview.optionalPermissions)
        (isHost(name) ? optionalHosts : optionalApis).append(name);
    QList<PermissionReviewRow> optional;
    if (const auto host = hostRow(optionalHosts, lookup))
        optional.append(*host);
    optional += groupedPermissionRows(optionalApis, lookup);
    const QString prefix = text(lookup, QStringLiteral("ext_permission_optional")) + QStringLiteral(" — ");
    for (const PermissionReviewRow &row : std::as_const(optional))
        rows.append({kGrey, row.icon, prefix + row.text});
    return rows;
}

QVariantList ExtensionPermissionPresenter::toVariant(const QList<PermissionReviewRow> &rows)
{
    QVariantList list;
    for (const PermissionReviewRow &row : rows)
        list.append(QVariantMap{{QStringLiteral("color"), row.color}, {QStringLiteral("icon"), row.icon}, {QStringLiteral("text"), row.text}});
    return list;
}

} // namespace corvane::extensions
