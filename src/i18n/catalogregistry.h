#pragma once
#include "i18n/catalogdata.h"

namespace corvane::i18n {

// Looks a key up in the catalog named by its data file ("settings", "browser_extra", "main_nav" ...)
// for the current app locale and fills the placeholders in the given order. Serves the QML Catalog
// singleton; C++ callers use the catalog classes directly.
QString catalogText(const QString &catalog, const QString &key, const Params &params = {});
bool hasCatalog(const QString &catalog);
// A unit key ("downloads"/"unit_mb", "audio_player_chrome"/"size_kb" ...) with its number written as
// the app's language writes it: "1.5 MB", "1,5 MB", "‏١٫٥ ميغابايت". The key's one placeholder, {size}
// or {rate}, takes the number; every size, rate and bitrate shown before a unit goes through here.
QString unitText(const QString &catalog, const QString &key, double value, int decimals = 0);

// fillPlaceholders for a language given by its app locale code ("de", "pt_BR"); the two-argument
// form uses the app's language. A placeholder with plural forms, "{n|one:# file|other:# files}",
// takes the form of the value's plural category in that language (zero, one, two, few, many,
// other; "other" when the text has no form for it) with "#" replaced by the value. A value that is
// not a whole number, or a block with neither form, is left as it is.
QString fillPlaceholders(QString text, const Params &params, const QString &localeCode);
// The CLDR plural category of a whole number in a language given by its app locale code.
QString pluralCategory(const QString &localeCode, quint64 n);

} // namespace corvane::i18n
