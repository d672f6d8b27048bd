/*
 * Turns the names and host patterns a package asks for into the rows of the permission review. The
 * path starts in rows(): site patterns go through hostRow(), which folds them into one row, and
 * the API names go through groupedPermissionRows(), which gives one row per kind found by
 * category(). Optional permissions take the same two ways after isHost() has split them, then are
 * tinted grey. Wording comes from text(), through the caller's lookup or the built-in catalog. No
 * state is kept between calls but the constant table of kinds.
 */
#include "extensions/extensionpermissionpresenter.h"

#include "i18n/browserwindowstrings.h"

#include <QHash>
#include <QUrl>
#include <QVariantMap>

namespace corvane::extensions {

namespace {

// The text is the ASCII word, letters compared after lowering (as the text lowered would be).
bool isLowered(QStringView text, QLatin1StringView word)
{
    // Equal lengths are checked first, so the loop can index the word with the text's positions.
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).toLower() != QLatin1Char(word.at(i)))
            return false;
    }
    return true;
}

// "<all_urls>", or any host of the web schemes ("*://*/*", "https://*/*", whatever the path or port).
// Read without copies: it is asked of every pattern a package names.
bool isAllSites(const QString &pattern)
{
    const QStringView text = QStringView(pattern).trimmed();
    if (isLowered(text, QLatin1StringView("<all_urls>")))
        return true;
    const qsizetype sep = text.indexOf(QLatin1StringView("://"));
    // A bare "*" has no "://" and so doesn't count as all sites here.
    if (sep < 0)
        return false;
    const QStringView scheme = text.left(sep);
    QStringView host = text.mid(sep + 3);
    host = host.left(host.indexOf(u'/'));
    return (scheme == u"*" || isLowered(scheme, QLatin1StringView("http")) || isLowered(scheme, QLatin1StringView("https")))
           && (host == u"*" || host.startsWith(u"*:"));
}

// Where a pattern's host label comes from, read as hostLabel reads the pattern ("*://" as
// "https://", every "*." left out): its scheme and authority, ASCII letters folded (as the label
// folds them). Empty where it names no authority.
QString siteOf(const QString &pattern)
{
    QString site;
    qsizetype i = 0;
    if (pattern.startsWith(QLatin1StringView("*://"))) {
        site = QStringLiteral("https://");
        i = 4;
    }
    bool inAuthority = false;
    for (; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*' && i + 1 < pattern.size() && pattern.at(i + 1) == u'.') {
            ++i;
            continue;
        }
        // Path, query and fragment can't change the host, so reading stops at the first of them
        // once the authority has begun.
        if (inAuthority && (c == u'/' || c == u'?' || c == u'#'))
            return site;
        site += c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
        if (!inAuthority && site.endsWith(QLatin1StringView("://"))) {
            // Only "://" has been read, with no scheme before it: such a pattern gets no site.
            if (site.size() == 3)
                return {};
            inAuthority = true;
        }
    }
    return inAuthority ? site : QString();
}

} // namespace

QString ExtensionPermissionPresenter::text(const Lookup &lookup, const QString &key)
{
    // An empty lookup means the built-in catalog. Both report a missing text by handing back the
    // key, which becomes an empty string so that no raw key is shown.
    const QString found = lookup ? lookup(key) : i18n::BrowserExtraStrings::get(key);
    return found == key ? QString() : found;
}

// The name is matched lower-cased and without underscores, so "clipboardRead" and "clipboard_read"
// both become "clipboardread". Entries in the table must be written in that form or they can never
// match; dots stay, as in "downloads.open".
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
    // A name the table doesn't know still gets a row, the general grey one, so no requested
    // permission drops out of the review.
    return {kGrey, QStringLiteral("extension"), QStringLiteral("ext_permission_browser_api")};
}

bool ExtensionPermissionPresenter::isHost(const QString &permission)
{
    // Used to split the optional permissions, which arrive as one mixed list; a bare "*" counts as
    // a host too.
    return permission == QLatin1StringView("<all_urls>") || permission.contains(QLatin1StringView("://"))
           || permission.startsWith(u'*');
}

QString ExtensionPermissionPresenter::hostLabel(const QString &pattern)
{
    // An empty label stands for all sites; hostRow() has already handled such patterns before it
    // asks for labels.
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
    // order and counts run in parallel: entry i of one belongs to entry i of the other. Kinds keep
    // the order in which they first appear.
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
        // For "tabs", "storage", "sessions" the first row ends in " ×2" and the storage row has no
        // count. A repeated name is counted each time.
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
    // One pattern for all sites outweighs any specific hosts beside it, so those aren't listed.
    if (std::any_of(patterns.cbegin(), patterns.cend(), isAllSites))
        return PermissionReviewRow{kOrange, QStringLiteral("public"), text(lookup, QStringLiteral("ext_permission_all_sites"))};
    QStringList hosts;
    // Many patterns name one site by different paths: its label is read once (a page of them
    // would otherwise parse an address each, on the thread that shows the review).
    QHash<QString, QString> labels;
    for (const QString &pattern : patterns) {
        const QString site = siteOf(pattern);
        QString label;
        // A pattern without a site has no key to share a label under, so its label is worked out
        // each time.
        if (const auto known = labels.constFind(site); !site.isEmpty() && known != labels.cend()) {
            label = *known;
        } else {
            label = hostLabel(pattern);
            // A pattern no host is read from is its own label, which says nothing of the others.
            if (!site.isEmpty() && label != pattern)
                labels.insert(site, label);
        }
        if (!label.isEmpty() && !hosts.contains(label))
            hosts.append(label);
        // The list grows by at most one host per pass, so equality is enough to catch the limit;
        // patterns after that aren't read and their hosts aren't named.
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
    // Both lists keep the package's order.
    for (const QString &name : preview.optionalPermissions)
        (isHost(name) ? optionalHosts : optionalApis).append(name);
    QList<PermissionReviewRow> optional;
    if (const auto host = hostRow(optionalHosts, lookup))
        optional.append(*host);
    optional += groupedPermissionRows(optionalApis, lookup);
    const QString prefix = text(lookup, QStringLiteral("ext_permission_optional")) + QStringLiteral(" — ");
    // The grey tint replaces the kind's own, while the icon still tells the kind.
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
