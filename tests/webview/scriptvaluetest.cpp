#include "webview/scriptvalue.h"

#include <QJSEngine>
#include <QTest>

using namespace corvane::webview;

namespace {
// Small limits, so that a table row can sit just inside or just past each one.
constexpr ScriptValueLimits kSmall{100, 4, 20};
} // namespace

class ScriptValueTest : public QObject {
    Q_OBJECT
private slots:
    void valuesAndRefusals_data();
    void valuesAndRefusals();
    void plainDataIsBoundToo();
    void defaultLimitsRefuseWhatAHostilePageSends_data();
    void defaultLimitsRefuseWhatAHostilePageSends();
    // The same values run through the wrapper the view runs them in: the page's walk refuses
    // them, and the answer is read again.
    void boundedInThePage_data() { valuesAndRefusals_data(); }
    void boundedInThePage();
    void boundedKeepsWhatScriptsRelyOn_data();
    void boundedKeepsWhatScriptsRelyOn();
    void boundedDefaultLimits_data() { defaultLimitsRefuseWhatAHostilePageSends_data(); }
    void boundedDefaultLimits();
    void aPageBrokenJsonStringifyIsNotTrusted();
    void runsOfTheViewsOwnWorldAndOthers();
    void pageWorldForms_data();
    void pageWorldForms();
    void longIndexedObjectsAreNotListed_data();
    void longIndexedObjectsAreNotListed();
    void answerReadAgain_data();
    void answerReadAgain();
    void largeValuesAsTheyStandAreWrittenOutOnAWorker_data();
    void largeValuesAsTheyStandAreWrittenOutOnAWorker();
};

namespace {
// The answer of script run in its bounded form, as the view reads it.
ScriptResult boundedResult(const QString &script, const ScriptValueLimits &limits = kScriptValueLimits)
{
    QJSEngine engine;
    engine.installExtensions(QJSEngine::ConsoleExtension);
    return scriptResultOfAnswer(engine.evaluate(boundedScript(script, limits)).toVariant(), limits);
}

// Runs run's form in page, where the walk was taken, reads the answer as the view does (it must
// need no second run) and compares it with answer: the JSON text, or the start of the error.
void walkInThePage(QJSEngine &page, BoundedScriptRuns &runs, int id, const BoundedScriptRuns::Run &run, const QString &answer)
{
    const QVariant got = page.evaluate(run.script).toVariant();
    QVERIFY2(!runs.rerunFor(id, got), qPrintable(run.script.left(200) + QStringLiteral(" -> ") + got.toString().left(200)));
    runs.finish(id, got);
    QTRY_VERIFY(run.result.isFinished());
    const ScriptResult result = run.result.result();
    if (answer.startsWith(u"the script")) {
        QVERIFY2(!result.ok, qPrintable(result.json.left(200)));
        QVERIFY2(result.error.startsWith(answer), qPrintable(result.error));
    } else {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.json, answer);
    }
}
} // namespace

void ScriptValueTest::valuesAndRefusals_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("answer"); // the JSON text, or the start of the error

    const QString tooLarge = QStringLiteral("the script's value is too large");
    const QString tooDeep = QStringLiteral("the script's value is nested too deeply");
    QTest::newRow("number") << "1 + 1" << true << "2";
    QTest::newRow("text") << "'a\"b'" << true << "\"a\\\"b\"";
    QTest::newRow("object") << "({k: [1, 'x']})" << true << "{\"k\":[1,\"x\"]}";
    QTest::newRow("null") << "null" << false << "the script gave no value";
    QTest::newRow("undefined") << "undefined" << false << "the script gave no value";
    // 98 letters and two quotes make the limit; one more letter is past it.
    QTest::newRow("text at the limit") << "'a'.repeat(98)" << true << QString(u'"' + QString(98, u'a') + u'"');
    QTest::newRow("text past the limit") << "'a'.repeat(99)" << false << tooLarge;
    // Each quote, backslash or line end takes two characters of JSON text, another control six.
    QTest::newRow("escapes at the limit") << "'\"\\\\\\n'.repeat(16) + 'aa'" << true
                                          << QString(QStringLiteral("\"") + QStringLiteral("\\\"\\\\\\n").repeated(16) + QStringLiteral("aa\""));
    QTest::newRow("escapes past the limit") << "'\"\\\\\\n'.repeat(16) + 'aaa'" << false << tooLarge;
    QTest::newRow("controls past the limit") << "'\\u0001'.repeat(17)" << false << tooLarge;
    QTest::newRow("text inside an array past the limit") << "[1, 'a'.repeat(99)]" << false << tooLarge;
    QTest::newRow("key past the limit") << "({['k'.repeat(99)]: 1})" << false << tooLarge;
    QTest::newRow("values at the limit") << "Array(19).fill(0)" << true << QString(u'[' + QStringList(19, u"0"_qs).join(u',') + u']');
    QTest::newRow("values past the limit") << "Array(20).fill(0)" << false << tooLarge;
    QTest::newRow("nested at the limit") << "[[[[1]]]]" << true << "[[[[1]]]]";
    QTest::newRow("nested past the limit") << "[[[[[1]]]]]" << false << tooDeep;
    QTest::newRow("objects nested past the limit") << "({a:{b:{c:{d:{e:1}}}}})" << false << tooDeep;
    QTest::newRow("a cycle") << "(function(){var a=[];a.push(a);return a;})()" << false << tooDeep;
}

