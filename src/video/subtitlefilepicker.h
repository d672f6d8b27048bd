#pragma once

#include "platform/filepicker.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::video {

// The file dialog for one subtitle file (.srt, .vtt, .ass, .ssa, .sub) on the picker it is handed.
// Answers the picked file only when it exists; a cancelled dialog, an empty path or a failure of
// the dialog answer nothing.
class SubtitleFilePicker {
public:
    // The subtitle extensions with their dots, in the order tried where an order matters.
    static const QStringList &extensions();
    static bool isSubtitleFile(const QString &nameOrPath);

    static QCoro::Task<std::optional<QString>> pick(platform::FilePicker &picker, QString title);
};

} // namespace corvane::video
