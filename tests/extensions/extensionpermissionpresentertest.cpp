// The permission review's rows: categories by folded name, counts, the site row (all sites, at
// most six hosts, one per domain), optional rows first-host then grey, and the catalog's English.
#include "extensions/extensionpermissionpresenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using namespace corvane::extensions;
using filtering::ExtensionPermissionPreview;

// Each private slot runs as a test, in the order declared. A slot whose name ends in _data runs
// first and fills the table, and its partner then runs once per row.
class ExtensionPermissionPresenterTest : public QObject {
    Q_OBJECT
private slots:
    void categories_data();
    void categories();
    void rows_data();
    void rows();
    void optionalRowsAreGreyWithTheHostFirst();
    void sitesRowSaysAllSitesWhereAScriptRunsEverywhere_data();
    void sitesRowSaysAllSitesWhereAScriptRunsEverywhere();
    void hostLabels_data();
    void hostLabels();
    void missingCatalogTextIsEmpty();
};

// Capitals and underscores make no difference to a name, so activeTab, active_tab and ACTIVETAB
// share a category. A part after a dot does not either: downloads.open counts as downloads. A name
// that merely begins like a known one, such as tabsx, lands in the general browser category with
// the other names that have none of their own.
void ExtensionPermissionPresenterTest::categories_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addRow("activeTab") << u"activeTab"_s << u"ext_permission_tabs"_s;
    QTest::addRow("active_tab") << u"active_tab"_s << u"ext_permission_tabs"_s;
    QTest::addRow("ACTIVETAB") << u"ACTIVETAB"_s << u"ext_permission_tabs"_s;
    QTest::addRow("downloads.open") << u"downloads.open"_s << u"ext_permission_downloads"_s;
    QTest::addRow("declarativeNetRequest") << u"declarativeNetRequest"_s << u"ext_permission_network"_s;
    QTest::addRow("clipboardWrite") << u"clipboardWrite"_s << u"ext_permission_clipboard"_s;
    QTest::addRow("unlimitedStorage") << u"unlimitedStorage"_s << u"ext_permission_storage"_s;
    QTest::addRow("alarms") << u"alarms"_s << u"ext_permission_browser_api"_s;
    QTest::addRow("tabs prefix is not tabs") << u"tabsx"_s << u"ext_permission_browser_api"_s;
}

void ExtensionPermissionPresenterTest::categories()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(ExtensionPermissionPresenter::category(name).key, key);
}

void ExtensionPermissionPresenterTest::rows_data()
{
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("texts");
    QTest::addRow("nothing") << QStringList() << QStringList() << QStringList();
    // Two permissions of one category make one row with a count. The count is left out when it
    // would be one, as the cookies row below shows.
    QTest::addRow("storage twice")
        << QStringList() << QStringList{u"storage"_s, u"unlimitedStorage"_s}
        << QStringList{u"Store extension data on this device ×2"_s};
    // A category takes the place of its first member. Here alarms and contextMenus share the
    // general row, tabs and activeTab the second one, and cookies stands alone, so five
    // permissions give three rows.
    QTest::addRow("kinds in order of first appearance")
        << QStringList() << QStringList{u"alarms"_s, u"tabs"_s, u"contextMenus"_s, u"activeTab"_s, u"cookies"_s}
        << QStringList{u"Use additional browser features ×2"_s, u"View and manage browser tabs ×2"_s, u"Read and change website cookies"_s};
    // The list stops after six hosts without saying that more follow: g.test and h.test are
    // dropped from the text.
    QTest::addRow("six of eight hosts")
        << QStringList{u"*://a.test/*"_s, u"*://b.test/*"_s, u"*://c.test/*"_s, u"*://d.test/*"_s,
                       u"*://e.test/*"_s, u"*://f.test/*"_s, u"*://g.test/*"_s, u"*://h.test/*"_s}
        << QStringList()
        << QStringList{u"Read and change data on specific websites: a.test, b.test, c.test, d.test, e.test, f.test"_s};
    // One pattern for any host is enough, wherever it stands in the list. The named sites are then
    // left out, since they add nothing to it.
    QTest::addRow("all sites wins over a list")
        << QStringList{u"*://a.test/*"_s, u"*://*/*"_s, u"*://b.test/*"_s} << QStringList()
        << QStringList{u"Read and change data on all websites you visit"_s};
    QTest::addRow("one domain once")
        << QStringList{u"*://*.example.com/*"_s, u"https://example.com/path"_s, u"http://www.example.com/*"_s} << QStringList()
        << QStringList{u"Read and change data on specific websites: example.com, www.example.com"_s};
    QTest::addRow("file pattern as written")
        << QStringList{u"file:///*"_s} << QStringList()
        << QStringList{u"Read and change data on specific websites: file:///*"_s};
    // A site's label is read once for all its paths: every other site and pattern still counts.
    QStringList manyPaths;
    // The limit of six has to count labels. These 20,000 patterns all give a.test, so a limit on
    // patterns would end the list before b.test is read and hide a site from the user.
    for (int i = 0; i < 20'000; ++i)
        manyPaths.append(u"https://a.test/%1/*"_s.arg(i));
    QTest::addRow("one site by many paths, then another")
        << (manyPaths + QStringList{u"https://b.test/*"_s}) << QStringList()
        << QStringList{u"Read and change data on specific websites: a.test, b.test"_s};
    QTest::addRow("a site in capitals and with a port, and patterns without a host")
        << QStringList{u"https://A.Test/x"_s, u"https://a.test:8080/y"_s, u"file:///a/*"_s, u"file:///b/*"_s, u"HTTPS://c.test/z"_s,
                       u"https://user@c.test/"_s}
        << QStringList() << QStringList{u"Read and change data on specific websites: a.test, file:///a/*, file:///b/*, c.test"_s};
}

void ExtensionPermissionPresenterTest::rows()
{
    QFETCH(QStringList, hosts);
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, texts);
    ExtensionPermissionPreview preview;
    preview.hostPermissions = hosts;
    preview.permissions = permissions;
    QStringList got;
    for (const PermissionReviewRow &row : ExtensionPermissionPresenter::rows(preview))
        got.append(row.text);
    QCOMPARE(got, texts);
}

