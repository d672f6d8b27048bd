/*
 * Scans the source tree as plain text and fails when a view, or the C++ behind it, uses a key
 * without a text or words its own messages. Key lookups are found by the patterns here, while
 * filled placeholders, joined words and English literals come from englishscan. Tables of small
 * snippets try the scanners first, then sweeps over src run them on the real files. The sweeps
 * gather their findings into one list before failing, and also require a minimum number of files
 * or uses, since a scan that matches nothing would otherwise pass.
 */
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "englishscan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// Every catalog key written as a literal in the views (and in the C++ lookups that name their catalog
// and key literally) resolves to a text for an English user: a missing key would show the key itself.
class LiteralKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Set once for the whole run, since nothing in this class changes the locale afterwards. The
    // key sweep needs it: its lookups answer in the current language.
    void initTestCase() { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); }
    void scannerReadsEveryForm_data();
    void scannerReadsEveryForm();
    void everyLiteralKeyResolves_data();
    void everyLiteralKeyResolves();
    void handFilledPlaceholderFound_data();
    void handFilledPlaceholderFound();
    void placeholdersFilledByTheCatalog();
    void handJoinedWordsFound_data();
    void handJoinedWordsFound();
    void wordsJoinedByTheCatalog();
    void englishLiteralFound_data();
    void englishLiteralFound();
    void viewsShowNoEnglishOfTheirOwn();
    void numbersBeforeUnitsAreTheLanguages();
};