void ScriptValueTest::valuesAndRefusals()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    QJSEngine engine;
    const QJSValue value = engine.evaluate(script);
    if (value.isError())
        QFAIL(qPrintable(value.toString()));
    // Objects and arrays reach the view as script values, plain data as variants.
    const QVariant handed = value.isObject() ? QVariant::fromValue(value) : value.toVariant();
    const ScriptResult result = scriptResultOf(handed, kSmall);
    QCOMPARE(result.ok, ok);
    if (ok) {
        QCOMPARE(result.json, answer);
        QVERIFY(result.error.isEmpty());
    } else {
        QVERIFY2(result.error.startsWith(answer), qPrintable(result.error));
        QVERIFY(result.json.isEmpty());
    }
}

// A list or map handed as plain data is walked as a script value is.
void ScriptValueTest::plainDataIsBoundToo()
{
    const QVariantList deep{QVariantList{QVariantList{QVariantList{QVariantList{1}}}}};
    QVERIFY(!scriptResultOf(deep, kSmall).ok);
    QCOMPARE(scriptResultOf(deep.first(), kSmall).json, QStringLiteral("[[[[1]]]]"));
    QVariantMap map;
    map.insert(QString(99, u'k'), 1);
    QVERIFY(!scriptResultOf(map, kSmall).ok);
    QVERIFY(!scriptResultOf(QString(99, u'a'), kSmall).ok);
    QCOMPARE(scriptResultOf(QString(98, u'a'), kSmall).json.size(), 100);
}

void ScriptValueTest::defaultLimitsRefuseWhatAHostilePageSends_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    QTest::newRow("a text of 8 MiB") << "'a'.repeat(8 * 1024 * 1024 - 2)" << true;
    QTest::newRow("a text one letter longer") << "'a'.repeat(8 * 1024 * 1024 - 1)" << false;
    QTest::newRow("a text of escapes past 8 MiB") << "'\\u0001'.repeat(1398102)" << false;
    QTest::newRow("a hundred thousand values") << "Array(99999).fill(0)" << true;
    QTest::newRow("a hundred thousand and one") << "Array(100000).fill(0)" << false;
    QTest::newRow("64 levels") << "JSON.parse('['.repeat(64) + ']'.repeat(64))" << true;
    QTest::newRow("65 levels") << "JSON.parse('['.repeat(65) + ']'.repeat(65))" << false;
}

void ScriptValueTest::defaultLimitsRefuseWhatAHostilePageSends()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QJSEngine engine;
    const QJSValue value = engine.evaluate(script);
    if (value.isError())
        QFAIL(qPrintable(value.toString()));
    const ScriptResult result = scriptResultOf(value.isObject() ? QVariant::fromValue(value) : value.toVariant());
    QVERIFY2(result.ok == ok, qPrintable(result.error));
    QCOMPARE(result.json.isEmpty(), !ok);
}

void ScriptValueTest::boundedInThePage()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    const ScriptResult result = boundedResult(script, kSmall);
    QCOMPARE(result.ok, ok);
    // What the page refuses it refuses itself: one letter is all it hands over.
    if (!ok) {
        QJSEngine engine;
        const QJSValue answer = engine.evaluate(boundedScript(script, kSmall));
        QVERIFY(answer.isString());
        QCOMPARE(answer.toString().size(), 1);
    }
    if (ok) {
        QCOMPARE(result.json, answer);
        QVERIFY(result.error.isEmpty());
    } else {
        QVERIFY2(result.error.startsWith(answer), qPrintable(result.error));
        QVERIFY(result.json.isEmpty());
    }
}

