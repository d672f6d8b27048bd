#include "webview/scriptvalue.h"

#include "platform/jsliteral.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QJSValue>
#include <QJSValueIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <string_view>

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
    // Nothing but texts, numbers, truth values, nulls, arrays and plain objects: data that, once
    // out of the script engine, any thread may turn into JSON text.
    bool plain = true;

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
        // Past the limit by its letters alone: no need to count its escapes.
        if (letters.size() + 2 > limits.maxChars - chars) {
            verdict = Verdict::TooLarge;
            return;
        }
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
    if (value.isVariant()) {
        walk.plain = false;
        return walkVariant(walk, value.toVariant(), depth);
    }
    if (value.isArray()) {
        const qsizetype length = value.property(QStringLiteral("length")).toInt();
        if (!walk.enter(depth, length))
            return;
        for (qsizetype i = 0; i < length && walk.within(); ++i)
            walkScript(walk, value.property(quint32(i)), depth + 1);
        return;
    }
    if (!isPlainObject(value)) {
        if (value.isObject())
            walk.plain = false;
        return walk.add(1);
    }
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
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        return walk.add(1);
    default:
        walk.plain = false;
        return walk.add(1);
    }
}

QString tooLargeError(const ScriptValueLimits &limits)
{
    return QStringLiteral("the script's value is too large (over %1 characters or %2 values)").arg(limits.maxChars).arg(limits.maxValues);
}

QString tooDeepError(const ScriptValueLimits &limits)
{
    return QStringLiteral("the script's value is nested too deeply (over %1 levels)").arg(limits.maxDepth);
}

// Counts a read value as the page's walk does (every text, number, array, object and key), and
// finds the first limit it passes.
Verdict checkRead(const QJsonValue &value, const ScriptValueLimits &limits, int depth, qsizetype &values)
{
    if (++values > limits.maxValues)
        return Verdict::TooLarge;
    if (!value.isArray() && !value.isObject())
        return Verdict::Within;
    if (depth >= limits.maxDepth)
        return Verdict::TooDeep;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array) {
            if (const Verdict verdict = checkRead(item, limits, depth + 1, values); verdict != Verdict::Within)
                return verdict;
        }
        return Verdict::Within;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (++values > limits.maxValues)
            return Verdict::TooLarge;
        if (const Verdict verdict = checkRead(it.value(), limits, depth + 1, values); verdict != Verdict::Within)
            return verdict;
    }
    return Verdict::Within;
}

// The page's half: the script runs through an indirect eval (global, as a script of its own), or in
// the page's world is read as one expression of the script handed over (pageWorldForm), and
// its value is written out as JSON text by a walk that counts as it goes and stops at the first
// limit passed. The functions it uses are taken before the script runs; in the page's own world
// the page may have changed them already, so when JSON.stringify does not quote a probe as JSON
// does, texts are quoted by the walk's own loop, and what the walk hands back is read again by the view. A value
// JSON has no form for comes out as JSON.stringify gives it (functions and undefined left out of
// objects, null in arrays), but no toJSON is asked: a page's toJSON is the page's code. A cycle
// passes the depth limit, and an object with more keys than the values allowed is refused before
// any member is read (each key counts as a value, as the view counts them). The tags: "j" and the
// text, "n" for no value, "L" too large, "D" too deep, "E" when eval is refused before the script
// ran.
const char *const kTaken = "var E=(0,eval),S=JSON.stringify,A=Array.isArray,K=Object.keys,F=isFinite;";
// What tells a typed array or a text object from other objects, and its length, as the engine has
// them: their keys are not listed when there are more than the values allowed (listing 64 Mi of
// them took the page 46 s and 2 GB). A Proxy answers for the object it wraps, and no script can
// tell the two apart or read the wrapped one's length (its length getter refuses the Proxy), so
// every other object is asked for its own keys 0, 1, 2 ... one at a time (HC) first: one that has
// more of them in a row than the values allowed is refused before the engine lists any.
const char *const kTakenShapes = "var RA=Reflect.apply,IV=ArrayBuffer.isView,OT=Object.prototype.toString,SV=String.prototype.valueOf,"
                                 "TL=Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Int8Array.prototype),'length').get,"
                                 "HC=RA(Function.prototype.bind,Function.prototype.call,[Object.prototype.hasOwnProperty]);";
