#pragma once

#include <QString>
#include <QStringList>

#include <source_location>

namespace corvane::testsupport {

// A fresh folder for one test, removed when the process exits.
QString makeScratchDir(const QString &name);

// Test data that is not in the repository (the real filter lists beside the checkout, the
// toolkit's translations the setup installs): true when path exists. Otherwise the calling test
// fails where CI is set to a non-empty value, since there the data must have been provided, and
// elsewhere it is skipped with a message naming path. Either way it answers false, and the caller
// returns: `if (!testsupport::requireTestData(dir)) return;`
bool requireTestData(const QString &path, std::source_location where = std::source_location::current());

// Runs ffmpeg quietly in dir with args (a media fixture made at test time); true when it succeeded.
bool runFfmpeg(const QString &dir, const QStringList &args);

// The file names (without folders) of every shared object mapped into this process.
QStringList loadedObjects();

// The processes this test started that are still running (a page reader helper, say), by id.
QList<int> childProcesses();
// The processor time a process has used, in milliseconds; -1 when it is gone.
qint64 processorMsOf(int pid);

// Every remote service this test does not fake goes to a closed port on this machine instead of
// its own host, so nothing the test runs looks up or reaches outside hosts.
void closeOutsideHosts();

// Where closeOutsideHosts() sends them; the built program is given it as CORVANE_SERVICE_BASE.
inline constexpr const char *closedServiceBase = "http://127.0.0.1:9";

} // namespace corvane::testsupport