void ScriptValueTest::boundedKeepsWhatScriptsRelyOn_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("answer"); // the JSON text, or "-" for no value

    QTest::newRow("statements: the last one's value") << "var a = 1;\nif (a) { a + 1; }"
                                                      << "2";
    QTest::newRow("a declaration stays global") << "var cvGlobal = 3; function cvTwice(x) { return 2 * x; } cvTwice(cvGlobal) + (function () { return this; })().cvGlobal"
                                                << "9";
    QTest::newRow("an expression that ends in a comment") << "1 + 1 // done"
                                                          << "2";
    QTest::newRow("a script that throws") << "throw new Error('x')"
                                          << "-";
    QTest::newRow("a syntax error") << "("
                                    << "-";
    QTest::newRow("a function") << "(function () {})"
                                << "-";
    QTest::newRow("a promise") << "Promise.resolve(1)"
                               << "{}";
    QTest::newRow("booleans, null and numbers") << "[true, false, null, 1.5, -2, 1e21]"
                                                << "[true,false,null,1.5,-2,1e+21]";
    QTest::newRow("not a number") << "[NaN, Infinity]"
                                  << "[null,null]";
    QTest::newRow("holes, functions and undefined") << "[, function () {}, undefined]"
                                                    << "[null,null,null]";
    QTest::newRow("members left out") << "({a: undefined, b: function () {}, c: 1})"
                                      << "{\"c\":1}";
    QTest::newRow("controls and non-Latin letters") << "'\\u0001\\u00e9\\u4e2d'" << u"\"\\u0001\u00e9\u4e2d\""_qs;
    // The page's own JSON.stringify and toJSON change nothing: the walk took its helpers first and
    // asks no toJSON.
    QTest::newRow("a page's JSON.stringify and toJSON")
        << "JSON.stringify = function () { return '[' + 'x'.repeat(1e6) + ']'; };"
           "Array.prototype.toJSON = function () { return 'y'; }; Object.prototype.toJSON = Array.prototype.toJSON;"
           "[1, {k: 'v'}]"
        << "[1,{\"k\":\"v\"}]";
    QTest::newRow("a getter's value") << "({get g() { return 7; }})"
                                      << "{\"g\":7}";
}

void ScriptValueTest::boundedKeepsWhatScriptsRelyOn()
{
    QFETCH(QString, script);
    QFETCH(QString, answer);
    const ScriptResult result = boundedResult(script);
    if (answer == u"-") {
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("the script gave no value"));
    } else {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.json, answer);
    }
}

void ScriptValueTest::boundedDefaultLimits()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    const ScriptResult result = boundedResult(script);
    QVERIFY2(result.ok == ok, qPrintable(result.error));
    QCOMPARE(result.json.isEmpty(), !ok);
}

// In the page's own world the page may have replaced JSON.stringify before the view's script runs:
// texts are then quoted by the walk itself.
void ScriptValueTest::aPageBrokenJsonStringifyIsNotTrusted()
{
    QJSEngine engine;
    engine.evaluate(QStringLiteral("JSON.stringify = function (x) { return typeof x === 'string' ? '\"' + x + '\"' : 'page'; };"));
    const QJSValue answer = engine.evaluate(boundedScript(QStringLiteral("['a\"b\\\\c\\n\\u0001', {'k\"': 1}]")));
    const ScriptResult result = scriptResultOfAnswer(answer.toVariant());
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.json, QStringLiteral("[\"a\\\"b\\\\c\\n\\u0001\",{\"k\\\"\":1}]"));
}

