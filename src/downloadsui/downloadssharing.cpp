/*
 * Shares files by handing out temporary copies, so the share sheet is given paths outside the
 * stored downloads. shareFile() does it for one file; the selection calls makeShareCopies() and
 * share() itself, in that order. Copying happens at once, while the share outcome arrives later
 * and the folder is removed by a timer, whatever that outcome is.
 */
#include "downloadsui/downloadssharing.h"

#include "downloadsui/downloadspagestate.h"
#include "downloadsui/fileopening.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "storage/filenaming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace corvane::downloadsui {

namespace FileNaming = storage::FileNaming;

DownloadsSharing::DownloadsSharing(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

QList<DownloadsSharing::SharedFile> DownloadsSharing::makeShareCopies(const QStringList &paths, bool forSelection,
                                                                      qint64 keepMs)
{
    QList<SharedFile> copies;
    if (paths.isEmpty())
        return copies;
    // A folder of its own under the private temporary root: no fixed names that another user or
    // program could take over, and one clean-up for the whole share.
    const platform::Result<QString> tempRoot = m_page.paths().tempRoot();
    // An empty list is the one sign of failure here; callers turn it into their own message.
    if (!tempRoot)
        return copies;
    const QString dir = tempRoot.value() + QStringLiteral("/share-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(dir))
        return copies;
    for (const QString &path : paths) {
        const QString name = FileNaming::fileNameOf(path);
        const QString clean = forSelection ? FileOpening::cleanFilenameForSharing(name) : FileNaming::replaceForbidden(name);
        const QString target = dir + u'/' + clean;
        QFile::remove(target);
        // A file that cannot be copied is skipped, so the result may be shorter than paths: three
        // paths with one unreadable file give two copies.
        if (!QFile::copy(path, target))
            continue;
        // The type is worked out from the cleaned name, the one the receiver sees: by extension
        // for a selection, from the whole name for a single file.
        copies.append({target, forSelection ? FileOpening::mimeType(FileNaming::extensionOf(clean))
                                            : FileOpening::singleShareMimeType(clean)});
    }
    // The application is the timer's context and dir is captured by value, so the folder is
    // removed even if the page has closed by then. The time runs from the end of the copying.
    platform::Clock::instance().singleShot(keepMs, QCoreApplication::instance(), [dir] { QDir(dir).removeRecursively(); });
    return copies;
}

void DownloadsSharing::shareFile(const QString &path)
{
    const auto ds = [](const char *key) { return i18n::DownloadStrings::get(QString::fromLatin1(key)); };
    if (!QFileInfo(path).isFile()) {
        m_page.showMessage(ds("file_gone"));
        return;
    }
    // The copy is kept for 15 seconds.
    const QList<SharedFile> copies = makeShareCopies({path}, false, 15'000);
    if (copies.isEmpty()) {
        m_page.showMessage(ds("share_retry_one"));
        return;
    }
    share(copies, [this, ds](platform::ShareOutcome outcome) {
        if (outcome == platform::ShareOutcome::Unavailable)
            m_page.showMessage(ds("share_retry_one"));
    });
}

void DownloadsSharing::share(QList<SharedFile> files, std::function<void(platform::ShareOutcome)> done)
{
    platform::ShareRequest request;
    request.files = std::move(files);
    // The sheet may answer after the page is gone. The guarded pointer then keeps done from
    // running, which is what lets callers capture a plain this in it.
    m_page.shareSheet().share(std::move(request)).then([self = QPointer<DownloadsSharing>(this), done = std::move(done)](platform::ShareOutcome outcome) {
        if (self)
            done(outcome);
    });
}

} // namespace corvane::downloadsui
