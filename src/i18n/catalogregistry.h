#pragma once
#include "i18n/catalogdata.h"

namespace corvane::i18n {

// Looks a key up in the catalog named by its data file ("settings", "browser_extra", "main_nav" ...)
// for the current app locale and fills the placeholders in the given order. Serves the QML Catalog
// singleton; C++ callers use the catalog classes directly.
QString catalogText(const QString &catalog, const QString &key, const Params &params = {});
bool hasCatalog(const QString &catalog);

} // namespace corvane::i18n