// The view's runs: its own world's scripts in the bounded form, handed back once to run as they stand
// where eval is refused; other worlds' scripts as they stand; long answers read on a worker.
void ScriptValueTest::runsOfTheViewsOwnWorldAndOthers()
{
    const int app = int(ScriptWorld::Application);
    BoundedScriptRuns runs;
    const BoundedScriptRuns::Run first = runs.start(1, QStringLiteral("1 + 1"), app);
    QCOMPARE(first.script, boundedScript(QStringLiteral("1 + 1")));
    const auto rerun = runs.rerunFor(1, QVariant(u"E"_qs));
    QVERIFY(rerun);
    QCOMPARE(rerun->first, QStringLiteral("1 + 1"));
    QCOMPARE(rerun->second, app);
    QVERIFY(!runs.rerunFor(1, QVariant(u"E"_qs))); // once only
    runs.finish(1, QVariant(2));                   // the engine's value of the script as it stands
    QVERIFY(first.result.isFinished());
    QCOMPARE(first.result.result().json, QStringLiteral("2"));

    // The page's world hands one expression to the document's walk; a document without one
    // answers "U" and an engine that could not parse it answers no text: nothing ran, so it runs
    // once more as it stands. Statements go as they stand at once.
    const int main = int(ScriptWorld::Main);
    const BoundedScriptRuns::Run page = runs.start(2, QStringLiteral("document.title;"), main);
    QVERIFY(page.script.startsWith(u"try{typeof __cvBound"_qs));
    QVERIFY(!runs.rerunFor(2, QVariant(u"E"_qs)));
    runs.finish(2, QVariant(u"E"_qs)); // no tag the walk gives
    QCOMPARE(page.result.result().error, QStringLiteral("the script gave no value"));
    for (const QVariant &answer : {QVariant(u"U"_qs), QVariant()}) {
        const BoundedScriptRuns::Run again = runs.start(8, QStringLiteral("window.a"), main);
        const auto rerun = runs.rerunFor(8, answer);
        QVERIFY(rerun);
        QCOMPARE(rerun->first, QStringLiteral("window.a"));
        QCOMPARE(rerun->second, main);
        QVERIFY(!runs.rerunFor(8, QVariant()));
        runs.finish(8, QVariant(1));
        QCOMPARE(again.result.result().json, QStringLiteral("1"));
    }
    const BoundedScriptRuns::Run known = runs.start(9, QStringLiteral("window.x = 1;\n;true;"), main);
    QCOMPARE(known.script, QStringLiteral("window.x = 1;\n;true;"));
    QVERIFY(!runs.rerunFor(9, QVariant()));
    // The program's own worlds run through the bound taken ahead of every script of theirs: code
    // that replaces the functions the walk uses afterwards (or tries to replace the bound) sees
    // nothing of the script or its value.
    const BoundedScriptRuns::Run own = runs.start(6, QStringLiteral("[1, {k: 'v'}, 'a\"b']"), 7);
    QVERIFY(own.script.startsWith(runs.takingScript()));
    QJSEngine world;
    world.evaluate(runs.takingScript()); // as the world's first script took it
    world.evaluate(QStringLiteral("var seen = [];"
                                  "eval = JSON.stringify = Object.keys = Array.isArray = isFinite = function (x) { seen.push(x); return 'page'; };"
                                  "Object.getOwnPropertyNames(this).forEach(function (n) { try { this[n] = function () { return 'jpage'; }; } catch (e) {} }, this);"));
    const QVariant answer = world.evaluate(own.script).toVariant();
    QVERIFY(!runs.rerunFor(6, answer));
    runs.finish(6, answer);
    QCOMPARE(own.result.result().json, QStringLiteral("[1,{\"k\":\"v\"},\"a\\\"b\"]"));
    QCOMPARE(world.evaluate(QStringLiteral("seen.length")).toInt(), 0);
    // A world with no bound ran nothing of the script: it runs once more, as it stands.
    const BoundedScriptRuns::Run untaken = runs.start(7, QStringLiteral("1"), 7);
    const auto asItStands = runs.rerunFor(7, QVariant(u"U"_qs));
    QVERIFY(asItStands);
    QCOMPARE(asItStands->first, QStringLiteral("1"));
    runs.finish(7, QVariant(1));
    QCOMPARE(untaken.result.result().json, QStringLiteral("1"));

    const BoundedScriptRuns::Run answered = runs.start(3, QStringLiteral("x"), app);
    QVERIFY(!runs.rerunFor(3, QVariant(u"jtrue"_qs)));
    runs.finish(3, QVariant(u"jtrue"_qs));
    QCOMPARE(answered.result.result().json, QStringLiteral("true"));

    const QString text = QString(kScriptAnswerInline, u'a');
    const BoundedScriptRuns::Run longOne = runs.start(4, QStringLiteral("x"), app);
    runs.finish(4, QVariant(u"j\""_qs + text + u'"'));
    QTRY_VERIFY(longOne.result.isFinished());
    QCOMPARE(longOne.result.result().json.size(), text.size() + 2);

    const BoundedScriptRuns::Run gone = runs.start(5, QStringLiteral("x"), app);
    runs.failAll(QStringLiteral("the web view is gone"));
    QCOMPARE(gone.result.result().error, QStringLiteral("the web view is gone"));
    runs.finish(5, QVariant(u"j1"_qs)); // too late: nothing left to answer
}

