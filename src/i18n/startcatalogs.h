#pragma once
#include "i18n/applocale.h"

#include <QFuture>

namespace corvane::i18n {

// Reads, on the global thread pool, the catalogs the first screens of a launch ask for, in the order
// they ask for them, for the locale given (the one the start-up begins with, worked out by the
// caller on the UI thread: the worker never reads the current locale). The UI thread's lookups then
// find their tables read, or wait for the one being read; they give the same texts either way.
QFuture<void> prefetchStartCatalogs(const AppLocale &locale);

} // namespace corvane::i18n
