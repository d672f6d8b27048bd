/*
 * Finds held readers by matching each child's name in /proc against kHeldReaderName.
 */
#include "support/heldhtmlreader.h"

#include "support/testsupport.h"

#include <QFile>

namespace corvane::testsupport {

QList<int> heldHtmlReaders()
{
    QList<int> held;
    for (const int pid : childProcesses()) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        // A child already gone fails to open and is skipped.
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == kHeldReaderName)
            held.append(pid);
    }
    return held;
}

} // namespace corvane::testsupport