void ExtensionPermissionPresenterTest::optionalRowsAreGreyWithTheHostFirst()
{
    ExtensionPermissionPreview preview;
    preview.permissions = {u"storage"_s};
    // Host patterns and named permissions come mixed in the optional list. The host is second
    // here, so its row can be first only if the presenter moves it ahead.
    preview.optionalPermissions = {u"tabs"_s, u"https://mail.test/*"_s};
    const QList<PermissionReviewRow> rows = ExtensionPermissionPresenter::rows(preview);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).color, ExtensionPermissionPresenter::kGreen);
    QCOMPARE(rows.at(1).text, u"May ask later for optional permissions — Read and change data on specific websites: mail.test"_s);
    QCOMPARE(rows.at(1).icon, u"language"_s);
    // An optional row keeps the icon of its category, but grey replaces the category's colour,
    // which sets it apart from what is granted at once.
    QCOMPARE(rows.at(2).text, u"May ask later for optional permissions — View and manage browser tabs"_s);
    QCOMPARE(rows.at(2).icon, u"tab"_s);
    QCOMPARE(rows.at(1).color, ExtensionPermissionPresenter::kGrey);
    QCOMPARE(rows.at(2).color, ExtensionPermissionPresenter::kGrey);
}

// A content script that names no matches, or an empty list, is shown as running everywhere, so the
// reader is told of more access and not less. One such block outweighs any block that lists its
// sites.
void ExtensionPermissionPresenterTest::sitesRowSaysAllSitesWhereAScriptRunsEverywhere_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("siteRow"); // the first row shown
    const QString all = u"Read and change data on all websites you visit"_s;
    QTest::addRow("a content script without matches") << QByteArray(R"({"content_scripts":[{"js":["a.js"]}]})") << all;
    QTest::addRow("a content script with empty matches") << QByteArray(R"({"content_scripts":[{"matches":[],"js":["a.js"]}]})") << all;
    QTest::addRow("one listed block and one without matches")
        << QByteArray(R"({"content_scripts":[{"matches":["https://a.test/*"],"js":["a.js"]},{"js":["b.js"]}]})") << all;
    QTest::addRow("all urls in matches") << QByteArray(R"({"content_scripts":[{"matches":["<all_urls>"],"js":["a.js"]}]})") << all;
    QTest::addRow("any host in matches") << QByteArray(R"({"content_scripts":[{"matches":["*://*/*"],"js":["a.js"]}]})") << all;
    QTest::addRow("any https host") << QByteArray(R"({"host_permissions":["https://*/*"]})") << all;
    // The pattern is found among the plain permissions as well as in host_permissions and in
    // matches, and its case does not matter.
    QTest::addRow("all urls in capitals") << QByteArray(R"({"permissions":["<ALL_URLS>"]})") << all;
    QTest::addRow("a listed site only") << QByteArray(R"({"content_scripts":[{"matches":["https://a.test/*"],"js":["a.js"]}]})")
                                        << u"Read and change data on specific websites: a.test"_s;
}

void ExtensionPermissionPresenterTest::sitesRowSaysAllSitesWhereAScriptRunsEverywhere()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, siteRow);
    // The manifest goes through the same parsing into a preview as its hosts and scripts need, so
    // these rows check parser and presenter together. The second argument is just a name and has
    // no part in the expected text.
    const ExtensionPermissionPreview preview = ExtensionPermissionPreview::fromManifest(QJsonDocument::fromJson(manifest).object(), u"E"_s);
    const QList<PermissionReviewRow> rows = ExtensionPermissionPresenter::rows(preview);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().text, siteRow);
    QCOMPARE(rows.first().color, ExtensionPermissionPresenter::kOrange);
}

void ExtensionPermissionPresenterTest::hostLabels_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("label");
    QTest::addRow("all urls") << u"<all_urls>"_s << u""_s;
    QTest::addRow("any host") << u"*://*/*"_s << u""_s;
    QTest::addRow("subdomains") << u"*://*.example.com/*"_s << u"example.com"_s;
    QTest::addRow("plain") << u"https://docs.test/x"_s << u"docs.test"_s;
    QTest::addRow("no host") << u"file:///home/*"_s << u"file:///home/*"_s;
}

void ExtensionPermissionPresenterTest::hostLabels()
{
    QFETCH(QString, pattern);
    QFETCH(QString, label);
    QCOMPARE(ExtensionPermissionPresenter::hostLabel(pattern), label);
}

void ExtensionPermissionPresenterTest::missingCatalogTextIsEmpty()
{
    // The catalog answers a key it lacks with the key itself.
    const auto lookup = [](const QString &key) { return key; };
    // A text equal to its key counts as missing and becomes empty, so the raw key does not reach
    // the user. Both permissions fall into the same category, and its row stays, with nothing but
    // the count.
    const QList<PermissionReviewRow> rows = ExtensionPermissionPresenter::groupedPermissionRows({u"alarms"_s, u"idle"_s}, lookup);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text, u" ×2"_s);
}

// The presenter needs no window, so the test runs with a core application alone.
QTEST_GUILESS_MAIN(ExtensionPermissionPresenterTest)
#include "extensionpermissionpresentertest.moc"
