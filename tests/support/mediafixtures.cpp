#include "support/mediafixtures.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

namespace corvane::testsupport {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error")}
                     + arguments);
    // The wait also fails when ffmpeg could not be started or runs longer than 60 s. The exit code
    // means something only after a normal exit, so that is checked first.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << arguments.join(QLatin1Char(' ')) << ffmpeg.readAllStandardError();
        return false;
    }
    return true;
}

bool makeTone(const QString &path, double seconds, int frequency, const QStringList &codecArgs)
{
    // The codec arguments stand between input and output, so ffmpeg applies them to the output. A
    // frequency of 440 and 0.5 seconds give "sine=frequency=440:duration=0.5".
    return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds)}
                     + codecArgs + QStringList{path});
}

namespace {
// The encoding is named because TagLib reads plain bytes as Latin-1 by default.
TagLib::String tagText(const QString &text) { return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8); }
} // namespace

bool writeTags(const QString &path, const TestTags &tags)
{
    const QByteArray name = QFile::encodeName(path);
    if (path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        TagLib::MPEG::File file(name.constData());
        if (!file.isValid())
            return false;
        // True makes an ID3v2 tag when the file has none, so the pointer can be used below.
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        const auto setFrame = [tag](const char *id, const std::optional<QString> &value) {
            if (!value)
                return;
            // Old frames with this id go first, so writing a title twice leaves one TIT2. The tag
            // owns the frame once it is added.
            tag->removeFrames(id);
            auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
            frame->setText(tagText(*value));
            tag->addFrame(frame);
        };
        setFrame("TIT2", tags.title);
        setFrame("TPE1", tags.artist);
        setFrame("TPE2", tags.albumArtist);
        if (!tags.picture.isEmpty()) {
            auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
            picture->setMimeType(tags.picture.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
            picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            picture->setPicture(TagLib::ByteVector(tags.picture.constData(), uint(tags.picture.size())));
            tag->addFrame(picture);
        }
        // StripOthers drops other kinds of tag, so no stale ID3v1 or APE values stay beside the
        // new ones.
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    TagLib::FileRef ref(name.constData());
    if (ref.isNull())
        return false;
    // Starts from the tags already there: setProperties replaces the whole set, and absent values
    // must survive it.
    TagLib::PropertyMap properties = ref.file()->properties();
    if (tags.title)
        properties.replace("TITLE", TagLib::StringList(tagText(*tags.title)));
    if (tags.artist)
        properties.replace("ARTIST", TagLib::StringList(tagText(*tags.artist)));
    if (tags.albumArtist)
        properties.replace("ALBUMARTIST", TagLib::StringList(tagText(*tags.albumArtist)));
    ref.file()->setProperties(properties);
    // Only FLAC files get the picture on this path; other formats take just the text tags.
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(ref.file()); flac && !tags.picture.isEmpty()) {
        auto *picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/png");
        picture->setData(TagLib::ByteVector(tags.picture.constData(), uint(tags.picture.size())));
        flac->addPicture(picture);
    }
    return ref.save();
}

QByteArray solidPng(QRgb colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

StuckFfmpeg::StuckFfmpeg()
{
    if (!m_dir.isValid())
        return;
    const QByteArray pid = QFile::encodeName(m_dir.filePath(QStringLiteral("pid")));
    // The script's loop leaves the last argument in "last", and its final exec keeps the process
    // id, so the noted id is that of the running tail.
    QFile script(program());
    if (!script.open(QIODevice::WriteOnly))
        return;
    // The id is written under another name and moved, so a reader never sees half of it.
    script.write("#!/bin/sh\nfor last; do :; done\nprintf partial > \"$last\"\necho $$ > '" + pid + ".new'\nmv '" + pid
                 + ".new' '" + pid + "'\nexec tail -f /dev/null\n");
    // Closed before use, since Linux refuses to execute a file still open for writing.
    script.close();
    m_valid = script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

StuckFfmpeg::~StuckFfmpeg()
{
    // The folder member is destroyed after this body, so the id file can still be read.
    const QString path = processPath();
    bool ok = false;
    // Skips the six characters of "/proc/": "/proc/4242" gives 4242, and an empty path leaves ok
    // false.
    const qint64 pid = path.mid(6).toLongLong(&ok);
    // Zero and negative ids would make kill signal whole groups of processes, and 1 is init.
    if (ok && pid > 1 && QFileInfo::exists(path))
        ::kill(pid_t(pid), SIGKILL);
}

QString StuckFfmpeg::processPath() const
{
    QFile pid(m_dir.filePath(QStringLiteral("pid")));
    if (!pid.open(QIODevice::ReadOnly))
        return {};
    const QByteArray id = pid.readAll().trimmed();
    return id.isEmpty() ? QString() : QStringLiteral("/proc/") + QString::fromLatin1(id);
}

} // namespace corvane::testsupport
