#pragma once

#include "extensions/extensionmessages.h"
#include "platform/jsliteral.h"
#include "webview/webviewtypes.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <QCoroFuture>
#include <QCoroTask>

#include <optional>

// The extension runtime's small JSON and script helpers, shared by the browser page's bridge files.
namespace corvane::extensions::extjson {

// The compact JSON text of any value (a bare string or number too).
inline QString jsonText(const QJsonValue &value) { return platform::jsValueLiteral(value); }

inline QString jsonText(const QJsonObject &object) { return platform::jsValueLiteral(object); }

// A JSON text (as a script's value comes back): its value, or none when it is no JSON.
inline std::optional<QJsonValue> decode(const QString &json) { return extmessages::decodeScriptValue(json); }

// A script run as a task, for the time limits of the clock.
inline QCoro::Task<webview::ScriptResult> scriptTask(QFuture<webview::ScriptResult> future) { co_return co_await future; }

} // namespace corvane::extensions::extjson
