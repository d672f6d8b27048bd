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

} // namespace corvane::testsupport
