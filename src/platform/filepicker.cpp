/*
 * Turns an open or a save call into one FilePickRequest and awaits the virtual pick(), so a
 * concrete picker supplies just that coroutine. The result comes back untouched, an empty optional
 * included. Neither call runs nameFilterFor: the extensions reach pick() as the caller gave them.
 */
#include "platform/filepicker.h"

#include <QRegularExpression>

namespace corvane::platform {

FilePicker::~FilePicker() = default;

QCoro::Task<std::optional<QString>> FilePicker::openFile(QString title, QStringList extensions, QString folder)
{
    // The parameters came by value and live in the coroutine's frame, so moving from them is sound
    // even when the caller's own strings are gone.
    FilePickRequest request;
    request.kind = FilePickRequest::Kind::Open;
    request.title = std::move(title);
    request.extensions = std::move(extensions);
    request.folder = std::move(folder);
    co_return co_await pick(std::move(request));
}

QCoro::Task<std::optional<QString>> FilePicker::saveFile(QString title, QString suggestedName, QStringList extensions,
                                                         QString folder)
{
    FilePickRequest request;
    request.kind = FilePickRequest::Kind::Save;
    request.title = std::move(title);
    request.suggestedName = std::move(suggestedName);
    request.extensions = std::move(extensions);
    request.folder = std::move(folder);
    co_return co_await pick(std::move(request));
}

QString FilePicker::nameFilterFor(const QStringList &extensions)
{
    // Whole-string match: "tar.gz", "*" and an empty entry all fail.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    QStringList patterns;
    for (QString extension : extensions) {
        extension = extension.trimmed();
        // One dot goes: ".json" becomes "json", while "..json" keeps a dot and is dropped.
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        if (!plain.match(extension).hasMatch())
            continue;
        // Matching is case-sensitive here: both spellings, so DATA.JSON shows beside data.json.
        for (const QString &spelling : {extension.toLower(), extension.toUpper()}) {
            const QString pattern = QStringLiteral("*.") + spelling;
            // "7" has one spelling in both cases, and "JSON" after "json" repeats both patterns.
            if (!patterns.contains(pattern))
                patterns.append(pattern);
        }
    }
    return patterns.isEmpty() ? QStringLiteral("*") : patterns.join(u' ');
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pick(FilePickRequest request)
{
    requests.append(request);
    // Copied, so one answer serves repeated picks.
    co_return answer;
}

} // namespace corvane::platform
