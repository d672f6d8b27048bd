#pragma once

#include "webview/webviewtypes.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QVariant>
#include <QWebEngineScript>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane::webview {

// What a page may hand back from a script the program runs in it. A page decides the value, so it
// is measured in the page as it is written out, and a value past a limit is refused there, whole,
// with an error the caller can show: nothing of it crosses to the program. Where the page cannot
// measure it (see BoundedScriptRuns), the engine's converted value is measured before any of it is
// turned into JSON text (scriptResultOf).
struct ScriptValueLimits {
    // The page's walk writes the value out as JSON text under these (boundedScript); the one text it
    // hands over is read again on a worker when long (bench/hostile-input, "page script value").
    qsizetype maxChars = 8 * 1024 * 1024; // of its JSON text, counted before it is built
    int maxDepth = 64;                    // arrays and objects inside one another
    qsizetype maxValues = 100'000;        // texts, numbers, arrays, objects and keys in all
};

inline constexpr ScriptValueLimits kScriptValueLimits{};

// The answer of a script run as it stands, from the value the engine hands over (a script value for
// objects and arrays, the matching variant for plain data): the value's JSON text (strings come
// out quoted), "the script gave no value" for none, or a refusal when it is past a limit. The
// engine has converted the whole value by then; this only spares the program converting it again.
ScriptResult scriptResultOf(const QVariant &value, const ScriptValueLimits &limits = kScriptValueLimits);

// 128 random bits as hex: what no page can guess (a name the view's scripts keep something under).
QString freshScriptSecret();

// The script as the view runs it in the application's world, where no other code runs: the script
// runs through the world's eval (its completion value is its value, its declarations are global),
// and a walk in the page writes the value out as JSON text, stopping at the first limit passed, and
// hands back one tagged text (see scriptResultOfAnswer). Where the page's rules refuse eval, nothing
// of the script has run and the answer says so (isEvalRefused).
QString boundedScript(const QString &script, const ScriptValueLimits &limits = kScriptValueLimits);

// The answer of a bounded script: JSON text (read again here, and held to the same limits, as a page
// may have changed the functions the walk used), "no value" (none, or the script threw), or the
// refusal the page made. Answers past kScriptAnswerInline characters are best read on a worker.
ScriptResult scriptResultOfAnswer(const QVariant &answer, const ScriptValueLimits &limits = kScriptValueLimits);
// True when the answer says nothing of the script ran: its page refused eval, or the world has no
// bound taken (boundedScriptThrough).
bool isEvalRefused(const QVariant &answer);

// For worlds where other code runs beside the program's (the page's, an extension's, a user
// script's): a script that takes eval and the functions the walk uses as the world has them when it
// runs, and keeps the bounded walk under name, a property of the world's global object that no
// later code can change or remove. Run before any other code of the world, what the walk uses is
// the engine's own; the walk is strict code, so no function it calls can reach the script it was
// given through the calls under way.
QString boundTakingScript(const QString &name, const ScriptValueLimits &limits = kScriptValueLimits);
// The script run through the walk kept under name; "U" (as isEvalRefused) where the world has none.
QString boundedScriptThrough(const QString &name, const QString &script);
inline constexpr qsizetype kScriptAnswerInline = 64 * 1024;

// The scripts one view runs, until each answers, and the form each is sent in:
// - the application's world: the bounded form (boundedScript);
// - an extension's or a user script's world: the bound taking script, then the script through it
//   (the world's first script of the program's takes the bound before that world's other code);
// - the page's world: through the bound the view puts in every document at its creation
//   (takingScript). A page whose rules refuse eval (or a document that had none of the view's
//   scripts) answers its first run with a refusal; that run is sent again as it stands, and so is
//   every later run in the same document, at once (one round trip each). While a document's first
//   run has not answered, the view's later runs in the page's world wait behind it, so that every
//   run starts in the order given. A new document (newDocument) asks again.
// A script sent as it stands is read by scriptResultOf.
class BoundedScriptRuns {
public:
    // A form to send to the page.
    struct Send {
        int id = 0;
        QString script;
        int world = 0;
    };
    // send, when given, is handed every form to send as it comes: start's, and those answered and
    // newDocument give back.
    explicit BoundedScriptRuns(std::function<void(const Send &)> send = {});
    // What takes the bound in a world (boundTakingScript under this view's name): the view runs it
    // at each document's creation in the page's world, and ahead of every script in its own worlds.
    const QString &takingScript() const { return m_taking; }
    // takingScript as the page's world's script at each document's creation (the top document,
    // where the view's scripts run), before any of the page's own.
    QWebEngineScript documentScript() const;
    struct Run {
        QFuture<ScriptResult> result;
        QString script;    // the form to send now
        bool held = false; // nothing to send now: the form comes out of a later answered or newDocument
    };
    Run start(int id, const QString &script, int world);
    // Takes the answer of a run under way: hands its result over (read on a worker when long, and
    // given on the application's thread), or, where the page ran nothing of it, gives it back to send
    // as it stands. Either way, followed by the runs that waited behind it and may go now, in order.
    QList<Send> answered(int id, const QVariant &answer);
    // The page's world has a new document: the next run there finds out again whether it has the
    // bound. The runs that waited on the old document's answer go now (the first of them asking).
    QList<Send> newDocument();
    // Every run under way ends with error.
    void failAll(const QString &error);

private:
    enum class MainBound { Unknown,   // no run of this document has answered yet
                           Asking,    // the first run is out; the others wait
                           Taken,     // runs go through the bound
                           Refused }; // runs go as they stand
    struct Pending {
        std::shared_ptr<QPromise<ScriptResult>> promise;
        QString script; // as given
        int world = 0;
        bool asItStands = false;
        int document = 0; // the page's world's document it was started in
    };
    // The form of run id as things stand, or none while it has to wait.
    std::optional<QString> plan(int id);
    QList<Send> release();
    QList<Send> sent(QList<Send> sends) const;
    void finish(int id, const QVariant &answer);
    QHash<int, Pending> m_runs;
    QList<int> m_held; // runs of the page's world waiting for the document's first answer, in order
    MainBound m_main = MainBound::Unknown;
    int m_asking = -1;  // the run that is the document's first
    int m_document = 0; // counts the page's world's documents
    QString m_name;     // of the bound in the worlds where others' code runs: fresh for each view
    QString m_taking;   // boundTakingScript(m_name)
    std::function<void(const Send &)> m_send;
};

} // namespace corvane::webview
