/*
 * Recognises subtitle files by extension and asks the user for one through the platform's dialog.
 * One extension list serves both the test and the dialog's filter, so a new format is added in one
 * place.
 */
#include "video/subtitlefilepicker.h"

#include "platform/filepicker.h"
#include "storage/filenaming.h"
#include "video/logging.h"

#include <QFileInfo>

namespace corvane::video {

const QStringList &SubtitleFilePicker::extensions()
{
    static const QStringList list{QStringLiteral(".srt"), QStringLiteral(".vtt"), QStringLiteral(".ass"),
                                  QStringLiteral(".ssa"), QStringLiteral(".sub")};
    return list;
}

bool SubtitleFilePicker::isSubtitleFile(const QString &nameOrPath)
{
    return extensions().contains(storage::FileNaming::extensionOf(nameOrPath));
}

QCoro::Task<std::optional<QString>> SubtitleFilePicker::pick(platform::FilePicker &picker, QString title)
{
    QStringList bare;
    for (const QString &extension : extensions())
        bare.append(extension.mid(1));
    std::optional<QString> picked;
    // An exception from the dialog's task surfaces at co_await, so the try covers the await as
    // well as the call.
    try {
        auto asking = picker.openFile(title, bare);
        picked = co_await std::move(asking);
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "SubtitleFilePicker.pick error:" << e.what();
        co_return std::nullopt;
    }
    // isFile() also turns down a folder.
    if (!picked || picked->isEmpty() || !QFileInfo(*picked).isFile())
        co_return std::nullopt;
    co_return picked;
}

} // namespace corvane::video
