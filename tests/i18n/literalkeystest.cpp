#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace corvane::i18n;

// Every catalog key written as a literal in the views (and in the C++ lookups that name their catalog
// and key literally) resolves to a text for an English user: a missing key would show the key itself.
class LiteralKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); }
    void scannerReadsEveryForm_data();
    void scannerReadsEveryForm();
    void everyLiteralKeyResolves_data();
    void everyLiteralKeyResolves();
    void handFilledPlaceholderFound_data();
    void handFilledPlaceholderFound();
    void placeholdersFilledByTheCatalog();
    void englishLiteralFound_data();
    void englishLiteralFound();
    void viewsShowNoEnglishOfTheirOwn();
};

// The scanner's patterns are raw strings, which moc's tokenizer does not read.
#ifndef Q_MOC_RUN
namespace {

struct Use {
    QString catalog;
    QString key;
    int line = 0;
};

int lineOf(const QString &text, qsizetype offset)
{
    return int(QStringView(text).left(offset).count(u'\n')) + 1;
}

// The literal keys of one call's key argument: a plain literal or both arms of `cond ? "a" : "b"`.
QStringList keysOf(const QString &argument)
{
    static const QRegularExpression plain(QStringLiteral(R"re(^\s*"([^"]+)"\s*[,)])re"));
    static const QRegularExpression ternary(QStringLiteral(R"re(^[^,()"]+\?\s*"([^"]+)"\s*:\s*"([^"]+)"\s*[,)])re"));
    if (const auto m = plain.match(argument); m.hasMatch())
        return {m.captured(1)};
    if (const auto m = ternary.match(argument); m.hasMatch())
        return {m.captured(1), m.captured(2)};
    return {};
}

void addUse(QList<Use> &uses, QString catalog, const QString &key, int line)
{
    if (key.isEmpty())
        return;
    uses.append({std::move(catalog), key, line});
}

// Catalog.text("cat", "key"), Catalog.text("cat/key"), either with a ternary key, and calls of the
// file's own one-line helpers (`function t(key) { return Catalog.text("cat", key) }` then `t("key")`).
QList<Use> qmlUses(const QString &text)
{
    QList<Use> uses;
    static const QRegularExpression direct(QStringLiteral(R"re(Catalog\.text\(\s*"([^"/]+)"\s*,)re"));
    static const QRegularExpression qualified(QStringLiteral(R"re(Catalog\.text\(\s*"([^"/]+)/([^"]+)")re"));
    static const QRegularExpression helper(
        QStringLiteral(R"re(function\s+(\w+)\s*\(\s*(\w+)[^)]*\)\s*\{\s*return\s+Catalog\.text\(\s*"([^"/]+)"\s*,\s*(\w+)\b)re"));
    for (auto it = direct.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        for (const QString &key : keysOf(text.mid(m.capturedEnd(), 200)))
            addUse(uses, m.captured(1), key, lineOf(text, m.capturedStart()));
    }
    for (auto it = qualified.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addUse(uses, m.captured(1), m.captured(2), lineOf(text, m.capturedStart()));
    }
    for (auto it = helper.globalMatch(text); it.hasNext();) {
        const auto h = it.next();
        if (h.captured(2) != h.captured(4))
            continue;
        const QRegularExpression call(QStringLiteral(R"re((?<![\w$])(?<!Catalog\.)(?<!function )%1\()re")
                                          .arg(QRegularExpression::escape(h.captured(1))));
        for (auto c = call.globalMatch(text); c.hasNext();) {
            const auto m = c.next();
            for (const QString &key : keysOf(text.mid(m.capturedEnd(), 200)))
                addUse(uses, h.captured(3), key, lineOf(text, m.capturedStart()));
        }
    }
    return uses;
}

// The catalog class each catalog name is served by, read from the registry's own table.
QHash<QString, QString> catalogOfClass(const QString &registrySource)
{
    QHash<QString, QString> map;
    static const QRegularExpression entry(
        QStringLiteral(R"re(\{QStringLiteral\("(\w+)"\),[^{}]*?(?:\{[^{}]*?)?((?:\w+::)*\w+Strings)::get)re"));
    for (auto it = entry.globalMatch(registrySource); it.hasNext();) {
        const auto m = it.next();
        map.insert(m.captured(2), m.captured(1));
    }
    return map;
}

// catalogText(QStringLiteral("cat"), QStringLiteral("key")) and SomeStrings::get(QStringLiteral("key")),
// each literal the whole argument (u"key"_s too), not the start of a text put together.
QList<Use> cppUses(const QString &text, const QHash<QString, QString> &classes)
{
    QList<Use> uses;
    const QString literal = QStringLiteral(R"re((?:QStringLiteral\("([^"]+)"\)|u"([^"]+)"(?:_s)?)\s*[,)])re");
    static const QRegularExpression lookup(QStringLiteral(R"re(catalogText\(\s*)re") + literal + QStringLiteral(R"re(\s*)re") + literal);
    static const QRegularExpression get(QStringLiteral(R"re(((?:\w+::)*\w+Strings)::get\(\s*)re") + literal);
    const auto either = [](const QRegularExpressionMatch &m, int first) {
        return m.captured(first).isEmpty() ? m.captured(first + 1) : m.captured(first);
    };
    for (auto it = lookup.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addUse(uses, either(m, 1), either(m, 3), lineOf(text, m.capturedStart()));
    }
    for (auto it = get.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString name = m.captured(1);
        for (const QString &prefix : {QStringLiteral("corvane::"), QStringLiteral("i18n::")})
            if (name.startsWith(prefix))
                name = name.mid(prefix.size());
        const auto catalog = classes.constFind(name);
        if (catalog != classes.constEnd())
            addUse(uses, *catalog, either(m, 2), lineOf(text, m.capturedStart()));
    }
    return uses;
}

// A view that fills a catalog text's placeholder itself (`.replace("{host}", …)`, `.replace(/\{n\}/g, …)`)
// instead of handing the value to Catalog.text: the line of each.
QList<int> handFilledPlaceholders(const QString &text)
{
    static const QRegularExpression byHand(QStringLiteral(R"re(\.replace\(\s*(?:"\{[^"]*\}"|'\{[^']*\}'|/\\\{))re"));
    QList<int> lines;
    for (auto it = byHand.globalMatch(text); it.hasNext();)
        lines.append(lineOf(text, it.next().capturedStart()));
    return lines;
}

// The English a view writes as the value of a property that the user sees (text, title,
// placeholderText, ToolTip.text, Accessible.name, …): each literal of the line's value with two
// words or one capitalised word, except a catalog key (the first argument of Catalog.text, of a
// file's t() helper or of a …Text() one).
QStringList englishLiterals(const QString &text)
{
    static const QRegularExpression property(QStringLiteral(
        R"re((?<![\w.])(?:ToolTip\.)?(?:text|title|subtitle|placeholderText|Accessible\.name|Accessible\.description|label|description|message)\s*:\s*([^\n]*))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression keyArgument(QStringLiteral(R"re((?:Catalog\.text|\bt|\w+Text)\(\s*$|Catalog\.text\([^)]*$)re"));
    static const QRegularExpression english(QStringLiteral(R"re([A-Za-z]{2,}\s+[A-Za-z]{2,}|^[A-Z][a-z]{2,}$)re"));
    // The program's own name is not translated.
    static const QStringList names{QStringLiteral("Corvane"), QStringLiteral("Cor")};
    QStringList found;
    for (const QString &line : text.split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("//")))
            continue;
        for (auto it = property.globalMatch(line); it.hasNext();) {
            const QString value = it.next().captured(1);
            for (auto l = literal.globalMatch(value); l.hasNext();) {
                const auto m = l.next();
                if (keyArgument.match(value.left(m.capturedStart())).hasMatch())
                    continue;
                if (english.match(m.captured(1)).hasMatch() && !names.contains(m.captured(1)))
                    found << m.captured(1);
            }
        }
    }
    return found;
}

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString sourceDir()
{
    return QStringLiteral(CORVANE_SOURCE_DIR);
}

} // namespace

void LiteralKeysTest::scannerReadsEveryForm_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("found");
    QTest::addRow("catalog and key") << QStringLiteral(R"(text: Catalog.text("settings", "share"))")
                                     << QStringList{QStringLiteral("settings/share")};
    QTest::addRow("qualified key") << QStringLiteral(R"(text: Catalog.text("settings/share", {n: 1}))")
                                   << QStringList{QStringLiteral("settings/share")};
    QTest::addRow("ternary key") << QStringLiteral(R"(text: Catalog.text("main_nav", x.y ? "a_b" : "c_d"))")
                                 << QStringList{QStringLiteral("main_nav/a_b"), QStringLiteral("main_nav/c_d")};
    QTest::addRow("file helper")
        << QStringLiteral("function t(key) { return Catalog.text(\"browser_extra\", key) }\n"
                          "Label { text: page.t(\"qa_menu\") }\nLabel { text: t(on ? \"x_y\" : \"z\") }\n"
                          "Label { text: Catalog.text(\"home\", key) }")
        << QStringList{QStringLiteral("browser_extra/qa_menu"), QStringLiteral("browser_extra/x_y"),
                       QStringLiteral("browser_extra/z")};
    QTest::addRow("helper with parameters")
        << QStringLiteral("function t(key, params) { return Catalog.text(\"quick_download\", key, params) }\n"
                          "text: root.t(\"selected_count\", {count: 2})")
        << QStringList{QStringLiteral("quick_download/selected_count")};
    QTest::addRow("computed key") << QStringLiteral(R"(text: Catalog.text("settings", reader.errorKey))") << QStringList{};
}

void LiteralKeysTest::scannerReadsEveryForm()
{
    QFETCH(QString, source);
    QFETCH(QStringList, found);
    QStringList keys;
    for (const Use &use : qmlUses(source))
        keys << use.catalog + u'/' + use.key;
    keys.sort();
    found.sort();
    QCOMPARE(keys, found);
}

void LiteralKeysTest::everyLiteralKeyResolves_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("atLeast");
    // Lower bounds on the uses found keep the scan from passing by finding nothing.
    QTest::addRow("views") << QStringLiteral("qml") << 1200;
    QTest::addRow("C++ lookups") << QStringLiteral("cpp") << 60;
}

void LiteralKeysTest::everyLiteralKeyResolves()
{
    QFETCH(QString, kind);
    QFETCH(int, atLeast);
    const QString root = sourceDir() + QStringLiteral("/src");
    const QHash<QString, QString> classes = catalogOfClass(readAll(root + QStringLiteral("/i18n/catalogregistry.cpp")));
    QVERIFY(classes.size() > 30);
    const QStringList filters = kind == QLatin1String("qml") ? QStringList{QStringLiteral("*.qml"), QStringLiteral("*.js")}
                                                             : QStringList{QStringLiteral("*.cpp"), QStringLiteral("*.h")};
    int count = 0;
    QStringList missing;
    for (QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (kind == QLatin1String("cpp") && path.startsWith(root + QStringLiteral("/i18n/")))
            continue;
        const QString text = readAll(path);
        const QList<Use> uses = kind == QLatin1String("qml") ? qmlUses(text) : cppUses(text, classes);
        for (const Use &use : uses) {
            ++count;
            const QString where = QStringLiteral("%1:%2 %3/%4").arg(path.mid(root.size() + 1)).arg(use.line).arg(use.catalog, use.key);
            if (!hasCatalog(use.catalog))
                missing << where + QStringLiteral(" (no such catalog)");
            else if (catalogText(use.catalog, use.key) == use.key)
                missing << where;
        }
    }
    QVERIFY2(count >= atLeast, qPrintable(QString::number(count)));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void LiteralKeysTest::handFilledPlaceholderFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("found");
    QTest::addRow("named") << QStringLiteral(R"(text: t("k").replace("{host}", host))") << 1;
    QTest::addRow("empty braces") << QStringLiteral(R"(text: t("k").replace("{}", n))") << 1;
    QTest::addRow("single quotes") << QStringLiteral(R"(text: t("k").replace( '{n}', n))") << 1;
    QTest::addRow("pattern") << QStringLiteral(R"(text: t("k").replace(/\{version\}/g, v))") << 1;
    QTest::addRow("parameters") << QStringLiteral(R"(text: Catalog.text("c", "k", {host: host}))") << 0;
    QTest::addRow("other text") << QStringLiteral(R"(text: url.replace("https://", ""))") << 0;
}

void LiteralKeysTest::handFilledPlaceholderFound()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    QCOMPARE(handFilledPlaceholders(source).size(), found);
}

// Placeholders go to Catalog.text as its parameters, so a language's own order and forms hold.
void LiteralKeysTest::placeholdersFilledByTheCatalog()
{
    const QString root = sourceDir() + QStringLiteral("/src");
    int files = 0;
    QStringList byHand;
    for (QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        ++files;
        for (int line : handFilledPlaceholders(readAll(path)))
            byHand << QStringLiteral("%1:%2").arg(name).arg(line);
    }
    QVERIFY2(files > 200, qPrintable(QString::number(files)));
    QVERIFY2(byHand.isEmpty(), qPrintable(byHand.join(u'\n')));
}

void LiteralKeysTest::englishLiteralFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("found");
    QTest::addRow("text") << QStringLiteral(R"(text: "Tap items to select")") << QStringList{QStringLiteral("Tap items to select")};
    QTest::addRow("tool tip") << QStringLiteral(R"(ToolTip.text: "Copy URL")") << QStringList{QStringLiteral("Copy URL")};
    QTest::addRow("one word") << QStringLiteral(R"(title: "Gallery")") << QStringList{QStringLiteral("Gallery")};
    QTest::addRow("built by hand") << QStringLiteral(R"(text: n === 1 ? "1 item" : n + " items will be downloaded")")
                                   << QStringList{QStringLiteral(" items will be downloaded")};
    QTest::addRow("fallback after the key") << QStringLiteral(R"(text: root.t("kbd_hint", "Press any key"))")
                                            << QStringList{QStringLiteral("Press any key")};
    QTest::addRow("catalog") << QStringLiteral(R"(text: Catalog.text("quick_download", "items_hint"))") << QStringList();
    QTest::addRow("catalog with a ternary key")
        << QStringLiteral(R"(text: Catalog.text("quick_download", audio ? "items_chosen_audio" : "items_chosen", {n: 2}))") << QStringList();
    QTest::addRow("helper") << QStringLiteral(R"(text: page.searchText("hint"))") << QStringList();
    QTest::addRow("glyph") << QStringLiteral(R"(text: "\u22EE")") << QStringList();
    QTest::addRow("lower-case word") << QStringLiteral(R"(text: "image")") << QStringList();
    QTest::addRow("comment") << QStringLiteral(R"(// text: "Old words")") << QStringList();
    QTest::addRow("not shown") << QStringLiteral(R"(objectName: "Quick Download Page")") << QStringList();
    QTest::addRow("own name") << QStringLiteral(R"(text: "Corvane")") << QStringList();
}

void LiteralKeysTest::englishLiteralFound()
{
    QFETCH(QString, source);
    QFETCH(QStringList, found);
    QCOMPARE(englishLiterals(source), found);
}

// What a view shows comes from the catalogs. The views listed here still write their own English
// and are moved one by one; a view off the list, or a text not on it, fails.
void LiteralKeysTest::viewsShowNoEnglishOfTheirOwn()
{
    using namespace Qt::StringLiterals;
    static const QSet<std::pair<QString, QString>> notYetMoved{
        {u"chrome/qml/AccountTile.qml"_s, u"Anonymous"_s},
        {u"chrome/qml/AccountTile.qml"_s, u"Synced"_s},
        {u"chrome/qml/BrowserMenuContent.qml"_s, u"Live browser menu"_s},
        {u"chrome/qml/CustomizeToolbarPage.qml"_s, u"Apply to top and bottom"_s},
        {u"chrome/qml/CustomizeToolbarPage.qml"_s, u"Sync common actions so both navigation bars feel the same. Extra actions stay in Quick access."_s},
        {u"chrome/qml/DeveloperPanel.qml"_s, u"Close"_s},
        {u"chrome/qml/DeveloperPanel.qml"_s, u"Copy all"_s},
        {u"chrome/qml/DeveloperPanel.qml"_s, u"Open DevTools"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Browse the library above to add your first extension."_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Browser add-ons"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Chrome"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Close"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Developer mode"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Discover extensions"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Enabled"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Extension library"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"No extensions installed"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Reload"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Scripts"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Search Chrome and Firefox catalogs and install here."_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Update"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"Your extensions"_s},
        {u"chrome/qml/ExtensionsPage.qml"_s, u"service worker"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Copy image address"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Download image"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Image"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Open image"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Open image in new tab"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Search image with Google Lens"_s},
        {u"chrome/qml/ImageLongPressSheet.qml"_s, u"Share image"_s},
        {u"chrome/qml/LinkLongPressSheet.qml"_s, u"Copy link"_s},
        {u"chrome/qml/LinkLongPressSheet.qml"_s, u"Open in background tab"_s},
        {u"chrome/qml/LinkLongPressSheet.qml"_s, u"Open in new tab"_s},
        {u"chrome/qml/LinkLongPressSheet.qml"_s, u"Save link"_s},
        {u"chrome/qml/LinkLongPressSheet.qml"_s, u"Share"_s},
        {u"chrome/qml/ModernSearchBar.qml"_s, u"Reload"_s},
        {u"chrome/qml/SitePermissionDialog.qml"_s, u"Allow"_s},
        {u"chrome/qml/SitePermissionDialog.qml"_s, u"Allow site access?"_s},
        {u"chrome/qml/SitePermissionDialog.qml"_s, u"Block"_s},
        {u"downloadsui/qml/DownloadItemDelegate.qml"_s, u"Pause"_s},
        {u"downloadsui/qml/DownloadItemDelegate.qml"_s, u"Resume"_s},
        {u"downloadsui/qml/DownloadsPage.qml"_s, u"External App"_s},
        {u"downloadsui/qml/DownloadsPage.qml"_s, u"How would you like to open this saved page?"_s},
        {u"downloadsui/qml/DownloadsPage.qml"_s, u"Preview"_s},
        {u"downloadsui/qml/DownloadsPage.qml"_s, u"Preview Text"_s},
        {u"downloadsui/qml/LinkStoragePage.qml"_s, u"Fetch preview"_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"Delete playlist"_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"Delete playlist?"_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"Remove from playlist"_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"Save videos from the browser to see them here."_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"This playlist is empty."_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"Video Playlists"_s},
        {u"downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s, u"\\u2197  Open video"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Chrome Web Store"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Could not load extensions."_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Find tools for your browser"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Firefox Add-ons"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Install"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Installed"_s},
        {u"extensions/qml/ExtensionLibraryPage.qml"_s, u"Search extensions"_s},
        {u"home/qml/CustomiseSheet.qml"_s, u"Delete"_s},
        {u"home/qml/CustomiseSheet.qml"_s, u"Search"_s},
        {u"home/qml/HomePage.qml"_s, u"Back"_s},
        {u"library/qml/DraggableHomeAudioPill.qml"_s, u"Playback position"_s},
        {u"library/qml/NowPlayingSidePanel.qml"_s, u"Open player"_s},
        {u"library/qml/PlainLyricsView.qml"_s, u"Copy"_s},
        {u"media/qml/DirectDownloadSheet.qml"_s, u"Download"_s},
        {u"navigation/qml/AddShortcutSheet.qml"_s, u"Already added"_s},
        {u"navigation/qml/AddShortcutSheet.qml"_s, u"Opens in browser"_s},
        {u"navigation/qml/AddShortcutSheet.qml"_s, u"Search the web or enter a URL"_s},
        {u"navigation/qml/GroupListTile.qml"_s, u"More"_s},
        {u"navigation/qml/LinkActionSheet.qml"_s, u"Save media from "_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Clear all history"_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Close history"_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Copy URL"_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Download again"_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Media Content"_s},
        {u"quickdl/qml/QuickDownloadPage.qml"_s, u"Store Link"_s},
        {u"shell/qml/CaptionBand.qml"_s, u"Close"_s},
        {u"shell/qml/CaptionBand.qml"_s, u"Maximize or restore"_s},
        {u"shell/qml/CaptionBand.qml"_s, u"Minimize"_s},
        {u"uikit/qml/DesktopToolPage.qml"_s, u"Open full page"_s},
        {u"video/qml/OnlineVideoPage.qml"_s, u"Captions are auto-loaded from YouTube. For other sources, captions need to come from the page itself."_s},
        {u"video/qml/OnlineVideoPage.qml"_s, u"Re-detect captions\\nReload auto-captions for this YouTube video"_s},
        {u"video/qml/OnlineVideoPage.qml"_s, u"Turn off"_s},
    };
    const QString root = sourceDir() + QStringLiteral("/src");
    int files = 0;
    QStringList english;
    QSet<std::pair<QString, QString>> stillThere;
    for (QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        ++files;
        for (const QString &text : englishLiterals(readAll(path))) {
            if (notYetMoved.contains({name, text}))
                stillThere.insert({name, text});
            else
                english << QStringLiteral("%1: \"%2\"").arg(name, text);
        }
    }
    QVERIFY2(files > 200, qPrintable(QString::number(files)));
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
    // A text moved to the catalogs leaves the list too.
    QStringList moved;
    for (const auto &[name, text] : notYetMoved)
        if (!stillThere.contains({name, text}))
            moved << name + QStringLiteral(": ") + text;
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(u'\n')));
}

#endif

QTEST_GUILESS_MAIN(LiteralKeysTest)
#include "literalkeystest.moc"
