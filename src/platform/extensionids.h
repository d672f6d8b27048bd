#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

class QUrl;

namespace corvane::platform {

// The shape of an extension id: 32 letters "a" to "p" (the hex digits of a key hash, each written
// as a letter), lower case. Everything that recognises an id goes through these: isExtensionId for
// a whole text, the form for patterns (C++ or page script) that find an id inside a longer text.
inline constexpr int kExtensionIdLength = 32;
inline constexpr QLatin1StringView kExtensionIdForm{"[a-p]{32}"};

// Exactly an id, in lower case.
bool isExtensionId(QStringView text);

// The id of an extension's own origin host, "<id>.localhost" in any case, lower-cased; empty for
// any other host.
std::optional<QString> extensionIdOfHost(QStringView host);

} // namespace corvane::platform
