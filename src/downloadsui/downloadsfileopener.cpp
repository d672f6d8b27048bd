/*
 * Sends a stored file to the view, a player or the system according to its group, and turns
 * failures into messages on the page. openFile() makes that choice, and files of no special group
 * go on to openWithSystem(), which holds back a file that can run code until it is confirmed.
 * finishOpen() then acts on the result: it may share the file, report an error or look for the
 * file elsewhere. playMedia() starts audio or video and falls back to openFile() when that fails.
 * Work that resumes after a wait holds a QPointer, because the opener belongs to the page and may
 * be gone by then.
 */
#include "downloadsui/downloadsfileopener.h"

#include "downloadsui/downloadspagestate.h"
#include "downloadsui/fileopening.h"
#include "downloadsui/logging.h"
#include "i18n/downloadpagestrings.h"
#include "platform/appnavigator.h"
#include "platform/launcher.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include <QFileInfo>
#include <QPointer>

namespace corvane::downloadsui {

namespace FileNaming = storage::FileNaming;

namespace {

QString ds(const char *key, const i18n::Params &params = {})
{
    return i18n::DownloadStrings::get(QString::fromLatin1(key), params);
}

} // namespace

DownloadsFileOpener::DownloadsFileOpener(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

void DownloadsFileOpener::openFile(const QString &path)
{
    using FileOpening::Group;
    const QString ext = FileNaming::extensionOf(path);
    switch (FileOpening::groupOf(path)) {
    case Group::Video:
    case Group::Audio:
        // The dot is cut off for the title: ".mp4" becomes "MP4". Whether the file still exists is
        // not checked here; playMedia() does that.
        emit openChoiceRequested(path, ds("open_file_title", {{QStringLiteral("extension"), ext.mid(1).toUpper()}}));
        return;
    case Group::Image:
        if (QFileInfo(path).isFile())
            emit imageViewerRequested(path);
        else
            m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_image_missing")}}));
        // Playback stops whether or not the image could be shown.
        m_page.player()->stopPlayback();
        return;
    case Group::SavedPage:
    case Group::Text:
        // A missing file is reported before the user is offered a choice about it.
        if (!QFileInfo(path).isFile()) {
            m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_missing")}}));
            return;
        }
        emit textOpenChoiceRequested(path, FileOpening::groupOf(path) == Group::SavedPage);
        return;
    case Group::Other:
        openWithSystem(path, false);
        return;
    }
}

void DownloadsFileOpener::playMedia(const QString &path)
{
    DownloadsInlinePlayer &player = *m_page.player();
    // Stopping comes first, so the previous playback ends even if the new file turns out to be
    // missing.
    player.stopPlayback();
    if (!QFileInfo(path).isFile()) {
        m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_missing_named", {{QStringLiteral("name"), FileNaming::fileNameOf(path)}})}}));
        return;
    }
    // This has to follow stopPlayback(), which clears the playing path.
    player.setPlaying(path);
    if (FileOpening::groupOf(path) == FileOpening::Group::Audio) {
        if (openAudioPlayerScreen(path))
            return;
        player.stopPlayback();
        m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_external")}}));
        // This cannot loop back into playMedia() by itself: for audio and video openFile() only
        // emits a request to the view.
        openFile(path);
        return;
    }
    QPointer<DownloadsFileOpener> self(this);
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine and last across the wait, whereas captures would vanish with the temporary
    // lambda.
    [](QPointer<DownloadsFileOpener> self, QString path) -> QCoro::Task<void> {
        const platform::Status started = co_await self->m_page.player()->setupVideoPlayer(path);
        // Cancelled means that a stop or a newer setup overtook this one. Going on would stop the
        // newer playback and show an error for something the user ended.
        if (!self || started.ok() || started.error().code == platform::Error::Code::Cancelled)
            co_return;
        qCWarning(lcDownloadsUi).noquote() << "the inline player could not start:" << started.error().message;
        // A player that failed to open is still held by the inline player, so it is released
        // before the fallback.
        self->m_page.player()->stopPlayback();
        self->m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_external")}}));
        self->openFile(path);
    }(self, path)
                                                                .then([] {});
}

bool DownloadsFileOpener::openAudioPlayerScreen(const QString &path)
{
    // The list's audio files in list order are the queue; a file not among them goes first.
    QStringList queue;
    for (const QString &stored : m_page.downloadedFilePaths()) {
        if (FileOpening::groupOf(stored) == FileOpening::Group::Audio)
            queue.append(stored);
    }
    // The index counts within the audio queue, not the list: with a.mp3, b.mp4 and c.mp3 stored,
    // opening c.mp3 gives the queue a.mp3, c.mp3 and start 1.
    int start = int(queue.indexOf(path));
    if (start < 0) {
        queue.prepend(path);
        start = 0;
    }
    m_page.player()->stopPlayback();
    // The callback runs when the player closes, by which time the page may have been destroyed.
    QPointer<DownloadsPageState> page(&m_page);
    const QVariantMap properties{{QStringLiteral("file"), path},
                                 {QStringLiteral("playlist"), queue},
                                 {QStringLiteral("initialIndex"), start}};
    // Back from the player, the list returns to where it was.
    return platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, properties, [page] {
        if (page)
            emit page->restoreScrollRequested();
    });
}

void DownloadsFileOpener::openWithSystem(const QString &path, bool confirmedRun)
{
    // The view answers the request by calling again with confirmedRun set; until then nothing is
    // launched.
    if (FileNaming::canRunCode(path) && !confirmedRun) {
        emit runConfirmationRequested(path);
        return;
    }
    finishOpen(path, openWithDesktop(path), false);
}

void DownloadsFileOpener::finishOpen(const QString &path, OpenResult result, bool retried)
{
    switch (result) {
    case OpenResult::Opened:
        return;
    case OpenResult::NoApplication:
        shareAsFileFallback(path);
        return;
    case OpenResult::PermissionDenied:
        m_page.showMessage(ds("permission_denied"));
        return;
    case OpenResult::OtherError:
        m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_unknown")}}));
        return;
    // NotFound is the one result that goes on past the switch, to the search for the file under
    // its name.
    case OpenResult::NotFound:
        break;
    }
    if (retried) {
        m_page.showMessage(ds("file_gone"));
        return;
    }
    QPointer<DownloadsFileOpener> self(this);
    const QString name = FileNaming::fileNameOf(path);
    [](QPointer<DownloadsFileOpener> self, QString path, QString name) -> QCoro::Task<void> {
        const std::optional<QString> found = co_await self->m_page.storage().getAlternateFilePath(name);
        if (!self)
            co_return;
        if (!found) {
            self->m_page.showMessage(ds("file_gone"));
            co_return;
        }
        // Another file than the one the user chose: one that can run code is asked about anew.
        if (FileNaming::canRunCode(*found)) {
            emit self->runConfirmationRequested(*found);
            co_return;
        }
        // The result is handled here and not by another finishOpen(), so the search happens once
        // at most.
        const OpenResult again = self->openWithDesktop(*found);
        // The entry is pointed at the found file only after that file has really opened.
        if (again == OpenResult::Opened)
            self->m_page.storage().replaceDownloadedFile(path, *found, storage::StorageService::Persist::No);
        else if (again == OpenResult::NoApplication)
            self->shareAsFileFallback(*found);
        else
            self->m_page.showMessage(ds("file_gone"));
    }(self, path, name)
                                                                              .then([] {});
}

void DownloadsFileOpener::shareAsFileFallback(const QString &path)
{
    m_page.sharing()->share({{path, FileOpening::mimeType(FileNaming::extensionOf(path))}}, [this](platform::ShareOutcome outcome) {
        // Only Unavailable brings a message; the other outcomes of sharing end quietly.
        if (outcome == platform::ShareOutcome::Unavailable)
            m_page.showMessage(ds("open_unsupported_type"));
    });
}

OpenResult DownloadsFileOpener::openWithDesktop(const QString &path)
{
    const QFileInfo info(path);
    // The launcher answers with a bare true or false, and false is read as no application. A
    // missing or unreadable file must therefore be told apart beforehand. A directory counts as
    // not found.
    if (!info.isFile())
        return OpenResult::NotFound;
    if (!info.isReadable())
        return OpenResult::PermissionDenied;
    return m_page.launcher().openFile(path) ? OpenResult::Opened : OpenResult::NoApplication;
}

QString DownloadsFileOpener::previewText(const QString &path)
{
    const platform::Result<QString> text = FileOpening::readTextPreview(path);
    // A failed read shows its error and returns an empty text, the same value an empty file gives,
    // so the message is what tells the two apart.
    if (!text.ok()) {
        m_page.showMessage(ds("open_file_failed", {{QStringLiteral("error"), text.error().message}}));
        return {};
    }
    return FileOpening::groupOf(path) == FileOpening::Group::SavedPage ? FileOpening::cleanSavedPage(text.value())
                                                                       : text.value();
}

} // namespace corvane::downloadsui
