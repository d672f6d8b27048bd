#include "webview/scriptvalue.h"

#include <QJSValue>
#include <QJSValueIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVariantList>
#include <QVariantMap>

namespace corvane::webview {

namespace {

enum class Verdict { Within,
                     TooLarge,
                     TooDeep };

// A walk over a value as the conversion would go, adding up what its JSON text needs at least; it
// stops at the first limit passed, so that it costs no more than a value within the limits.
struct Walk {
    const ScriptValueLimits &limits;
    qsizetype chars = 0;
    qsizetype values = 0;
    Verdict verdict = Verdict::Within;

    bool within() const { return verdict == Verdict::Within; }

    void add(qsizetype more, qsizetype moreValues = 1)
    {
        chars += more;
        values += moreValues;
        if (chars > limits.maxChars || values > limits.maxValues)
            verdict = Verdict::TooLarge;
    }

    // A text or key: its letters, escaped as the JSON text will have them, and two quotes.
    void text(const QString &letters)
    {
        qsizetype escaped = 0;
        for (const QChar c : letters) {
            const char16_t u = c.unicode();
            if (u == u'"' || u == u'\\' || u == u'\b' || u == u'\f' || u == u'\n' || u == u'\r' || u == u'\t')
                escaped += 1;
            else if (u < 0x20)
                escaped += 5;
        }
        add(letters.size() + escaped + 2);
    }

    // An array or object: its brackets and a separator per member, one level further in.
    bool enter(int depth, qsizetype members)
    {
        if (depth >= limits.maxDepth) {
            verdict = Verdict::TooDeep;
            return false;
        }
        add(2 + members);
        return within();
    }
};

void walkVariant(Walk &walk, const QVariant &value, int depth);

bool isPlainObject(const QJSValue &value)
{
    return value.isObject() && !value.isCallable() && !value.isDate() && !value.isRegExp() && !value.isQObject()
           && !value.isQMetaObject() && !value.isVariant();
}

void walkScript(Walk &walk, const QJSValue &value, int depth)
{
    if (value.isString())
        return walk.text(value.toString());
    if (value.isVariant())
        return walkVariant(walk, value.toVariant(), depth);
    if (value.isArray()) {
        const qsizetype length = value.property(QStringLiteral("length")).toInt();
        if (!walk.enter(depth, length))
            return;
        for (qsizetype i = 0; i < length && walk.within(); ++i)
            walkScript(walk, value.property(quint32(i)), depth + 1);
        return;
    }
    if (!isPlainObject(value))
        return walk.add(1);
    if (!walk.enter(depth, 0))
        return;
    QJSValueIterator it(value);
    while (walk.within() && it.hasNext()) {
        it.next();
        walk.text(it.name());
        walkScript(walk, it.value(), depth + 1);
    }
}

void walkVariant(Walk &walk, const QVariant &value, int depth)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return walkScript(walk, value.value<QJSValue>(), depth);
    switch (value.typeId()) {
    case QMetaType::QString:
        return walk.text(value.toString());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        if (!walk.enter(depth, list.size()))
            return;
        for (auto it = list.cbegin(); walk.within() && it != list.cend(); ++it)
            walkVariant(walk, *it, depth + 1);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        if (!walk.enter(depth, map.size()))
            return;
        for (auto it = map.cbegin(); walk.within() && it != map.cend(); ++it) {
            walk.text(it.key());
            walkVariant(walk, it.value(), depth + 1);
        }
        return;
    }
    default:
        return walk.add(1);
    }
}

} // namespace

ScriptResult scriptResultOf(const QVariant &input, const ScriptValueLimits &limits)
{
    const bool scriptValue = input.metaType() == QMetaType::fromType<QJSValue>();
    if (scriptValue ? input.value<QJSValue>().isNull() || input.value<QJSValue>().isUndefined() : !input.isValid() || input.isNull())
        return {false, {}, QStringLiteral("the script gave no value")};
    Walk walk{limits};
    walkVariant(walk, input, 0);
    switch (walk.verdict) {
    case Verdict::TooLarge:
        return {false, {}, QStringLiteral("the script's value is too large (over %1 characters or %2 values)").arg(limits.maxChars).arg(limits.maxValues)};
    case Verdict::TooDeep:
        return {false, {}, QStringLiteral("the script's value is nested too deeply (over %1 levels)").arg(limits.maxDepth)};
    case Verdict::Within:
        break;
    }
    // Objects and arrays arrive as script values; plain data as the matching variant.
    const QVariant value = scriptValue ? input.value<QJSValue>().toVariant() : input;
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isNull() || json.isUndefined())
        return {false, {}, QStringLiteral("the script gave no value")};
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return {true, QString::fromUtf8(text.mid(1, text.size() - 2)), {}};
}

} // namespace corvane::webview
