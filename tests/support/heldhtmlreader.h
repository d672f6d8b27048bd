#pragma once

#include "support/readergate.h"

#include <QList>

namespace corvane::testsupport {

// The page reader helpers this test started that hold at the test folder's gate (readergate.h),
// by id: each stays until its parse's owner ends it.
QList<int> heldHtmlReaders();

} // namespace corvane::testsupport
