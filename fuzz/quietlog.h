#pragma once

// Qt's own warnings (a damaged archive's seeks, a reader's skipped lines) would only slow a run:
// harnesses that meet them include this once.
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}
