/*
 * Makes the JavaScript and CSS text that hides page elements; nothing here runs it. build fills
 * the script template, while answer and collapse call the object at window.__cvCosmeticV1 and do
 * nothing when it lacks the function they need. Text from callers enters a script through literal
 * or list, which write JSON that is also valid JavaScript.
 */
#include "filtering/cosmeticscript.h"

#include "filtering/adfilterservice.h"
#include "filtering/dnrcompiler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace corvane::filtering {

namespace {

QString templateText()
{
    // Read once, at the first call, and kept for the life of the process. If the resource cannot
    // be opened, the empty text is kept too, and build then returns an empty string.
    static const QString text = [] {
        QFile file(QStringLiteral(":/corvane/filtering/scripts/cosmetichide.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

// A JavaScript literal of the text (JSON, with the two line ends JSON allows and scripts do not escaped).
QString literal(const QString &text)
{
    // QJsonDocument takes an array or object at the top, so the text goes in as a one-item array
    // and the brackets are cut off: a"b becomes ["a\"b"], then "a\"b" with its quotes.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

QString list(const QStringList &items)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

} // namespace

QString CosmeticScript::styleOf(const QStringList &selectors)
{
    // A selector list is dropped whole for one selector the engine cannot read, so only selectors
    // of a form it reads for certain (names, plain attribute tests and combinators between them)
    // share a rule; every other one has a rule of its own.
    static const QString compound = QStringLiteral(
        R"((?=[A-Za-z*.#\[])(?:[A-Za-z][A-Za-z0-9-]*|\*)?(?:[.#][A-Za-z_][A-Za-z0-9_-]*|\[[A-Za-z_][A-Za-z0-9_-]*(?:[*^$|~]?="[^"\\\n]*")?\])*)");
    // Every part of a compound is optional, so its lookahead is what keeps it from matching
    // nothing. "div.ad > a[href]" is plain; "div:has(a)" is not and goes to alone.
    static const QRegularExpression plain(QStringLiteral("^") + compound + QStringLiteral("(?:(?:\\s*[>+~]\\s*| +)") + compound
                                          + QStringLiteral(")*$"));
    static const QString tail = QStringLiteral(" { display: none !important; }");
    constexpr int kPerRule = 100;
    QStringList alone;
    QString out;
    int inRule = 0;
    for (const QString &selector : selectors) {
        if (!plain.match(selector).hasMatch()) {
            alone.append(selector);
            continue;
        }
        // A full rule is closed only when another plain selector follows, so inRule above 0 after
        // the loop means a rule is still open. 250 plain selectors give rules of 100, 100 and 50.
        if (inRule == kPerRule) {
            out += tail + QLatin1Char('\n');
            inRule = 0;
        }
        if (inRule > 0)
            out += QLatin1Char(',');
        out += selector;
        ++inRule;
    }
    if (inRule > 0)
        out += tail;
    if (!alone.isEmpty()) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += AdFilterService::cssBlock(alone);
    }
    return out;
}

QString CosmeticScript::build(const QString &hostCss, bool on, const QString &channel, const QString &key,
                              const QStringList &refused)
{
    return DnrCompiler::fillTemplate(templateText(), {{QStringLiteral("__HOST_CSS__"), literal(hostCss)},
                                                      {QStringLiteral("__ON__"), on ? QStringLiteral("true") : QStringLiteral("false")},
                                                      {QStringLiteral("__CHANNEL__"), literal(channel)},
                                                      {QStringLiteral("__KEY__"), literal(key)},
                                                      {QStringLiteral("__REFUSED__"), list(refused)}});
}

QString CosmeticScript::answer(const QStringList &selectors, int generation)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside a selector stays text;
    // chained calls would replace it.
    return QStringLiteral("(function(s){if(s&&typeof s.add==='function')s.add(%1,%2);})(window.__cvCosmeticV1);")
        .arg(literal(styleOf(selectors)), QString::number(generation));
}

QString CosmeticScript::collapse(const QStringList &addresses)
{
    return QStringLiteral("(function(s){if(s&&typeof s.collapse==='function')s.collapse(%1);})(window.__cvCosmeticV1);")
        .arg(list(addresses));
}

bool CosmeticScript::isName(const QString &name)
{
    if (name.isEmpty() || name.size() > 256)
        return false;
    const qsizetype from = (name.at(0) == QLatin1Char('.') || name.at(0) == QLatin1Char('#')) ? 1 : 0;
    if (from == name.size())
        return false;
    for (qsizetype i = from; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Below 0x21 are the control characters and the space. In CSS a backslash starts an escape
        // and braces delimit a block.
        if (c.unicode() < 0x21 || c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return false;
    }
    return true;
}

} // namespace corvane::filtering
