/*
 * Holds what players share whatever their backend: state names, the making and checking of
 * sources, and the numeric locale. The MediaSource factories only fill in fields and check
 * nothing; refusal() decides whether a source may be opened, and describe() gives its text for
 * logs.
 */
#include "platform/mediaplayer.h"

#include "platform/logging.h"

#include <QDir>

#include <clocale>

namespace corvane::platform {

MediaPlayer::~MediaPlayer() = default;

QString processingStateName(ProcessingState state)
{
    switch (state) {
    case ProcessingState::Idle:
        return QStringLiteral("idle");
    case ProcessingState::Loading:
        return QStringLiteral("loading");
    case ProcessingState::Buffering:
        return QStringLiteral("buffering");
    case ProcessingState::Ready:
        return QStringLiteral("ready");
    case ProcessingState::Completed:
        return QStringLiteral("completed");
    }
    // Reached only by a value outside the enum.
    return {};
}

MediaSource MediaSource::file(const QString &path, Kind kind)
{
    MediaSource source;
    source.kind = kind;
    source.path = path;
    // The URL is filled in for FileUrl alone, the one local kind whose URL is read later. Passing
    // Kind::Url here leaves it empty, and refusal() then turns the source down.
    if (kind == Kind::FileUrl)
        source.url = QUrl::fromLocalFile(path);
    return source;
}

MediaSource MediaSource::network(const QUrl &url, HttpHeaders headers, bool preload)
{
    MediaSource source;
    source.kind = Kind::Url;
    source.url = url;
    source.headers = std::move(headers);
    source.preload = preload;
    return source;
}

QString MediaSource::describe() const
{
    switch (kind) {
    case Kind::FilePath:
    case Kind::FileDemuxer:
        return path;
    case Kind::FileUrl:
        return url.toString();
    case Kind::Url:
        // Only network URLs are redacted; local paths are shown whole.
        return redactUrlForLog(url);
    }
    return {};
}

QString MediaSource::refusal() const
{
    switch (kind) {
    case Kind::FilePath:
    case Kind::FileDemuxer:
        // An absolute path can never read as one of the player's own protocol prefixes.
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            return QStringLiteral("not an absolute file path: ") + path;
        return {};
    case Kind::FileUrl:
        if (!url.isValid() || !url.isLocalFile())
            return QStringLiteral("not a file URL: ") + url.toString();
        return {};
    case Kind::Url: {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return QStringLiteral("only http and https sources are played: ") + redactUrlForLog(url);
        return {};
    }
    }
    return QStringLiteral("unknown source");
}

// Affects the whole process but only number formatting. Under a decimal-comma locale the C library
// reads "0.5" as 0, stopping at the dot.
void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace corvane::platform