const char *const kEvalFirst = "try{E('0');}catch(e){return 'E';}\nvar v=E(__CV_SOURCE__);\n";
const char *const kBoundedBody = R"JS(var Q=false;try{Q=S(__CV_PROBE__)===__CV_PROBED__;}catch(e){}
var C=__CV_CHARS__,V=__CV_VALUES__,D=__CV_DEPTH__,P=__CV_CONTROLS__,r='',n=0,L={},N={};
function put(s){if(r.length+s.length>C)throw L;r+=s;}
function one(){if(++n>V)throw L;}
function quote(x){if(x.length>C)throw L;var y=Q?S(x):0;if(typeof y==='string')return y;
y='"';for(var i=0;i<x.length;i++){var c=x[i];y+=c==='"'?'\\"':c==='\\'?'\\\\':c<' '?P[c]:c;}return y+'"';}
function walk(x,d){var t=typeof x;
if(t==='string'){one();put(quote(x));return;}
if(t==='number'){one();put(F(x)?''+x:'null');return;}
if(t==='boolean'){one();put(x?'true':'false');return;}
if(x===null||t!=='object'){one();put('null');return;}
if(d>=D)throw N;one();
if(A(x)){put('[');for(var i=0,l=x.length;i<l;i++){if(i)put(',');walk(x[i],d+1);}put(']');return;}
var g=-1;try{if(IV(x))g=RA(TL,x,[]);else if(RA(OT,x,[])==='[object String]')g=RA(SV,x,[]).length;}catch(e){}
if(g>V)throw L;if(g<0){for(g=0;g<=V&&HC(x,g);g++){}if(g>V)throw L;}
put('{');var k=K(x),f=1;if(k.length>V)throw L;for(var j=0;j<k.length;j++){var m=x[k[j]],u=typeof m;
if(u==='undefined'||u==='function'||u==='symbol')continue;if(!f)put(',');f=0;one();
put(quote(k[j]));put(':');walk(m,d+1);}put('}');}
var t=typeof v;if(v===null||t==='undefined'||t==='function'||t==='symbol')return 'n';
try{walk(v,0);}catch(e){if(e===L)return 'L';if(e===N)return 'D';throw e;}
return 'j'+r;)JS";

QString freshBoundName() { return QStringLiteral("__cvBound") + freshScriptSecret(); }

// The JSON escapes of the control characters, as a script object literal keyed by the character.
QString controlEscapes()
{
    QString literal = QStringLiteral("{");
    for (int c = 0; c < 0x20; ++c)
        literal += QStringLiteral("'\\u%1':'\\\\u%1',").arg(c, 4, 16, QLatin1Char('0'));
    literal += u'}';
    return literal;
}

enum class ValueFrom { Eval,
                       Argument };

// The bounded form's walk with the limits filled in. Its value is the script __CV_SOURCE__ run
// through eval, or (for the page's world) the walk's argument v.
QString boundedBody(const ScriptValueLimits &limits, ValueFrom from = ValueFrom::Eval)
{
    QString body = QString::fromLatin1(kBoundedBody);
    if (from == ValueFrom::Eval)
        body.prepend(QLatin1String(kEvalFirst));
    body.replace(QStringLiteral("__CV_CHARS__"), QString::number(limits.maxChars));
    body.replace(QStringLiteral("__CV_VALUES__"), QString::number(limits.maxValues));
    body.replace(QStringLiteral("__CV_DEPTH__"), QString::number(limits.maxDepth));
    body.replace(QStringLiteral("__CV_CONTROLS__"), controlEscapes());
    const QString probe = QStringLiteral("\"\\\x01");
    body.replace(QStringLiteral("__CV_PROBE__"), platform::jsStringLiteral(probe));
    body.replace(QStringLiteral("__CV_PROBED__"), platform::jsStringLiteral(QStringLiteral("\"\\\"\\\\\\u0001\"")));
    return body;
}

} // namespace

QString freshScriptSecret()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString out;
    for (const quint32 w : words)
        out += QString::number(w, 16).rightJustified(8, u'0');
    return out;
}

QString boundedScript(const QString &script, const ScriptValueLimits &limits)
{
    QString wrapped = QStringLiteral("(function(){") + QLatin1String(kTaken) + QLatin1String(kTakenShapes) + u'\n' + boundedBody(limits) + QStringLiteral("})()");
    // Last, so that nothing in the script is taken for a placeholder.
    wrapped.replace(QStringLiteral("__CV_SOURCE__"), platform::jsStringLiteral(script));
    return wrapped;
}

