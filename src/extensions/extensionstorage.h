#pragma once

#include <QJsonValue>
#include <QString>

namespace corvane::extensions {

// The layout of extensions' stored data in the preferences: one string preference per item,
// "corvane_ext_<id>_<area>_<name>", holding the item's JSON. The bridge's storage actions write it;
// the seed every extension page receives before its scripts run is read from it.
namespace ExtensionStorage {
QString prefix(const QString &extensionId, const QString &area);
// A stored item: its JSON value, or (textWhenNotJson) the text itself when it is not JSON, else null.
QJsonValue decode(const QString &stored, bool textWhenNotJson);
// {"local", "sync", "session", "managed"} of the extension, compact JSON; the four empty areas when
// reading fails.
QString seedJson(const QString &extensionId);
QString fallbackSeed();
} // namespace ExtensionStorage

} // namespace corvane::extensions