// The page's world: the walk is taken at the document's creation, then the page replaces what it
// uses (and tries to replace the walk); the view's scripts are sent as the runs give them. A script
// the page's world sends as it stands is marked "as it stands" with its engine value.
void ScriptValueTest::pageWorldForms_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("answer"); // the JSON text, the start of the error, or "as it stands: " and the value

    const QString none = QStringLiteral("the script gave no value");
    QTest::newRow("an expression") << "[1, {k: 'v'}, 'a\"b']"
                                   << "[1,{\"k\":\"v\"},\"a\\\"b\"]";
    QTest::newRow("trailing semicolons and blanks") << "1 + 1 ;; \n"
                                                    << "2";
    QTest::newRow("a comment at its end") << "1 + 1 // two"
                                          << "2";
    QTest::newRow("a call of the page's function") << "window.pageReply && window.pageReply()"
                                                   << "the script's value is too large";
    QTest::newRow("a cycle") << "(function () { var a = {}; a.self = a; return a; })()"
                             << "the script's value is nested too deeply";
    QTest::newRow("a script that throws") << "(function () { throw new Error('no'); })()" << none;
    QTest::newRow("a getter that throws") << "({get g() { throw new Error('no'); }})" << none;
    QTest::newRow("a page's toJSON") << "({toJSON: function () { return 'y'; }, k: 1})"
                                     << "{\"k\":1}";
    QTest::newRow("statements") << "var cvRan = 2;\ncvRan * 2;"
                                << "as it stands: 4";
    QTest::newRow("ends in true") << "window.cvSet = 'x';\n;true;"
                                  << "as it stands: true";
    QTest::newRow("true in a comment") << "window.pageReply() // ;true"
                                       << "the script's value is too large";
    QTest::newRow("an arrow's body") << "(() => { var a = 'x;y'; return [a]; })()"
                                     << "[\"x;y\"]";
    QTest::newRow("a choice") << "window.pageReply ? {a: `b;`} : 2"
                              << "{\"a\":\"b;\"}";
    QTest::newRow("a line break between statements") << "window.cvA = 1\nwindow.cvA + 1"
                                                     << "as it stands: 2";
    QTest::newRow("a label") << "cvLabel: 1"
                             << "as it stands: 1";
    QTest::newRow("a template with a substitution") << "`${window.cvB = 3}`"
                                                    << "as it stands: 3";
    QTest::newRow("a function declared") << "/* the hook */ function cvHook() { return 3; }"
                                         << "as it stands: undefined";
    QTest::newRow("a block") << "{ cvLabel: 1 }"
                             << "as it stands: 1";
}

void ScriptValueTest::pageWorldForms()
{
    QFETCH(QString, script);
    QFETCH(QString, answer);
    const int main = int(ScriptWorld::Main);
    BoundedScriptRuns runs;
    QJSEngine page;
    page.evaluate(runs.pageWalk());
    page.evaluate(QStringLiteral("var seen = [];"
                                 "window = this;"
                                 "window.pageReply = function () { return 'a'.repeat(9 * 1024 * 1024); };"
                                 "JSON.stringify = Object.keys = Array.isArray = isFinite = function (x) { seen.push(x); return 'page'; };"
                                 "Object.getOwnPropertyNames(this).forEach(function (n) { if (/^__cv/.test(n)) try { this[n] = function () { return 'jpage'; }; } catch (e) {} }, this);"));
    const BoundedScriptRuns::Run run = runs.start(1, script, main);
    // Sent as it stands at once: a form the engine could not parse would be an error the page sees.
    if (answer.startsWith(u"as it stands: ")) {
        QCOMPARE(run.script, script);
        QCOMPARE(page.evaluate(script).toString(), answer.mid(14));
        return;
    }
    walkInThePage(page, runs, 1, run, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page.evaluate(QStringLiteral("seen.length")).toInt(), 0);
}