QString boundTakingScript(const QString &name, const ScriptValueLimits &limits)
{
    QString body = boundedBody(limits);
    body.replace(QStringLiteral("__CV_SOURCE__"), QStringLiteral("source"));
    return QStringLiteral("(function(){if(typeof %1==='function')return;").arg(name) + QLatin1String(kTaken) + QLatin1String(kTakenShapes)
           + QStringLiteral("\nvar B=function(source){") + body + QStringLiteral("};Object.defineProperty(this,'%1',{value:B});})();\n").arg(name);
}

QString boundedScriptThrough(const QString &name, const QString &script)
{
    return QStringLiteral("(typeof %1==='function'?%1(%2):'U')").arg(name, platform::jsStringLiteral(script));
}

QString pageWalkScript(const QString &name, const ScriptValueLimits &limits)
{
    // Strict, so that a page's getter the walk calls cannot reach the walk or its value through
    // .caller or .arguments.
    return QStringLiteral("(function(G){'use strict';if(typeof G['%1']==='function')return;"
                          "var S=JSON.stringify,A=Array.isArray,K=Object.keys,F=isFinite,O=Object.defineProperty;")
               .arg(name)
           + QLatin1String(kTakenShapes) + QStringLiteral("\nvar B=function(v){")
           + boundedBody(limits, ValueFrom::Argument) + QStringLiteral("};O(G,'%1',{value:B});})(this);\n").arg(name);
}

namespace {

// The first word of a script, past blanks and comments.
QStringView firstWordOf(QStringView script)
{
    qsizetype i = 0;
    while (i < script.size()) {
        if (script[i].isSpace()) {
            ++i;
        } else if (script.mid(i).startsWith(u"//")) {
            const qsizetype end = script.indexOf(u'\n', i);
            i = end < 0 ? script.size() : end + 1;
        } else if (script.mid(i).startsWith(u"/*")) {
            const qsizetype end = script.indexOf(u"*/", i + 2);
            i = end < 0 ? script.size() : end + 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < script.size() && (script[end].isLetterOrNumber() || script[end] == u'_' || script[end] == u'$'))
        ++end;
    return end == i ? script.mid(i, 1) : script.mid(i, end - i);
}

} // namespace

QStringView pageScriptExpression(QStringView script)
{
    qsizetype end = script.size();
    while (end > 0 && (script[end - 1].isSpace() || script[end - 1] == u';'))
        --end;
    return script.first(end);
}

bool runsAsItStandsInThePage(QStringView script)
{
    // Read for one expression without a parser: only what is plainly one goes to the walk, since a
    // script that does not parse there is an error the page's handlers see. Statements (a ";", or a
    // line break, or a label at the top level), a declaration or a block at the start, a template
    // with substitutions, or anything left open run as they stand. A "/" is taken for division,
    // so a regular expression holding a bracket or a quote makes the script run as it stands too.
    const QStringView expression = pageScriptExpression(script);
    const QStringView word = firstWordOf(expression);
    static constexpr std::array<std::u16string_view, 21> statementWords = {
        u"var", u"let", u"const", u"if", u"for", u"while", u"do", u"try", u"throw", u"return", u"switch",
        u"function", u"class", u"async", u"import", u"export", u"with", u"debugger", u"break", u"continue", u"{"};
    if (word.isEmpty() || std::find(statementWords.begin(), statementWords.end(), std::u16string_view(word.utf16(), size_t(word.size()))) != statementWords.end())
        return true;
    int depth = 0;
    int questions = 0; // open "?" of the top level, each waiting for its ":"
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression[i];
        const QStringView rest = expression.mid(i);
        if (rest.startsWith(u"//")) {
            const qsizetype line = expression.indexOf(u'\n', i);
            if (line < 0)
                break;
            i = line - 1; // the line break is read next
        } else if (rest.startsWith(u"/*")) {
            const qsizetype close = expression.indexOf(u"*/", i + 2);
            if (close < 0 || (depth == 0 && expression.mid(i, close - i).contains(u'\n')))
                return true;
            i = close + 1;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            while (j < expression.size() && expression[j] != c) {
                if (expression[j] == u'\\')
                    ++j;
                else if ((c != u'`' && expression[j] == u'\n') || (c == u'`' && expression.mid(j).startsWith(u"${")))
                    return true;
                ++j;
            }
            if (j >= expression.size())
                return true;
            i = j;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0)
                return true;
        } else if (depth == 0 && (c == u';' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))) {
            return true;
        } else if (depth == 0 && c == u'?' && !rest.startsWith(u"?.") && !rest.startsWith(u"??")) {
            ++questions;
        } else if (depth == 0 && c == u'?') {
            ++i; // "?." and "??"
        } else if (depth == 0 && c == u':' && questions-- == 0) {
            return true;
        }
    }
    return depth != 0;
}

