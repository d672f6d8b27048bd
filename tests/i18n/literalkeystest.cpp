#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace corvane::i18n;

// Every catalog key written as a literal in the views (and in the C++ lookups that name their catalog
// and key literally) resolves to a text for an English user: a missing key would show the key itself.
class LiteralKeysTest : public QObject
{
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
};

// The scanner's patterns are raw strings, which moc's tokenizer does not read.
#ifndef Q_MOC_RUN
namespace {

struct Use
{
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

#endif

QTEST_GUILESS_MAIN(LiteralKeysTest)
#include "literalkeystest.moc"
