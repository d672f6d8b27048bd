#include "audio/audiometadataservice.h"
#include "platform/boundedimage.h"

#include "audio/filetitles.h"
#include "audio/logging.h"
#include "platform/labeltext.h"
#include "platform/paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroFuture>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace corvane::audio {

namespace {

QString fromTag(const TagLib::String &text) { return QString::fromUtf8(text.toCString(true)); }

QByteArray fromBytes(const TagLib::ByteVector &bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

QByteArray id3Picture(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return {};
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()["APIC"];
    for (TagLib::ID3v2::Frame *frame : frames) {
        if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame); picture && !picture->picture().isEmpty())
            return fromBytes(picture->picture());
    }
    return {};
}

QByteArray xiphPicture(TagLib::Ogg::XiphComment *comment)
{
    if (!comment)
        return {};
    for (TagLib::FLAC::Picture *picture : comment->pictureList()) {
        if (!picture->data().isEmpty())
            return fromBytes(picture->data());
    }
    return {};
}

// The first embedded picture of the formats that carry one.
QByteArray embeddedPicture(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return id3Picture(mpeg->ID3v2Tag());
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (TagLib::MP4::Tag *tag = mp4->tag(); tag && tag->contains("covr")) {
            for (const TagLib::MP4::CoverArt &art : tag->item("covr").toCoverArtList()) {
                if (!art.data().isEmpty())
                    return fromBytes(art.data());
            }
        }
        return {};
    }
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        for (TagLib::FLAC::Picture *picture : flac->pictureList()) {
            if (!picture->data().isEmpty())
                return fromBytes(picture->data());
        }
        return xiphPicture(flac->xiphComment());
    }
    if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file))
        return xiphPicture(vorbis->tag());
    if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file))
        return xiphPicture(opus->tag());
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return id3Picture(wav->ID3v2Tag());
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return id3Picture(aiff->tag());
    if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        if (TagLib::ASF::Tag *tag = asf->tag(); tag && tag->contains("WM/Picture")) {
            for (const TagLib::ASF::Attribute &attribute : tag->attribute("WM/Picture")) {
                const TagLib::ASF::Picture picture = attribute.toPicture();
                if (picture.isValid() && !picture.picture().isEmpty())
                    return fromBytes(picture.picture());
            }
        }
    }
    return {};
}

// What one read of a file's tags may take from it: the tags, a large cover and the frames the
// length comes from fit many times over, while a huge file of no frames (8 GiB of zeros named
// ".mp3" is minutes of searching for the first frame) ends at the budget.
constexpr qint64 kTagReadBudget = 48 * 1024 * 1024;

// A file the reader opened itself, under the name it was asked for (the tag reader picks the
// format by the name's extension), that reads as ended once the budget is spent.
class NamedFileStream : public TagLib::FileStream {
public:
    NamedFileStream(int descriptor, QByteArray name)
        : TagLib::FileStream(descriptor, true)
        , m_name(std::move(name))
    {
    }
    TagLib::FileName name() const override { return m_name.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        const auto allowed = static_cast<unsigned long>(qMin<qint64>(qint64(length), m_left));
        if (allowed == 0)
            return {};
        TagLib::ByteVector block = TagLib::FileStream::readBlock(allowed);
        m_left -= qint64(block.size());
        return block;
    }

private:
    QByteArray m_name;
    qint64 m_left = kTagReadBudget;
};

// Opens path for the tag reader when it is a regular file (a link counts by its target). Opened
// without waiting, so that a pipe cannot hold the reader, and checked on what was opened, so that
// nothing put in the file's place after a check is read. Answers the descriptor, or -1.
int openRegularFile(const QByteArray &name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

AudioMetadataService::AudioMetadataService(QObject *parent)
    : QObject(parent)
{
}

AudioMetadataService::~AudioMetadataService() = default;

FileTags AudioMetadataService::readTags(const QString &path)
{
    FileTags tags;
    const QByteArray name = QFile::encodeName(path);
    const int fd = openRegularFile(name);
    if (fd < 0) {
        tags.error = QStringLiteral("not a regular file: ") + path;
        return tags;
    }
    // The stream owns the descriptor from here on.
    NamedFileStream stream(fd, name);
    if (!stream.isOpen()) {
        ::close(fd);
        tags.error = QStringLiteral("the tag reader cannot read ") + path;
        return tags;
    }
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid()) {
        tags.error = QStringLiteral("the tag reader cannot read ") + path;
        return tags;
    }
    tags.readable = true;
    const TagLib::PropertyMap properties = ref.file()->properties();
    const auto value = [&properties](const char *key) -> std::optional<QString> {
        const auto it = properties.find(key);
        if (it == properties.end() || it->second.isEmpty())
            return std::nullopt;
        return fromTag(it->second.front());
    };
    tags.title = value("TITLE");
    tags.artist = value("ARTIST");
    tags.albumArtist = value("ALBUMARTIST");
    if (const TagLib::AudioProperties *audio = ref.audioProperties())
        tags.durationMs = audio->lengthInMilliseconds();
    tags.picture = embeddedPicture(ref.file());
    return tags;
}