QString pageWorldForm(const QString &name, const QString &script)
{
    // The script is read as one expression of the page's script, so it runs as it would on its own
    // (no eval, which a page's rules may refuse), and its value goes straight to the walk. A script
    // that throws, or a page's getter that throws during the walk, gives no value (never no text,
    // which would run it again); one that is not an expression does not parse, and nothing of it ran.
    return QStringLiteral("try{typeof %1==='function'?%1((\n").arg(name) + pageScriptExpression(script).toString()
           + QStringLiteral("\n)):'U'}catch(e){'n'}");
}

bool isEvalRefused(const QVariant &answer)
{
    return answer.typeId() == QMetaType::QString && (answer.toString() == u"E" || answer.toString() == u"U");
}

ScriptResult scriptResultOfAnswer(const QVariant &answer, const ScriptValueLimits &limits)
{
    const ScriptResult none{false, {}, QStringLiteral("the script gave no value")};
    // A script that threw, or a page that went before it answered, gives no text.
    if (answer.typeId() != QMetaType::QString)
        return none;
    const QString text = answer.toString();
    if (text.startsWith(u'L') || text.size() > limits.maxChars + 1)
        return {false, {}, tooLargeError(limits)};
    if (text.startsWith(u'D'))
        return {false, {}, tooDeepError(limits)};
    if (!text.startsWith(u'j'))
        return none;
    // Read again: in the page's own world the page could have changed what the walk used.
    QJsonParseError error{};
    const QJsonDocument read = QJsonDocument::fromJson(QByteArray('[' + QStringView(text).mid(1).toUtf8() + ']'), &error);
    if (error.error != QJsonParseError::NoError || !read.isArray() || read.array().size() != 1)
        return {false, {}, QStringLiteral("the script's value could not be read")};
    const QJsonValue value = read.array().first();
    qsizetype values = 0;
    switch (checkRead(value, limits, 0, values)) {
    case Verdict::TooLarge:
        return {false, {}, tooLargeError(limits)};
    case Verdict::TooDeep:
        return {false, {}, tooDeepError(limits)};
    case Verdict::Within:
        break;
    }
    if (value.isNull())
        return none;
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return {true, QString::fromUtf8(json.mid(1, json.size() - 2)), {}};
}

namespace {

// A value handed over as it stands, walked and taken out of the script engine: the refusal, or
// the value as variants (and whether they are plain data, and how large).
struct TakenValue {
    std::optional<ScriptResult> refused;
    QVariant value;
    bool plain = false;
    qsizetype values = 0;
    qsizetype chars = 0;
};

TakenValue refusal(const QString &error)
{
    TakenValue taken;
    taken.refused = ScriptResult{false, {}, error};
    return taken;
}

// Where the engine's script value lives: on the thread that owns it.
TakenValue takeValue(const QVariant &input, const ScriptValueLimits &limits)
{
    const bool scriptValue = input.metaType() == QMetaType::fromType<QJSValue>();
    if (scriptValue ? input.value<QJSValue>().isNull() || input.value<QJSValue>().isUndefined() : !input.isValid() || input.isNull())
        return refusal(QStringLiteral("the script gave no value"));
    Walk walk{limits};
    walkVariant(walk, input, 0);
    switch (walk.verdict) {
    case Verdict::TooLarge:
        return refusal(tooLargeError(limits));
    case Verdict::TooDeep:
        return refusal(tooDeepError(limits));
    case Verdict::Within:
        break;
    }
    // Objects and arrays arrive as script values; plain data as the matching variant.
    return {std::nullopt, scriptValue ? input.value<QJSValue>().toVariant() : input, walk.plain, walk.values, walk.chars};
}

// The JSON text of a value taken out of the engine (on any thread, when it is plain data).
ScriptResult jsonTextOf(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isNull() || json.isUndefined())
        return {false, {}, QStringLiteral("the script gave no value")};
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return {true, QString::fromUtf8(text.mid(1, text.size() - 2)), {}};
}