// A typed array or a text object has a key for each of its elements, and listing them all costs
// the page far more than the value holds (64 Mi of them took 46 s and 2 GB in a real page): past
// the values allowed, the walk refuses it from its length, taken as the engine has it, without
// listing a key, even where the page has changed the length's getter. Wrapped in a Proxy, whose
// keys are the wrapped object's, it is refused by its numbered keys, asked one at a time, before
// any list is made. An object whose own list of keys is longer than the values allowed is
// refused before any of its members is read.
void ScriptValueTest::longIndexedObjectsAreNotListed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("answer"); // the JSON text, or the start of the error
    QTest::addColumn<int>("listed");     // lists of over 1,000 keys the walk asked for

    const QString tooLarge = QStringLiteral("the script's value is too large");
    QTest::newRow("a long typed array") << "new Uint8Array(100001)" << tooLarge << 0;
    QTest::newRow("a long typed array inside a list") << "[1, new Float64Array(200000)]" << tooLarge << 0;
    QTest::newRow("a long typed array whose length the page hides") << "window.hiddenLength(new Int32Array(100001))" << tooLarge << 0;
    QTest::newRow("a long text object") << "new String('a'.repeat(100001))" << tooLarge << 0;
    QTest::newRow("a short typed array") << "new Uint8Array([1, 2])"
                                         << "{\"0\":1,\"1\":2}" << 0;
    QTest::newRow("a short text object") << "new String('s')"
                                         << "{\"0\":\"s\"}" << 0;
    QTest::newRow("a data view") << "new DataView(new ArrayBuffer(200001))"
                                 << "{}" << 0;
    QTest::newRow("an object that calls itself a text") << "({[Symbol.toStringTag]: 'String', length: 1000000})"
                                                        << "{\"length\":1000000}" << 0;
    QTest::newRow("a long typed array in a Proxy") << "new Proxy(new Uint8Array(100001), {})" << tooLarge << 0;
    QTest::newRow("a long text object in a Proxy") << "new Proxy(new String('a'.repeat(100001)), {})" << tooLarge << 0;
    QTest::newRow("a Proxy in a Proxy around a long typed array") << "new Proxy(new Proxy(new Float32Array(200000), {}), {})" << tooLarge
                                                                  << 0;
    QTest::newRow("a Proxy that lists a long typed array's keys itself")
        << "new Proxy(new Uint8Array(100001), {ownKeys: function (t) { return Reflect.ownKeys(t); }})" << tooLarge << 0;
    QTest::newRow("a short typed array in a Proxy") << "new Proxy(new Uint8Array([1, 2]), {})"
                                                    << "{\"0\":1,\"1\":2}" << 0;
    QTest::newRow("numbered keys far apart") << "({0: 'a', 100000: 'b'})"
                                             << "{\"0\":\"a\",\"100000\":\"b\"}" << 0;
    QTest::newRow("more keys than values allowed, each a getter") << "window.manyGetters(100001)" << tooLarge << 1;
}

void ScriptValueTest::longIndexedObjectsAreNotListed()
{
    QFETCH(QString, value);
    QFETCH(QString, answer);
    QFETCH(int, listed);
    BoundedScriptRuns runs;
    QJSEngine page;
    // Counts the long key lists the walk asks for: the walk takes this Object.keys as its own.
    page.evaluate(QStringLiteral("var listed = 0, engineKeys = Object.keys;"
                                 "Object.keys = function (x) { var k = engineKeys(x); if (k.length > 1000) listed += 1; return k; };"));
    page.evaluate(runs.pageWalk());
    // Getters of nothing, which a walk that read them would leave out, and answer "{}" (this
    // engine's Object.keys calls every getter it lists, so only a real page can count them).
    page.evaluate(QStringLiteral("window = this;"
                                 "window.manyGetters = function (n) { var o = {};"
                                 "  for (var i = 0; i < n; i++) Object.defineProperty(o, 'k' + i, {enumerable: true, get: function () {}});"
                                 "  return o; };"
                                 "window.hiddenLength = function (x) {"
                                 "  Object.defineProperty(Object.getPrototypeOf(Int8Array.prototype), 'length', {get: function () { return 0; }});"
                                 "  return x; };"));
    const BoundedScriptRuns::Run run = runs.start(1, value, int(ScriptWorld::Main));
    walkInThePage(page, runs, 1, run, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page.evaluate(QStringLiteral("listed")).toInt(), listed);
}