AudioMetadata AudioMetadataService::combine(const QString &path, const FileTags &tags)
{
    // The file name first: it is what stays when the tags say nothing.
    const QString cleaned = FileTitles::titleFromFilename(path);
    const auto split = FileTitles::artistTitleFromFilename(cleaned);
    AudioMetadata metadata;
    metadata.title = split ? split->second : cleaned;
    metadata.artist = split ? split->first : QString();
    metadata.titleFromFileName = true;
    metadata.artistFromFileName = !metadata.artist.isEmpty();
    if (!tags.readable)
        return metadata;
    // Tag text is someone else's: shown as written, on one line (the cleaner also trims).
    if (const QString title = platform::LabelText::clean(tags.title.value_or(QString())); !title.isEmpty()) {
        metadata.title = title;
        metadata.titleFromFileName = false;
    }
    // A blank artist tag is still an artist tag: only a file without one falls back to the album artist.
    const QString artist = platform::LabelText::clean(tags.artist ? *tags.artist : tags.albumArtist.value_or(QString()));
    if (!artist.isEmpty()) {
        metadata.artist = artist;
        metadata.artistFromFileName = false;
    }
    if (!tags.picture.isEmpty())
        metadata.picture = tags.picture;
    if (tags.durationMs >= kMinDurationMs)
        metadata.durationMs = tags.durationMs;
    return metadata;
}

QString AudioMetadataService::memoKey(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    return path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

QByteArray AudioMetadataService::smallCover(const QByteArray &picture)
{
    if (picture.isEmpty())
        return {};
    // The one decoder for outside pictures: raster formats only, the header's size checked before
    // any pixel is decoded (a few bytes can claim a billion), JPEG decoded straight at a fraction.
    QSize stated;
    const QImage image = platform::BoundedImage::decode(picture, QSize(kCoverEdge, kCoverEdge), &stated);
    if (image.isNull())
        return {};
    constexpr qsizetype kSmallBytes = 256 * 1024;
    if (image.size() == stated && picture.size() <= kSmallBytes)
        return picture;
    QByteArray small;
    QBuffer out(&small);
    out.open(QIODevice::WriteOnly);
    if (image.hasAlphaChannel() ? !image.save(&out, "PNG") : !image.save(&out, "JPEG", 88))
        return {};
    return small;
}

namespace {

qint64 coverBytes(const AudioMetadata &metadata) { return metadata.picture ? metadata.picture->size() : 0; }

} // namespace

void AudioMetadataService::remember(const QString &key, const AudioMetadata &metadata)
{
    if (coverBytes(metadata) > kCacheCoverBytes)
        return;
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        m_coverBytes -= coverBytes(*it);
        m_order.removeOne(key);
    }
    // The oldest answers go first, until both the count and the covers' bytes fit.
    while (!m_order.isEmpty() && (m_order.size() >= kCacheLimit || m_coverBytes + coverBytes(metadata) > kCacheCoverBytes))
        m_coverBytes -= coverBytes(m_cache.take(m_order.takeFirst()));
    m_order.append(key);
    m_coverBytes += coverBytes(metadata);
    m_cache.insert(key, metadata);
}

QCoro::Task<AudioMetadata> AudioMetadataService::read(QString path)
{
    const QString key = memoKey(path);
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        co_return *it;
    ++m_tagReads;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QCoro::Task<AudioMetadata> reading = readOnce(path);
    const AudioMetadata metadata = co_await reading;
    // A locked file's tags and cover are not kept after the read.
    if (!platform::Paths::instance().keepsNoTraces(path))
        remember(key, metadata);
    co_return metadata;
}

QCoro::Task<AudioMetadata> AudioMetadataService::readOnce(QString path)
{
    // Only the small cover leaves the worker: the file's own picture may be megabytes.
    QFuture<FileTags> reading = QtConcurrent::run([path] {
        FileTags tags = readTags(path);
        tags.picture = smallCover(tags.picture);
        return tags;
    });
    const FileTags tags = co_await reading;
    if (!tags.readable)
        qCDebug(lcAudio).noquote() << "tags unreadable, the file name stands in:" << tags.error;
    co_return combine(path, tags);
}

} // namespace corvane::audio