// Past these a plain value is turned into JSON text on a worker: that conversion is the longest
// part of its reading (about 40 ms of the UI thread at 100,000 values).
constexpr qsizetype kValuesInline = 4096;

} // namespace

ScriptResult scriptResultOf(const QVariant &input, const ScriptValueLimits &limits)
{
    const TakenValue taken = takeValue(input, limits);
    return taken.refused ? *taken.refused : jsonTextOf(taken.value);
}

BoundedScriptRuns::BoundedScriptRuns()
    : m_name(freshBoundName())
    , m_taking(boundTakingScript(m_name))
    , m_pageWalk(pageWalkScript(m_name))
{
}

BoundedScriptRuns::Run BoundedScriptRuns::start(int id, const QString &script, int world)
{
    auto promise = std::make_shared<QPromise<ScriptResult>>();
    promise->start();
    // The wrapper calls eval and walks the value in the world it runs in. Only the application's
    // world runs nothing but the program's own scripts: in the page's world, or an extension's or a
    // user script's, their code could stand in for eval and see every script the program runs
    // there (tokens and all), or see its values as the walk hands them on. There the walk is the
    // one taken with that world's functions before any other code of it ran (takingScript), ahead
    // of every script of the program's own worlds.
    // In the page's world the script is one expression handed to the walk each document took at
    // its creation (pageWalkScript); scripts whose value is known go as they stand.
    const bool asItStands = world == int(ScriptWorld::Main) && runsAsItStandsInThePage(script);
    QString form = script;
    if (world == int(ScriptWorld::Application))
        form = boundedScript(script);
    else if (world == int(ScriptWorld::Main))
        form = asItStands ? script : pageWorldForm(m_name, script);
    else
        form = m_taking + boundedScriptThrough(m_name, script);
    m_runs.insert(id, Pending{promise, script, world, asItStands});
    return {promise->future(), form};
}

std::optional<std::pair<QString, int>> BoundedScriptRuns::rerunFor(int id, const QVariant &answer)
{
    const auto run = m_runs.find(id);
    if (run == m_runs.end() || run->asItStands)
        return std::nullopt;
    // In the page's world, an answer that is no text means the script did not parse as one
    // expression (nothing of it ran), or the document went before it answered.
    const bool again = run->world == int(ScriptWorld::Main) ? answer.typeId() != QMetaType::QString || answer.toString() == u"U"
                                                            : isEvalRefused(answer);
    if (!again)
        return std::nullopt;
    run->asItStands = true;
    return std::pair{std::exchange(run->script, {}), run->world};
}

void BoundedScriptRuns::finish(int id, const QVariant &answer)
{
    const auto run = m_runs.find(id);
    if (run == m_runs.end())
        return;
    const Pending pending = *run;
    m_runs.erase(run);
    if (pending.asItStands) {
        // The walk and the engine's own conversion stay here, where its value lives; a large plain
        // value is written out as JSON text on a worker.
        TakenValue taken = takeValue(answer, kScriptValueLimits);
        if (!taken.refused && taken.plain && (taken.values > kValuesInline || taken.chars > kScriptAnswerInline)) {
            // Handed over on a later turn of the application's thread, however soon the worker ends.
            QtConcurrent::run([value = std::move(taken.value)] { return jsonTextOf(value); })
                .then([promise = pending.promise](const ScriptResult &read) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [promise, read] {
                            promise->addResult(read);
                            promise->finish();
                        },
                        Qt::QueuedConnection);
                });
            return;
        }
        pending.promise->addResult(taken.refused ? *taken.refused : jsonTextOf(taken.value));
        pending.promise->finish();
        return;
    }
    if (answer.typeId() == QMetaType::QString && answer.toString().size() > kScriptAnswerInline) {
        QtConcurrent::run([answer] { return scriptResultOfAnswer(answer); })
            .then(QCoreApplication::instance(), [promise = pending.promise](const ScriptResult &read) {
                promise->addResult(read);
                promise->finish();
            });
        return;
    }
    pending.promise->addResult(scriptResultOfAnswer(answer));
    pending.promise->finish();
}

void BoundedScriptRuns::failAll(const QString &error)
{
    const QHash<int, Pending> runs = std::exchange(m_runs, {});
    for (const Pending &run : runs) {
        run.promise->addResult(ScriptResult{false, {}, error});
        run.promise->finish();
    }
}

} // namespace corvane::webview
