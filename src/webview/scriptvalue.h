#pragma once

#include "webview/webviewtypes.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace corvane::webview {

// What a page may hand back from a script the program runs in it. A page decides the value, so a
// value past a limit is refused whole, with an error the caller can show: in the program's own
// worlds and the page's by a walk in the page before anything crosses (boundedScript,
// boundTakingScript, pageWalkScript); for a script run as it stands, after the engine has converted
// it, but before the program turns any of it into JSON text (scriptResultOf).
struct ScriptValueLimits {
    // The page writes the value out under these (boundedScript); what it hands over is one text,
    // read on a worker when long (bench/hostile-input, "page script value").
    qsizetype maxChars = 8 * 1024 * 1024; // of its JSON text, counted before it is built
    int maxDepth = 64;                    // arrays and objects inside one another
    qsizetype maxValues = 100'000;        // texts, numbers, arrays, objects and keys in all
};

inline constexpr ScriptValueLimits kScriptValueLimits{};

// The answer of a script run as it stands, from the value the engine hands over (a script value for
// objects and arrays, the matching variant for plain data): the value's JSON text (strings come
// out quoted), "the script gave no value" for none, or a refusal when it is past a limit. The
// engine has converted the whole value by then; this spares only the program's own conversion.
ScriptResult scriptResultOf(const QVariant &value, const ScriptValueLimits &limits = kScriptValueLimits);

// 128 random bits as hex: what no page can guess (a name the view's scripts keep something under).
QString freshScriptSecret();

// The script as the view runs it in its own world: the page turns the script's value into JSON text, checks
// it against the limits as it goes, and hands back one tagged text (see scriptResultOfAnswer), so
// that neither the engine nor the UI thread converts a value of the page's making. The script runs
// as it would on its own (its completion value is its value, its declarations are global), through
// the world's eval; where the page's rules refuse eval, nothing of it has run and the answer says
// so (isEvalRefused), and the view runs it as it stands, bound by scriptResultOf.
QString boundedScript(const QString &script, const ScriptValueLimits &limits = kScriptValueLimits);

// The answer of a bounded script: JSON text (read again here, and held to the same limits, as a page
// may have changed the functions the wrapper uses), "no value", or the refusal the page made.
// Answers past kScriptAnswerInline characters are best read on a worker.
ScriptResult scriptResultOfAnswer(const QVariant &answer, const ScriptValueLimits &limits = kScriptValueLimits);
// True when the answer says nothing of the script ran: its page refused eval, or the world has no
// bound taken (boundedScriptThrough).
bool isEvalRefused(const QVariant &answer);

// For worlds where other code runs beside the program's (the page's, an extension's, a user
// script's): a script that takes eval and the functions the walk uses as the world has them when it
// runs, and keeps the bounded walk under name, a property of the world's global object that no
// later code can change or remove. Run before any other code of the world, what the walk uses is
// the engine's own, and no other code sees what it runs or walks.
QString boundTakingScript(const QString &name, const ScriptValueLimits &limits = kScriptValueLimits);
// The script run through the walk kept under name; "U" (as isEvalRefused) where the world has none.
QString boundedScriptThrough(const QString &name, const QString &script);
inline constexpr qsizetype kScriptAnswerInline = 64 * 1024;

// For the page's world, run at each document's creation before any of the page's code: the walk,
// with the functions it uses as the engine has them, kept under name (a property of the window no
// later code can change or remove). It takes a value, not a script, so it needs no eval.
QString pageWalkScript(const QString &name, const ScriptValueLimits &limits = kScriptValueLimits);
// The script with its trailing blanks and semicolons left off, as it is read for one expression.
QStringView pageScriptExpression(QStringView script);
// True for the scripts the page's world runs as they stand, because they are not plainly one
// expression (read without a parser, its trailing blanks and semicolons left off): an empty script;
// one that starts with a declaration, a statement's word or a block; one with a ";" or a line break
// at the top level (a line comment ends before its line break; a block comment over lines counts as
// one), or a ":" there that no "?" waits for (a label); one holding a template with a substitution,
// a line break inside a quoted string, or anything left open (a string, a comment, a bracket) or a
// bracket closed that was never opened. A "/" is read as division, so a regular expression holding
// a bracket or a quote sends its script here too. Such a script's value is read by the engine's own
// conversion; the program writes the scripts it runs there either as one expression or so that
// their value is known (ending in the statement `true`, or with none).
bool runsAsItStandsInThePage(QStringView script);
// The script as one expression whose value the walk kept under name measures in the page ("U"
// where the document has no walk). What does not parse as one expression runs nothing, and the
// engine answers with no text.
QString pageWorldForm(const QString &name, const QString &script);

// The scripts a view runs, until each answers: in the application's world in the bounded form; in
// an extension's or a user script's world through the bound that world took before its other code
// ran (boundTakingScript); in the page's world as one expression handed to the walk the document
// took at its creation (pageWorldForm), or as they stand where their value is known
// (runsAsItStandsInThePage). A bounded script whose page refuses eval, whose world or document took
// no bound, or (in the page's world) that is not one expression, is handed back once to run as it
// stands (nothing of it ran), read by scriptResultOf.
class BoundedScriptRuns {
public:
    BoundedScriptRuns();
    // What takes the bound in a world (boundTakingScript under this view's name): the view runs it
    // ahead of every script in its own worlds (extensions' and user scripts'), never in the page's.
    const QString &takingScript() const { return m_taking; }
    // What each document of the page's world runs at its creation (pageWalkScript under this
    // view's name), before any of the page's code.
    const QString &pageWalk() const { return m_pageWalk; }
    struct Run {
        QFuture<ScriptResult> result;
        QString script; // the form to run
    };
    Run start(int id, const QString &script, int world);
    // The script as given and its world, when the answer of a run under way says the page refused
    // eval and it is to run as it stands.
    std::optional<std::pair<QString, int>> rerunFor(int id, const QVariant &answer);
    // Reads the answer of a run under way (on a worker when long) and hands its result over, on the
    // application's thread whoever owns the runs by then.
    void finish(int id, const QVariant &answer);
    // Every run under way ends with error.
    void failAll(const QString &error);

private:
    struct Pending {
        std::shared_ptr<QPromise<ScriptResult>> promise;
        QString script; // as given
        int world = 0;
        bool asItStands = false;
    };
    QHash<int, Pending> m_runs;
    QString m_name;     // of the bound in the worlds where others' code runs: fresh for each view
    QString m_taking;   // boundTakingScript(m_name)
    QString m_pageWalk; // pageWalkScript(m_name)
};

} // namespace corvane::webview