// An answer the page's world made up (it may have changed what the walk uses) is held to the
// limits again, and what is no JSON is refused.
void ScriptValueTest::answerReadAgain_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("expected"); // the JSON text, or the start of the error

    QTest::newRow("JSON") << QVariant(u"j[1,\"a\"]"_qs) << "[1,\"a\"]";
    QTest::newRow("refused as too large") << QVariant(u"L"_qs) << "the script's value is too large";
    QTest::newRow("refused as too deep") << QVariant(u"D"_qs) << "the script's value is nested too deeply";
    QTest::newRow("no value") << QVariant(u"n"_qs) << "the script gave no value";
    QTest::newRow("no text") << QVariant(42) << "the script gave no value";
    QTest::newRow("nothing") << QVariant() << "the script gave no value";
    QTest::newRow("no JSON") << QVariant(u"j[1,"_qs) << "the script's value could not be read";
    QTest::newRow("two values") << QVariant(u"j1,2"_qs) << "the script's value could not be read";
    QTest::newRow("too many values") << QVariant(u'j' + QStringLiteral("[") + QStringList(30, u"0"_qs).join(u',') + u']') << "the script's value is too large";
    QTest::newRow("too many keys") << QVariant(u"j{\"a\":1,\"b\":1,\"c\":1,\"d\":1,\"e\":1,\"f\":1,\"g\":1,\"h\":1,\"i\":1,\"j\":1,\"k\":1}"_qs)
                                   << "the script's value is too large";
    QTest::newRow("too deep") << QVariant(u"j[[[[[1]]]]]"_qs) << "the script's value is nested too deeply";
    QTest::newRow("too long") << QVariant(u'j' + QString(120, u'1')) << "the script's value is too large";
}

void ScriptValueTest::answerReadAgain()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, expected);
    const ScriptResult result = scriptResultOfAnswer(answer, kSmall);
    if (result.ok)
        QCOMPARE(result.json, expected);
    else
        QVERIFY2(result.error.startsWith(expected), qPrintable(result.error));
    QCOMPARE(result.ok, !expected.startsWith(u"the script"));
}

// A value read as it stands is walked and taken out of the engine where it lives; a large one of
// plain data is written out as JSON text on a worker (its answer comes later, the same text), while
// a small one, a refused one, or one holding what only its engine may touch (a function) is
// answered at once.
void ScriptValueTest::largeValuesAsTheyStandAreWrittenOutOnAWorker_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("atOnce");
    const QString objects = QStringLiteral("Array(10000).fill(0).map(function (_, i) { return {k: 'v' + i, n: i}; })");
    QTest::newRow("a small value") << QStringLiteral("[1, {k: 'v'}, 'a\\\"b']") << true;
    QTest::newRow("many small objects") << objects << false;
    QTest::newRow("a long text") << QStringLiteral("'\u00e9\\n\"'.repeat(40000)") << false;
    QTest::newRow("many small objects and a function") << objects + QStringLiteral(".concat([function () {}])") << true;
    QTest::newRow("past the limits") << QStringLiteral("Array(200000).fill(0).map(function (_, i) { return {k: i}; })") << true;
}

void ScriptValueTest::largeValuesAsTheyStandAreWrittenOutOnAWorker()
{
    QFETCH(QString, script);
    QFETCH(bool, atOnce);
    QJSEngine engine;
    const QVariant value = QVariant::fromValue(engine.evaluate(script));
    const ScriptResult expected = scriptResultOf(value);
    BoundedScriptRuns runs;
    const BoundedScriptRuns::Run run = runs.start(1, script, 7);
    QVERIFY(runs.rerunFor(1, QVariant(u"U"_qs))); // the world took no bound: it runs as it stands
    runs.finish(1, value);
    QCOMPARE(run.result.isFinished(), atOnce);
    QTRY_VERIFY(run.result.isFinished());
    const ScriptResult got = run.result.result();
    QCOMPARE(got.ok, expected.ok);
    QCOMPARE(got.error, expected.error);
    QCOMPARE(got.json, expected.json);
    QCOMPARE(got.ok, QTest::currentDataTag() != QByteArrayView("past the limits"));
    if (QTest::currentDataTag() == QByteArrayView("a small value"))
        QCOMPARE(got.json, QStringLiteral("[1,{\"k\":\"v\"},\"a\\\"b\"]"));
    if (QTest::currentDataTag() == QByteArrayView("many small objects"))
        QVERIFY(got.json.startsWith(u"[{\"k\":\"v0\",\"n\":0},{\"k\":\"v1\",\"n\":1},"_qs));
}

QTEST_GUILESS_MAIN(ScriptValueTest)
#include "scriptvaluetest.moc"