// The scanner's patterns are raw strings, which moc's tokenizer does not read.
#ifndef Q_MOC_RUN
namespace {

// One lookup found in a source. The line is that of the call's start, so a key written on a later
// line of the same call is reported where the call begins.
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
    // The literal must be followed by a comma or a closing bracket. "qa_menu") gives its key, but
    // "tab_" + kind) gives nothing, since only part of the key is written there.
    static const QRegularExpression plain(QStringLiteral(R"re(^\s*"([^"]+)"\s*[,)])re"));
    // The condition may hold no comma, bracket or quote, which keeps the match from running on
    // into a later argument. on ? "x_y" : "z") gives both x_y and z.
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
    // The match ends just after the comma, so the text from there on is the key argument that
    // keysOf expects. The catalog name may hold no slash: "settings/share" is thus left to the
    // qualified pattern and isn't counted twice.
    static const QRegularExpression direct(QStringLiteral(R"re(Catalog\.text\(\s*"([^"/]+)"\s*,)re"));
    static const QRegularExpression qualified(QStringLiteral(R"re(Catalog\.text\(\s*"([^"/]+)/([^"]+)")re"));
    // Captures the helper's name, its first parameter, the catalog, and the variable handed on as
    // the key, in that order.
    static const QRegularExpression helper(
        QStringLiteral(R"re(function\s+(\w+)\s*\(\s*(\w+)[^)]*\)\s*\{\s*return\s+Catalog\.text\(\s*"([^"/]+)"\s*,\s*(\w+)\b)re"));
    for (auto it = direct.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // keysOf sees 200 characters from the start of the argument. A key that doesn't end within
        // them is not found.
        for (const QString &key : keysOf(text.mid(m.capturedEnd(), 200)))
            addUse(uses, m.captured(1), key, lineOf(text, m.capturedStart()));
    }
    for (auto it = qualified.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addUse(uses, m.captured(1), m.captured(2), lineOf(text, m.capturedStart()));
    }
    for (auto it = helper.globalMatch(text); it.hasNext();) {
        const auto h = it.next();
        // Only a helper that passes its first parameter on as the key is followed. With any other
        // variable there, the first argument of its calls would not be the key.
        if (h.captured(2) != h.captured(4))
            continue;
        // Built anew for each helper because the name is part of the pattern. The first lookbehind
        // rejects a longer name: for a helper t, the end of text( also reads t(. The second leaves
        // out Catalog's own calls when the helper shares their name, and the third leaves out the
        // helper's definition. A call through an object, such as page.t(, still matches.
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
    // Maps from the class to the catalog name, the reverse of how the entry is written, because
    // cppUses meets the class and needs the catalog. Where one class serves several entries, the
    // last one read stays.
    QHash<QString, QString> map;
    // The parts that skip text accept no braces apart from one nested opening, so a match can't
    // wander from one entry's name to the class of a later entry.
    static const QRegularExpression entry(
        QStringLiteral(R"re(\{QStringLiteral\("(\w+)"\),[^{}]*?(?:\{[^{}]*?)?((?:\w+::)*\w+Strings)::get)re"));
    for (auto it = entry.globalMatch(registrySource); it.hasNext();) {
        const auto m = it.next();
        map.insert(m.captured(2), m.captured(1));
    }
    return map;
}

// catalogText(QStringLiteral("cat"), QStringLiteral("key")) (unitText too) and SomeStrings::get(QStringLiteral("key")),
// each literal the whole argument (u"key"_s too), not the start of a text put together.
QList<Use> cppUses(const QString &text, const QHash<QString, QString> &classes)
{
    QList<Use> uses;
    // Has two groups, one for each way to write a literal, and only one of them is filled in a
    // match. Each use of this piece therefore shifts the numbers of the groups after it by two.
    // The closing comma or bracket is part of it, so a literal followed by + is passed over.
    const QString literal = QStringLiteral(R"re((?:QStringLiteral\("([^"]+)"\)|u"([^"]+)"(?:_s)?)\s*[,)])re");
    static const QRegularExpression lookup(QStringLiteral(R"re((?:catalogText|unitText)\(\s*)re") + literal + QStringLiteral(R"re(\s*)re") + literal);
    static const QRegularExpression get(QStringLiteral(R"re(((?:\w+::)*\w+Strings)::get\(\s*)re") + literal);
    // Takes the first of a pair of groups and returns whichever was filled. In lookup the catalog
    // is pair 1 and the key pair 3; in get the class name is group 1, so the key is pair 2.
    const auto either = [](const QRegularExpressionMatch &m, int first) {
        return m.captured(first).isEmpty() ? m.captured(first + 1) : m.captured(first);
    };
    for (auto it = lookup.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addUse(uses, either(m, 1), either(m, 3), lineOf(text, m.capturedStart()));
    }
    // An install error names a text of the browser catalog, shown where the install is.
    static const QRegularExpression installError(QStringLiteral(R"re(ExtensionInstallError::failed\(\s*)re") + literal);
    for (auto it = installError.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addUse(uses, QStringLiteral("browser_extra"), either(m, 1), lineOf(text, m.capturedStart()));
    }
    for (auto it = get.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString name = m.captured(1);
        // The order matters: corvane::i18n::HomeStrings loses corvane:: first and then i18n::,
        // leaving HomeStrings. The other way round, i18n:: would remain and the name would not be
        // found in the map.
        for (const QString &prefix : {QStringLiteral("corvane::"), QStringLiteral("i18n::")})
            if (name.startsWith(prefix))
                name = name.mid(prefix.size());
        const auto catalog = classes.constFind(name);
        // A class that the registry doesn't name is skipped without a report, since a name ending
        // in Strings need not belong to a catalog.
        if (catalog != classes.constEnd())
            addUse(uses, *catalog, either(m, 2), lineOf(text, m.capturedStart()));
    }
    return uses;
}

// Turns the scanner's offsets into lines, with one entry for each place. Two on the same line give
// that line twice, which the table of snippets relies on when it compares the number of entries.
QList<int> handFilledPlaceholders(const QString &text)
{
    QList<int> lines;
    for (const qsizetype at : englishscan::handFilled(text))
        lines.append(lineOf(text, at));
    return lines;
}

// The English a source shows of its own, as "text" for each, from the scanner of englishscan.h.
QStringList englishLiterals(const QString &text, bool cpp = false)
{
    // Keeps the scanner's order and any repeats. englishLiteralFound compares this list as it is,
    // so the order is part of what its rows expect.
    QStringList found;
    for (const englishscan::Found &f : cpp ? englishscan::cppEnglish(text) : englishscan::qmlEnglish(text))
        found << f.text;
    return found;
}

// A file that can't be opened reads as empty, and nothing is found in it. For the registry, this
// shows up as too few classes in everyLiteralKeyResolves.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The path is compiled in, so the sweeps need the source tree to be at that place when the test
// runs.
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
    // The helper is called once through an object and once with a ternary key, giving three keys
    // in all. The helper's own body and the last label pass a variable to Catalog.text, and
    // neither adds anything.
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
    // A key known only at run time can't be checked here, so the scanner must give nothing for it
    // instead of a guess.
    QTest::addRow("computed key") << QStringLiteral(R"(text: Catalog.text("settings", reader.errorKey))") << QStringList{};
}

void LiteralKeysTest::scannerReadsEveryForm()
{
    QFETCH(QString, source);
    QFETCH(QStringList, found);
    QStringList keys;
    // qmlUses returns the direct calls first, then the qualified ones, then those through helpers,
    // which is not the order in the source. Both lists are sorted so that a row need not know
    // this.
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

// Runs once for the views and once for the C++, with a scanner for each. Every failing key is
// gathered with its place before the check, so one run lists them all.
void LiteralKeysTest::everyLiteralKeyResolves()
{
    QFETCH(QString, kind);
    QFETCH(int, atLeast);
    const QString root = sourceDir() + QStringLiteral("/src");
    const QHash<QString, QString> classes = catalogOfClass(readAll(root + QStringLiteral("/i18n/catalogregistry.cpp")));
    // Guards the reading of the registry. With an empty map, each SomeStrings::get call would be
    // skipped as unknown, and its key would go unchecked.
    QVERIFY(classes.size() > 30);
    const QStringList filters = kind == QLatin1String("qml") ? QStringList{QStringLiteral("*.qml"), QStringLiteral("*.js")}
                                                             : QStringList{QStringLiteral("*.cpp"), QStringLiteral("*.h")};
    int count = 0;
    QStringList missing;
    for (QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // Leaves the catalogs' own code out of the C++ scan. The slash at the end of the prefix
        // keeps a folder whose name merely starts with i18n in the scan.
        if (kind == QLatin1String("cpp") && path.startsWith(root + QStringLiteral("/i18n/")))
            continue;
        const QString text = readAll(path);
        const QList<Use> uses = kind == QLatin1String("qml") ? qmlUses(text) : cppUses(text, classes);
        for (const Use &use : uses) {
            ++count;
            // The last two values go in through one arg call, so a percent sign in a catalog name
            // or key is not taken for another marker. The + 1 drops the slash between the root and
            // the path.
            const QString where = QStringLiteral("%1:%2 %3/%4").arg(path.mid(root.size() + 1)).arg(use.line).arg(use.catalog, use.key);
            // An unknown catalog is told apart first, so the report says whether the catalog or
            // only the key is wrong. A lookup that answers with the key itself counts as missing,
            // which means a text spelled exactly like its key would be listed too.
            if (!hasCatalog(use.catalog))
                missing << where + QStringLiteral(" (no such catalog)");
            else if (catalogText(use.catalog, use.key) == use.key)
                missing << where;
        }
    }
    // Checked before the list of missing keys: an empty list says nothing if the patterns stopped
    // matching. The number found is printed to show how far off it is.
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
    // In a script pattern the braces are escaped, so this form looks different from the quoted
    // ones and needs a row of its own.
    QTest::addRow("pattern") << QStringLiteral(R"(text: t("k").replace(/\{version\}/g, v))") << 1;
    QTest::addRow("parameters") << QStringLiteral(R"(text: Catalog.text("c", "k", {host: host}))") << 0;
    // A replace on ordinary text must stay allowed. This row and the last one hold literals
    // without braces, and both expect no find.
    QTest::addRow("other text") << QStringLiteral(R"(text: url.replace("https://", ""))") << 0;
    QTest::addRow("C++ literal") << QStringLiteral(R"(text("k").replace(QStringLiteral("{seconds}"), s);)") << 1;
    // Two values filled in one chain count as two finds, so each place is reported and not just
    // the first on the line.
    QTest::addRow("C++ Latin-1, twice") << QStringLiteral(R"(t("k").replace(QLatin1String("{q}"), q).replace(QLatin1String("{n}"), n);)") << 2;
    QTest::addRow("C++ string literal") << QStringLiteral(R"(get(u"k"_s).replace(u"{url}"_s, url);)") << 1;
    // The call, its bracket and the literal stand on separate lines, so a scanner that worked line
    // by line would miss it.
    QTest::addRow("C++ over two lines") << QStringLiteral("get(k)\n    .replace(\n        QStringLiteral(\"{count}\"), n);") << 1;
    QTest::addRow("C++ parameters") << QStringLiteral(R"(catalogText(u"c"_s, u"k"_s, {{u"n"_s, n}});)") << 0;
    QTest::addRow("C++ other text") << QStringLiteral(R"(name.replace(QStringLiteral("/"), QStringLiteral("_"));)") << 0;
}

void LiteralKeysTest::handFilledPlaceholderFound()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    QCOMPARE(handFilledPlaceholders(source).size(), found);
}

// Placeholders go to the catalog's lookup as its parameters (Catalog.text in a view, catalogText in
// C++), so a language's own order and plural forms hold and a value is never filled in again.
void LiteralKeysTest::placeholdersFilledByTheCatalog()
{
    // Unlike the later sweeps, this one also reads the i18n folder and the .js files.
    const QString root = sourceDir() + QStringLiteral("/src");
    int files = 0;
    int sources = 0;
    QStringList byHand;
    for (QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        // Adds to one of two counters: C++ files go to sources, views and scripts to files. Each
        // has its own minimum below, so a filter that stopped matching one kind is noticed even
        // while the other still matches.
        ++(name.endsWith(QLatin1String(".cpp")) || name.endsWith(QLatin1String(".h")) ? sources : files);
        for (int line : handFilledPlaceholders(readAll(path)))
            byHand << QStringLiteral("%1:%2").arg(name).arg(line);
    }
    QVERIFY2(files > 200, qPrintable(QString::number(files)));
    QVERIFY2(sources > 500, qPrintable(QString::number(sources)));
    QVERIFY2(byHand.isEmpty(), qPrintable(byHand.join(u'\n')));
}

void LiteralKeysTest::handJoinedWordsFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("cpp");
    QTest::addColumn<int>("found");
    QTest::addRow("count before a word") << QStringLiteral(R"(text: vault.entries.length + " " + page.t("locked_items"))") << false << 1;
    // One join of two texts counts once, although both sides come from the catalog.
    QTest::addRow("two sentences") << QStringLiteral(R"(text: page.t("note") + " " + page.t("keyring"))") << false << 1;
    QTest::addRow("word before a value") << QStringLiteral(R"(text: sheet.t("photo_by") + " " + credit)") << false << 1;
    QTest::addRow("catalog call") << QStringLiteral(R"(text: n + ' ' + Catalog.text("media_player", "cues"))") << false << 1;
    // A glyph or an emoji in front of a text is not a word, so this row and the next expect no
    // find. The same holds for two plain values joined with no catalog text between them.
    QTest::addRow("glyph before a text") << QStringLiteral(R"(text: PlatformGlyphs.check.text + " " + root.t("installed"))") << false << 0;
    QTest::addRow("emoji before a text") << QStringLiteral(R"(text: "📷 " + t("photo"))") << false << 0;
    QTest::addRow("two values, no text") << QStringLiteral(R"(text: first + " " + last)") << false << 0;
    QTest::addRow("parameters") << QStringLiteral(R"(text: Catalog.text("locked_folder", "locked_items_count", {n: n}))") << false << 0;
    QTest::addRow("C++ name and word") << QStringLiteral(R"(emit messageRequested(item.name + u' ' + t(QStringLiteral("installed")));)") << true << 1;
    QTest::addRow("C++ word and number")
        << QStringLiteral(R"(return text(QStringLiteral("new_group")) + QLatin1Char(' ') + QString::number(n);)") << true << 1;
    // The unit here is a variable and no lookup is involved, so this scanner has nothing to
    // report. Units written as literals are covered by the rows for English literals.
    QTest::addRow("C++ number and unit") << QStringLiteral(R"(return QString::number(g, 'f', 2) + u' ' + QLatin1String(giga);)") << true << 0;
}

void LiteralKeysTest::handJoinedWordsFound()
{
    QFETCH(QString, source);
    QFETCH(bool, cpp);
    QFETCH(int, found);
    QCOMPARE(englishscan::handJoined(source, cpp).size(), found);
}

// A text and the word or number it goes with come from one catalog text with a parameter, in the
// language's order and plural form; the sources listed still join them and are moved one by one.
void LiteralKeysTest::wordsJoinedByTheCatalog()
{
    using namespace Qt::StringLiterals;
    // Paths are relative to src. The comparison at the end of the sweep needs this set to equal
    // the files where joins were found, so an entry has to go together with the last join of its
    // file. If one of the seven is cleaned up and its entry stays, the test fails with six names
    // against seven.
    static const QSet<QString> notYetWorded{
        u"navigation/chrometabsviewstate.cpp"_s,
        u"filtering/adblocksettingspagestate.cpp"_s,
        u"desktop/notificationsscreenstate.cpp"_s,
        u"storage/lockedfoldercontroller.cpp"_s,
        u"home/customisesheetstate.cpp"_s,
        u"home/homepagestate.cpp"_s,
        u"video/viewersubtitles.cpp"_s,
    };
    const QString root = sourceDir() + QStringLiteral("/src");
    int files = 0;
    QStringList joined;
    QSet<QString> stillThere;
    for (QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        if (name.startsWith(QLatin1String("i18n/")))
            continue;
        ++files;
        const QString text = readAll(path);
        // The second argument tells the scanner which language it reads: whatever isn't .qml is
        // C++ here, given the filters above.
        for (const qsizetype at : englishscan::handJoined(text, !name.endsWith(QLatin1String(".qml")))) {
            if (notYetWorded.contains(name))
                stillThere.insert(name);
            else
                joined << QStringLiteral("%1:%2").arg(name).arg(lineOf(text, at));
        }
    }
    // Views and C++ share one counter here, hence a single minimum that is higher than those of
    // the other sweeps.
    QVERIFY2(files > 700, qPrintable(QString::number(files)));
    QVERIFY2(joined.isEmpty(), qPrintable(joined.join(u'\n')));
    // Runs last, so that a join in a file outside the list is reported with its place before the
    // list itself is compared.
    QCOMPARE(stillThere, notYetWorded);
}

void LiteralKeysTest::englishLiteralFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("cpp");
    QTest::addColumn<QStringList>("found");
    // The two helpers set the language flag for their rows. The name is passed as an argument to
    // "%s" because addRow treats its first argument as a printf format.
    const auto qml = [](const char *name, const QString &source, const QStringList &found) {
        QTest::addRow("%s", name) << source << false << found;
    };
    const auto cpp = [](const char *name, const QString &source, const QStringList &found) {
        // The prefix keeps row names apart: "catalog" is used for a view and for C++, and a
        // failure would not say which one it meant.
        QTest::addRow("C++: %s", name) << source << true << found;
    };
    qml("text", QStringLiteral(R"(text: "Tap items to select")"), {QStringLiteral("Tap items to select")});
    qml("tool tip", QStringLiteral(R"(ToolTip.text: "Copy URL")"), {QStringLiteral("Copy URL")});
    qml("one word", QStringLiteral(R"(title: "Gallery")"), {QStringLiteral("Gallery")});
    qml("built by hand", QStringLiteral(R"(text: n === 1 ? "1 item" : n + " items will be downloaded")"),
        {QStringLiteral(" items will be downloaded")});
    // The first literal is the key and isn't reported. The second would be shown if the key had no
    // text, so it counts as English in the view.
    qml("fallback after the key", QStringLiteral(R"(text: root.t("kbd_hint", "Press any key"))"), {QStringLiteral("Press any key")});
    // Both arms are expected with their trailing spaces, since the scanner returns a literal as
    // written and doesn't trim it.
    qml("trailing space, joined to a key", QStringLiteral(R"(label: (pinned === true ? "Unpin " : "Pin ") + view.t("tabs_singular"))"),
        {QStringLiteral("Unpin "), QStringLiteral("Pin ")});
    qml("placeholder with commas", QStringLiteral(R"(placeholderText: "e.g. Work, Shopping, News")"),
        {QStringLiteral("e.g. Work, Shopping, News")});
    qml("joined to a value", QStringLiteral(R"(subtitle: "Save media from " + sheet.label)"), {QStringLiteral("Save media from ")});
    qml("short word in capitals, inline", QStringLiteral(R"(Text { text: "HD"; color: "white"; font.bold: true })"), {QStringLiteral("HD")});
    qml("inline ternary", QStringLiteral(R"(Text { text: on ? "On" : "Off" })"), {QStringLiteral("On"), QStringLiteral("Off")});
    // The value goes on over the lines that start with ? and :, and ends where the next property
    // begins. "Red Alert" reads like a text, but it belongs to color and is left out.
    qml("over several lines", QStringLiteral("text: busy\n        ? \"Saving\"\n        : t(\"saved\")\ncolor: \"Red Alert\""),
        {QStringLiteral("Saving")});
    qml("block", QStringLiteral(R"(text: { if (a) return "Not yet"; return t("k") })"), {QStringLiteral("Not yet")});
    // What counts is the property assigned to: label.text is shown, while x is not, so "Left Side"
    // is left out although it looks like a text.
    qml("assignment", QStringLiteral("onClicked: { label.text = \"Saved\"; x = \"Left Side\" }"), {QStringLiteral("Saved")});
    qml("text helper's return", QStringLiteral("function statusText(s) {\n    if (s) return \"Ready\"\n    return t(\"busy\")\n}"),
        {QStringLiteral("Ready")});
    qml("translation call anywhere", QStringLiteral("placeholderText: qsTr(\"Search\")\nonClicked: toast(qsTr(\"done\"))"),
        {QStringLiteral("Search"), QStringLiteral("done")});
    qml("list model", QStringLiteral(R"(model: ["Small", "Large"])"), {QStringLiteral("Small"), QStringLiteral("Large")});
    // Inside an object the field decides. Only label is reported here, not name or key.
    qml("object of a model", QStringLiteral(R"(model: [{ name: "x", label: "Open video", key: "open" }])"), {QStringLiteral("Open video")});
    qml("catalog", QStringLiteral(R"(text: Catalog.text("quick_download", "items_hint"))"), {});
    qml("catalog with a ternary key",
        QStringLiteral(R"(text: Catalog.text("quick_download", audio ? "items_chosen_audio" : "items_chosen", {n: 2}))"), {});
    qml("helper", QStringLiteral(R"(text: page.searchText("hint"))"), {});
    // A literal in a comparison is a value that the code tests for, not one the user sees, even
    // under a text property.
    qml("compared", QStringLiteral(R"(text: kind === "Video" ? t("a") : t("b"))"), {});
    qml("identifiers", QStringLiteral(R"(model: [{ name: "pillShuffle", tip: pill.text("shuffle"), id: "picker-preview-" + n }])"), {});
    qml("address and colour", QStringLiteral(R"(text: "https://Example.com/Page"; title: "#FFAA00")"), {});
    // In a raw string the escape isn't translated, so the scanner gets the backslash and the
    // digits just as they would stand in a QML file.
    qml("glyph", QStringLiteral(R"(text: "\u22EE")"), {});
    // A single lower-case word is taken for an identifier in a view. In C++, a row below expects
    // "playback failed" to be reported although it has no capital.
    qml("lower-case word", QStringLiteral(R"(text: "image")"), {});
    qml("comment", QStringLiteral("// text: \"Old words\"\n/* title: \"Older words\" */"), {});
    qml("not shown", QStringLiteral(R"(objectName: "Quick Download Page")"), {});
    // One capitalised word is normally reported, as "Gallery" is above. The program's own name is
    // the exception, being the same in each language.
    qml("own name", QStringLiteral(R"(text: "Corvane")"), {});
    cpp("toast", QStringLiteral(R"(m_screen.showToast(QStringLiteral("File not found."), false);)"), {QStringLiteral("File not found.")});
    cpp("error", QStringLiteral(R"(setError(message.isEmpty() ? u"playback failed"_s : message);)"), {QStringLiteral("playback failed")});
    cpp("shown field of a map", QStringLiteral(R"(QVariantMap{{u"title"_s, u"Mix of "_s + video.title}};)"), {QStringLiteral("Mix of ")});
    cpp("shown field of a struct", QStringLiteral(R"(s.label = QStringLiteral("Extension Store");)"), {QStringLiteral("Extension Store")});
    // "title" is the field to read and "Video" the text used in its place, so only the second is
    // expected.
    cpp("fallback of a reader", QStringLiteral(R"(audio.title = mapText(item, "title", QStringLiteral("Video"));)"), {QStringLiteral("Video")});
    cpp("a service's error", QStringLiteral(R"(error.message = u"Connection timeout."_s;)"), {QStringLiteral("Connection timeout.")});
    cpp("an answer's message", QStringLiteral(R"(out->message = ok ? QString() : QStringLiteral("Invalid server URL");)"), {QStringLiteral("Invalid server URL")});
    // Two fields of one initialiser are told apart by name: .description holds words for the user,
    // .id doesn't.
    cpp("a description in a table of entries",
        QStringLiteral(R"(UserScript e{.id = u"__builtin_x__"_s, .description = QStringLiteral("Removes cookie consent banners."), .version = v};)"),
        {QStringLiteral("Removes cookie consent banners.")});
    cpp("a summary set on an item", QStringLiteral(R"(item->summary = ok ? u"Blocks pop-ups"_s : QString();)"), {QStringLiteral("Blocks pop-ups")});
    cpp("a description from the catalog", QStringLiteral(R"(entry.description = catalogText(u"browser_extra"_s, key);)"), {});
    cpp("a message from the catalog", QStringLiteral(R"(out.message = catalogText(u"mcp"_s, u"mcp_error_rpc"_s);)"), {});
    // This row and the next use the same constant name, so the value alone must decide: a sentence
    // is reported, a code such as failure_not_found is not.
    cpp("a named text of a header", QStringLiteral(R"(inline const QString kNotFound = QStringLiteral("File not found. The link may have expired.");)"),
        {QStringLiteral("File not found. The link may have expired.")});
    cpp("a named code of a header", QStringLiteral(R"(inline const QString kNotFound = QStringLiteral("failure_not_found");)"), {});
    cpp("translation call", QStringLiteral(R"(const QString a = tr("Open");)"), {QStringLiteral("Open")});
    cpp("catalog", QStringLiteral(R"(setError(catalogText(u"downloads"_s, u"file_missing"_s));)"), {});
    cpp("a path into a document", QStringLiteral(R"(title = at(r, {u"title"_s, u"simpleText"_s}).toString();)"), {});
    cpp("a message the view is asked to show", QStringLiteral(R"(emit messageRequested(QStringLiteral("Failed to navigate to URL"), 3000, true);)"),
        {QStringLiteral("Failed to navigate to URL")});
    // The %1 stays in the expected text, because the scanner sees the literal before any value is
    // filled in.
    cpp("a text put together for a signal of another object",
        QStringLiteral(R"(emit self->messageRequested(QStringLiteral("Saved as PDF: %1").arg(name), 3000, false);)"), {QStringLiteral("Saved as PDF: %1")});
    cpp("a fallback handed to a signal", QStringLiteral(R"(emit messageRequested(label(u"exit_hint"_s, u"Press back again to exit"_s), 2000);)"),
        {QStringLiteral("Press back again to exit")});
    cpp("a refusal", QStringLiteral(R"(emit pinRefused(QStringLiteral("Wrong PIN"));)"), {QStringLiteral("Wrong PIN")});
    cpp("a signal with the catalog's text", QStringLiteral(R"(emit messageRequested(catalogText(u"browser_ui"_s, u"saved_as_pdf"_s, {{u"name"_s, n}}), 3000);)"), {});
    cpp("a signal of no text", QStringLiteral(R"(emit pageRequested(QUrl(QStringLiteral("qrc:/Corvane/Filtering/qml/AdBlockSettingsPage.qml")), {});)"), {});
    cpp("log", QStringLiteral(R"(qWarning() << "Could not open the file";)"), {});
    // Reading goes on past the first argument of a shown call. The title is expected, but the
    // lower-case word "error" after it is not.
    cpp("a later argument of a shown call", QStringLiteral(R"(emit self->bannerRequested(5, *failure, QStringLiteral("Download failed"), QStringLiteral("error"));)"),
        {QStringLiteral("Download failed")});
    cpp("a later argument from the catalog", QStringLiteral(R"(emit self->bannerRequested(5, *failure, failedTitle(), QStringLiteral("error"));)"), {});
    cpp("a word filled by hand", QStringLiteral(R"(emit self->toastRequested(QStringLiteral("✓ %1 %2/%3 saved").arg(kind).arg(k).arg(n), true);)"),
        {QStringLiteral("✓ %1 %2/%3 saved")});
    cpp("a status shown by the screen", QStringLiteral(R"(self->m_statusText = busy ? QStringLiteral("Saving…") : QString();)"), {QStringLiteral("Saving…")});
    cpp("a failure's message", QStringLiteral(R"(co_return failed(QStringLiteral("Quality not selected"));)"), {QStringLiteral("Quality not selected")});
    cpp("a failure's message from the catalog", QStringLiteral(R"(co_return failed(qs("error_no_quality"));)"), {});
    cpp("a title of a record", QStringLiteral(R"(tab.title = QStringLiteral("Loading...");)"), {QStringLiteral("Loading...")});
    cpp("a local named for what it shows", QStringLiteral(R"(const QString message = ok ? QString() : u"Could not save"_s;)"),
        {QStringLiteral("Could not save")});
    cpp("a label assigned later", QStringLiteral(R"(QString doneLabel; doneLabel = QStringLiteral("Done");)"), {QStringLiteral("Done")});
    // These are not raw strings, so the scanner gets real line breaks and a real dash. The
    // function's name and its return stand on different lines and have to be connected for the
    // text to be found.
    cpp("the return of a function named for its text",
        QStringLiteral("QString PageNavigation::signInCompletionText() const\n{\n    if (!m_page)\n        return {};\n"
                       "    return QStringLiteral(\"Done \u2014 I'm signed in to \") + name();\n}"),
        {QStringLiteral("Done \u2014 I'm signed in to ")});
    cpp("the return of a title helper", QStringLiteral("QString loadingTitle() { return u\"Loading\u2026\"_s; }"), {QStringLiteral("Loading\u2026")});
    cpp("the return of a text function from the catalog",
        QStringLiteral("QString PageNavigation::signInCompletionText() const\n{\n    return catalogText(u\"auth_cookie\"_s, u\"sign_in_done\"_s, {{u\"platform\"_s, p}});\n}"), {});
    // Here the function's name decides: scriptSource doesn't say that it returns a text to show,
    // so its "Hello World" is left alone.
    cpp("the return of another function", QStringLiteral("QString scriptSource() const { return QStringLiteral(\"Hello World\"); }"), {});
    cpp("a field named for what it shows", QStringLiteral(R"(limits.tooLargeText = QStringLiteral("The reply is too large");)"),
        {QStringLiteral("The reply is too large")});
    cpp("a script's own variable", QStringLiteral(R"(const QString script = QStringLiteral("var title = 'Hello World';");)"), {});
    cpp("a title compared", QStringLiteral(R"(if (title == QStringLiteral("New Tab")) return;)"), {});
    // A short name in capitals under a quality label is not reported, whereas the "HD" that a view
    // shows is.
    cpp("a format's name", QStringLiteral(R"(info->m_qualityLabel = QStringLiteral("DASH");)"), {});
    // Both arguments of a row can hold words, so both are read. The lone dash is passed over.
    cpp("a row of a panel", QStringLiteral(R"(QVariantList rows{row(QStringLiteral("Current URL"), s.url, true), row(QStringLiteral("—"), QStringLiteral("No intercepts yet"))};)"),
        {QStringLiteral("Current URL"), QStringLiteral("No intercepts yet")});
    cpp("a panel's section", QStringLiteral(R"(return {section(QStringLiteral("Ad blocking"), rows)};)"), {QStringLiteral("Ad blocking")});
    cpp("a row from the catalog", QStringLiteral(R"(rows.append(row(extra("devpanel_url"), s.hasMedia ? s.mediaUrl : none, true));)"), {});
    cpp("a table's row of another name", QStringLiteral(R"(const int at = model.row(QStringLiteral("Some Key"));)"), {});
    cpp("install error", QStringLiteral(R"(co_return ExtensionInstallError::failed(QStringLiteral("Could not unpack the package."));)"),
        {QStringLiteral("Could not unpack the package.")});
    // The list is recognised through its name and gives its entries in order. The row with the
    // list named words expects nothing, as those are only looked for.
    cpp("a list of the words a failure is shown with",
        QStringLiteral("static const QStringList friendly{\n    QStringLiteral(\"Download cancelled.\"),\n    u\"File not found.\"_s,\n};"),
        {QStringLiteral("Download cancelled."), QStringLiteral("File not found.")});
    cpp("a list of messages by its codes", QStringLiteral(R"(static const QStringList messages = {Failures::kNoSpace, QStringLiteral("failure_generic")};)"), {});
    cpp("a list of words looked for", QStringLiteral(R"(static const QStringList words{QStringLiteral("no space"), QStringLiteral("host lookup")};)"), {});
    cpp("a constant named for what it shows", QStringLiteral(R"(const QString kNotMediaMessage = u"The link did not lead to a media file"_s;)"),
        {QStringLiteral("The link did not lead to a media file")});
    cpp("a constant of a screen's title", QStringLiteral(R"(static const QString kEmptyTitle(QStringLiteral("Nothing here yet"));)"),
        {QStringLiteral("Nothing here yet")});
    cpp("a constant holding a key", QStringLiteral(R"(const QString kBoldText = QStringLiteral("a11y_bold_text");)"), {});
    // The value reads like English, but a constant whose name doesn't speak of a text, message or
    // title is not reported.
    cpp("a constant of another name", QStringLiteral(R"(const QString kUserAgent = u"Mozilla Compatible Agent"_s;)"), {});
    cpp("a message bar's text", QStringLiteral(R"(platform::MessageBarHost::instance().show(QStringLiteral("Could not delete file: ") + why, 3000);)"),
        {QStringLiteral("Could not delete file: ")});
    cpp("a message bar's text from the catalog",
        QStringLiteral(R"(platform::MessageBarHost::instance().show(i18n::catalogText(u"downloads"_s, u"file_delete_failed"_s), 3000);)"), {});
    cpp("a failed result's message", QStringLiteral(R"(co_return failedResult(u"No download URL"_s);)"), {QStringLiteral("No download URL")});
    cpp("a failed result's code", QStringLiteral(R"(co_return failedResult(Failures::kSaveFailed);)"), {});
    cpp("a file's own failure", QStringLiteral(R"(co_return failed(u"Could not write the joined stream"_s);)"),
        {QStringLiteral("Could not write the joined stream")});
    cpp("a file's own failure by its code", QStringLiteral(R"(co_return failed(Failures::kSaveFailed);)"), {});
    cpp("a notice's body", QStringLiteral(R"(notice.body = u"Download failed: "_s + error;)"), {QStringLiteral("Download failed: ")});
    // The field is called body, as in the notice above, yet this one holds JSON for a request. The
    // row keeps the two apart.
    cpp("a request's body", QStringLiteral(R"(post.body = "{"id":" + id + ","format":"srt", "note": "a b c"}";)"), {});
    cpp("a notice's body from the catalog", QStringLiteral(R"(notice.body = i18n::catalogText(u"notification"_s, u"complete_title"_s);)"), {});
    cpp("a fallback after a catalog key", QStringLiteral(R"(row.insert(u"cancelText"_s, osselText(context, u"cancel"_s, u"Cancel"_s));)"),
        {QStringLiteral("Cancel")});
    // With a context in front, the key is the second argument and the fallback the third. Only the
    // fallback is reported; the next row has the same call without one and expects nothing.
    cpp("a fallback after a file helper's key", QStringLiteral(R"(co_return t(context, u"ossel_need_url"_s, u"I need a URL to summarise."_s);)"),
        {QStringLiteral("I need a URL to summarise.")});
    cpp("a lookup by its key alone", QStringLiteral(R"(co_return t(context, u"ossel_need_url"_s);)"), {});
    cpp("a unit after a number", QStringLiteral(R"(return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");)"),
        {QStringLiteral(" MB")});
    cpp("a unit filled in", QStringLiteral(R"(facts.insert(QStringLiteral("bitrate"), QStringLiteral("~%1 kbps").arg(kbps));)"), {QStringLiteral("~%1 kbps")});
    cpp("a unit from the catalog", QStringLiteral(R"(return catalogText(u"downloads"_s, u"unit_mb"_s, {{u"size"_s, QString::number(n)}});)"), {});
    // A unit put into a data map under quality is not reported, in contrast to the units that are
    // returned or filled in above.
    cpp("a unit of a data map's entry", QStringLiteral(R"(formats << QVariantMap{{u"quality"_s, QString::number(kb) + u" kb/s"_s}};)"), {});
    cpp("install error by its key",
        QStringLiteral(R"(co_return ExtensionInstallError::failed(QStringLiteral("ext_err_package_unpack"), {{QStringLiteral("name"), name}});)"), {});
}

void LiteralKeysTest::englishLiteralFound()
{
    QFETCH(QString, source);
    QFETCH(bool, cpp);
    QFETCH(QStringList, found);
    // An exact comparison: an extra find, a missing one or another order fails the row.
    QCOMPARE(englishLiterals(source, cpp), found);
}

// What a view shows, and what the C++ behind it hands to one (a signal that asks it to show a text
// among them, a failure's message, a list of the words failures are shown with), comes from the
// catalogs: any English of a source's own fails.
void LiteralKeysTest::viewsShowNoEnglishOfTheirOwn()
{
    const QString root = sourceDir() + QStringLiteral("/src");
    int files = 0;
    QStringList english;
    int sources = 0;
    // Views and the C++ behind them; the catalogs themselves and the scripts put into pages are not.
    for (QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        if (name.startsWith(QLatin1String("i18n/")))
            continue;
        // The flag picks both the scanner and the counter, so a file is always counted under the
        // language it was read as.
        const bool cpp = !name.endsWith(QLatin1String(".qml"));
        ++(cpp ? sources : files);
        const QStringList found = englishLiterals(readAll(path), cpp);
        // Names the file and the text, not a line, because englishLiterals keeps only the words.
        for (const QString &text : found)
            english << QStringLiteral("%1: \"%2\"").arg(name, text);
    }
    // Both minimums come before the main check, since an empty list of English proves nothing if a
    // kind of file was never reached.
    QVERIFY2(files > 200, qPrintable(QString::number(files)));
    QVERIFY2(sources > 500, qPrintable(QString::number(sources)));
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

// A number written before a unit takes the language's digits and decimal sign ("1,5 MB" in German):
// every unit key is filled by unitText, and a speed's number comes from decimalText.
void LiteralKeysTest::numbersBeforeUnitsAreTheLanguages()
{
    // The quotes on both sides are part of the pattern, so only the whole key matches:
    // "file_size_mb" does not count as size_mb.
    static const QRegularExpression unitKey(QStringLiteral(R"re("(unit_bytes|unit_kb|unit_mb|unit_gb|unit_kbps|unit_about_kbps|size_kb|size_mb)")re"));
    // Matches a literal that starts with the unit, such as " MB/s", which is how a unit is
    // appended to a number. A unit further inside a longer literal doesn't match.
    static const QRegularExpression perSecond(QStringLiteral(R"re("\s*[KMG]B/s")re"));
    const QString root = sourceDir() + QStringLiteral("/src");
    int uses = 0;
    QStringList hand;
    for (QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        if (name.startsWith(QLatin1String("i18n/")))
            continue;
        // The check goes line by line, so the call that formats the number must stand on the same
        // line as the key or unit. A call broken before its key is reported.
        const QStringList lines = readAll(path).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            for (auto m = unitKey.globalMatch(line); m.hasNext();) {
                const auto key = m.next();
                // Counted before the check, so correct uses add to the total too. That total shows
                // that the patterns still match something.
                ++uses;
                // Only the text to the left of the key is searched. In unitText("downloads",
                // "unit_mb", n) the call stands before the key and the line passes; a unitText(
                // later on the line would not help.
                if (!line.left(key.capturedStart()).contains(QLatin1String("unitText(")))
                    hand << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(key.captured(1));
            }
            for (auto m = perSecond.globalMatch(line); m.hasNext();) {
                const auto unit = m.next();
                ++uses;
                // The same test for speeds: decimalText(speed) + " MB/s" passes, while a number
                // formatted in another way is listed with its line, which counts from 1.
                if (!line.left(unit.capturedStart()).contains(QLatin1String("decimalText(")))
                    hand << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(unit.captured());
            }
        }
    }
    // Uses are counted here, not files: if the keys were renamed, the list would stay empty and
    // only this check would fail.
    QVERIFY2(uses >= 15, qPrintable(QString::number(uses)));
    QVERIFY2(hand.isEmpty(), qPrintable(hand.join(u'\n')));
}

#endif

// The scans work on text and need no window, so a core application without a GUI is enough to run
// them.
QTEST_GUILESS_MAIN(LiteralKeysTest)
#include "literalkeystest.moc"
