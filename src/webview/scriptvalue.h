#pragma once

#include "webview/webviewtypes.h"

#include <QVariant>

namespace corvane::webview {

// What a page may hand back from a script the program runs in it. A page decides the value, so
// its size is checked before any of it is converted: a value past a limit is refused whole, with
// an error the caller can show, and nothing of it is read.
struct ScriptValueLimits {
    // The value is converted on the UI thread, where the engine hands it over: these keep that
    // conversion under 50 ms (bench/hostile-input, "page script value").
    qsizetype maxChars = 8 * 1024 * 1024; // of its JSON text, counted before it is built
    int maxDepth = 64;                    // arrays and objects inside one another
    qsizetype maxValues = 100'000;        // texts, numbers, arrays, objects and keys in all
};

inline constexpr ScriptValueLimits kScriptValueLimits{};

// The answer of a script run with result, from the value the engine hands over (a script value for
// objects and arrays, the matching variant for plain data): the value's JSON text (strings come
// out quoted), "the script gave no value" for none, or a refusal when it is past a limit.
ScriptResult scriptResultOf(const QVariant &value, const ScriptValueLimits &limits = kScriptValueLimits);

} // namespace corvane::webview
