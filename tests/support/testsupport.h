#pragma once

#include <QString>
#include <QStringList>

namespace corvane::testsupport {

// A fresh folder for one test, removed when the process exits.
QString makeScratchDir(const QString &name);

// Runs ffmpeg quietly in dir with args (a media fixture made at test time); true when it succeeded.
bool runFfmpeg(const QString &dir, const QStringList &args);

// The file names (without folders) of every shared object mapped into this process.
QStringList loadedObjects();

// Every remote service this test does not fake goes to a closed port on this machine instead of
// its own host, so nothing the test runs looks up or reaches outside hosts.
void closeOutsideHosts();

// Where closeOutsideHosts() sends them; the built program is given it as CORVANE_SERVICE_BASE.
inline constexpr const char *closedServiceBase = "http://127.0.0.1:9";

} // namespace corvane::testsupport
