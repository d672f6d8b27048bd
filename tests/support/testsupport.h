#pragma once

#include <QString>

namespace corvane::testsupport {

// A fresh folder for one test, removed when the process exits.
QString makeScratchDir(const QString &name);

} // namespace corvane::testsupport
