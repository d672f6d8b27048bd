/*
 * Declares the two readers of the player JSON: a response that holds the whole document, and the
 * formats it hands out as StreamInfoProvider objects. Both read lazily and keep some results in
 * mutable members, which const getters fill on first use without a lock, so one object's first
 * reads must not run on two threads at once.
 */
#pragma once

#include "videosite/json.h"
#include "videosite/parsing.h"
#include "videosite/streams.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane::videosite {

// One format object of the player JSON.
class PlayerFormatInfo : public StreamInfoProvider {
public:
    // Owns the format object, so it does not depend on the response it came from. Nothing is
    // checked here; missing fields show up in the getters.
    PlayerFormatInfo(Json format, StreamSource source)
        : m_json(std::move(format))
        , m_source(source)
    {
    }

    StreamSource source() const override { return m_source; }
    qint64 tag() const override;
    // url, else the url inside cipher, else inside signatureCipher, used as it stands.
    QString url() const override;
    std::optional<qint64> contentLength() const override;
    std::optional<qint64> bitrate() const override;
    // The part of mimeType after the slash: "video/mp4" gives "mp4". It throws like codec() when
    // there is no mimeType.
    QString container() const override { return codec().subtype; }
    std::optional<QString> audioCodec() const override;
    std::optional<QString> videoCodec() const override;
    QString qualityLabel() const override;
    std::optional<qint64> videoWidth() const override;
    std::optional<qint64> videoHeight() const override;
    std::optional<qint64> framerate() const override;
    MediaType codec() const override;
    std::optional<AudioTrack> audioTrack() const override;

private:
    std::optional<QString> codecs() const;
    // Decides how audioCodec() and videoCodec() read the codecs text.
    bool isAudioOnly() const { return codec().type == QLatin1String("audio"); }

    Json m_json;
    StreamSource m_source;
    // Empty until codec() has parsed mimeType successfully.
    mutable std::optional<MediaType> m_codec;
};

// The site's player JSON for one video.
class PlayerResponse {
public:
    explicit PlayerResponse(Json root);
    // Not JSON: a FormatError; JSON but not an object: a defect.
    static PlayerResponse parse(const QString &text, const platform::ReadStop &stop = {});

    const Json &root() const { return *m_root; }

    QString playabilityStatus() const;
    // Ignores case, so "OK" and "ok" both count; any other status means not playable. A response
    // without a status throws instead of answering false.
    bool isVideoPlayable() const { return playabilityStatus().toLower() == QLatin1String("ok"); }
    std::optional<QString> videoPlayabilityError() const;
    std::optional<QString> previewVideoId() const;

    QString videoTitle() const;
    QString videoAuthor() const;
    QString videoChannelId() const;
    QString videoDescription() const;
    Duration videoDuration() const;
    qint64 videoViewCount() const;
    QStringList videoKeywords() const;
    bool isLive() const;
    std::optional<QDateTime> videoUploadDate() const;
    std::optional<QDateTime> videoPublishDate() const;
    std::optional<QString> videoUploadDateRaw() const;

    std::optional<QString> hlsManifestUrl() const;
    std::optional<QString> dashManifestUrl() const;

    const QList<std::shared_ptr<StreamInfoProvider>> &muxedStreams() const;
    const QList<std::shared_ptr<StreamInfoProvider>> &adaptiveStreams() const;
    // Builds a new list on each call, muxed streams first, but the elements are the same shared
    // providers the two cached lists hold.
    QList<std::shared_ptr<StreamInfoProvider>> streams() const { return muxedStreams() + adaptiveStreams(); }

private:
    QString requiredText(const char *object, const char *key) const;
    QList<std::shared_ptr<StreamInfoProvider>> formats(const char *key, StreamSource source) const;

    std::shared_ptr<const Json> m_root;
    // An empty optional means not read yet; a list with no entries is a finished result and is not
    // read again.
    mutable std::optional<QList<std::shared_ptr<StreamInfoProvider>>> m_muxed;
    mutable std::optional<QList<std::shared_ptr<StreamInfoProvider>>> m_adaptive;
};

} // namespace corvane::videosite
