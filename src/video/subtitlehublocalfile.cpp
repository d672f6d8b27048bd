/*
 * Finds a subtitle file on disk for the hub's video and gives it to the hub's handOverFile(). The
 * file can come from a typed path, the dialog, a name matching the video's, or the list of nearby
 * files. scanNearby() fills that list from a worker thread, and loadNearby() later picks from it
 * by index. Coroutines check after waiting that this object still exists and the hub is open.
 */
#include "video/subtitlehublocalfile.h"

#include "platform/messagebarhost.h"
#include "storage/filenaming.h"
#include "video/mediatext.h"
#include "video/subtitlefilepicker.h"
#include "video/subtitlehubpagestate.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace corvane::video {

namespace {

// The subtitle files of one folder in listing order (links followed), not already in out.
void addSubtitleFilesOf(const QString &folder, QStringList &out)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QString path = entry.absoluteFilePath();
        // The video may itself lie in one of the extra folders, which is then listed twice;
        // comparing absolute paths keeps its files from appearing twice.
        if (SubtitleFilePicker::isSubtitleFile(entry.fileName()) && !out.contains(path))
            out.append(path);
    }
}

QString stemOf(const QString &path) { return storage::FileNaming::baseNameOf(storage::FileNaming::fileNameOf(path)); }

void message(const QString &text) { platform::MessageBarHost::instance().show(text, 4000); }

} // namespace

SubtitleHubLocalFile::SubtitleHubLocalFile(SubtitleHubPageState &hub)
    : QObject(&hub)
    , m_hub(hub)
{
}

void SubtitleHubLocalFile::setPathText(const QString &text)
{
    if (text == m_pathText)
        return;
    m_pathText = text;
    emit pathTextChanged();
}

QVariantList SubtitleHubLocalFile::nearbyFilesValue() const
{
    QVariantList out;
    for (const QString &path : m_nearby) {
        const QFileInfo info(path);
        // The native separators are for display; "path" keeps Qt's form.
        out.append(QVariantMap{{QStringLiteral("path"), path},
                               {QStringLiteral("name"), info.fileName()},
                               {QStringLiteral("folder"), QDir::toNativeSeparators(info.absolutePath())}});
    }
    return out;
}

QStringList SubtitleHubLocalFile::nearbySubtitleFiles(const QString &videoFile, const QStringList &extraFolders)
{
    QStringList found;
    addSubtitleFilesOf(QFileInfo(videoFile).absolutePath(), found);
    for (const QString &folder : extraFolders)
        addSubtitleFilesOf(folder, found);
    const QString key = stemOf(videoFile).toLower();
    // Files whose stem contains the video's stem, ignoring case, move to the front, and both
    // groups keep their order. For Dune.mkv, the list a.srt, Dune.en.srt, b.ass becomes
    // Dune.en.srt, a.srt, b.ass. The cut to kMaxNearby must come afterwards, or a match listed
    // late could be lost.
    std::stable_partition(found.begin(), found.end(), [&key](const QString &path) { return stemOf(path).toLower().contains(key); });
    return found.mid(0, kMaxNearby);
}

QCoro::Task<> SubtitleHubLocalFile::scanNearby()
{
    QPointer<SubtitleHubLocalFile> self(this);
    const QString video = m_hub.videoFile();
    // The shared download folders of a phone; a desktop normally has neither.
    const QStringList extra{QStringLiteral("/sdcard/Download"), QStringLiteral("/storage/emulated/0/Download")};
    // The lambda captures copies and calls a static function, so the job does not depend on this
    // object, which may be deleted while the folders are read.
    QFuture<QStringList> listing = QtConcurrent::run([video, extra] { return nearbySubtitleFiles(video, extra); });
    const QStringList found = co_await listing;
    if (!self || !self->m_hub.isOpen())
        co_return;
    self->m_nearby = found;
    emit self->nearbyFilesChanged();
}

QStringList SubtitleHubLocalFile::autoDetectCandidates(const QString &videoFile)
{
    // The suffix comes off the file name only: a dot in a folder name is no extension.
    const QFileInfo info(videoFile);
    // For /v.1/film.mkv the stem is /v.1/film, and the candidates run from /v.1/film.srt to
    // /v.1/film.sub.
    const QString stem = QDir(info.path()).filePath(stemOf(videoFile));
    QStringList out;
    for (const QString &extension : SubtitleFilePicker::extensions())
        out.append(stem + extension);
    return out;
}

void SubtitleHubLocalFile::autoDetect()
{
    // The first existing file wins, so with film.srt and film.ass side by side the .srt is taken,
    // following the order of extensions(). The message appears only when the loop ends without a
    // hit.
    for (const QString &candidate : autoDetectCandidates(m_hub.videoFile())) {
        if (QFileInfo(candidate).isFile()) {
            m_hub.handOverFile(candidate).then([] {});
            return;
        }
    }
    message(mediaText("subtitle_not_found"));
}

void SubtitleHubLocalFile::loadPath(const QString &text)
{
    if (text.isEmpty())
        return;
    // An empty field was passed over in silence above; a missing file or a folder brings the
    // message.
    if (!QFileInfo(text).isFile()) {
        message(mediaText("file_not_found"));
        return;
    }
    m_hub.handOverFile(text).then([] {});
}

void SubtitleHubLocalFile::loadNearby(int index)
{
    // The index comes from the view, and one outside the current list is ignored.
    if (index < 0 || index >= m_nearby.size())
        return;
    m_hub.handOverFile(m_nearby[index]).then([] {});
}

void SubtitleHubLocalFile::pick()
{
    runPick().then([] {});
}

QCoro::Task<> SubtitleHubLocalFile::runPick()
{
    QPointer<SubtitleHubLocalFile> self(this);
    auto picking = SubtitleFilePicker::pick(*m_hub.callbacks().picker, mediaText("local_file"));
    const std::optional<QString> file = co_await std::move(picking);
    // The hub can close while the dialog is open; the file picked is then dropped without a
    // message, as is a cancelled dialog.
    if (!file || !self || !self->m_hub.isOpen())
        co_return;
    auto handing = self->m_hub.handOverFile(*file);
    co_await std::move(handing);
}

} // namespace corvane::video
