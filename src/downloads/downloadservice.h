#pragma once

#include <QUrl>

#include "downloads/extractionanswer.h"
#include "platform/canceltoken.h"
#include "platform/httpclient.h"
#include "platform/required.h"
#include "platform/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::downloads {

class IFileSaver;

// The quick downloader's transfer service: it asks the product's extraction service for the media
// description of a page link, and downloads videos, audio and images into the product's folders
// (six parts where the server allows, else one connection with retries and one retry through the
// product's relay after a failed host lookup). Results come back as maps with success, message and
// cancelled; a cancel stops the transfer started last.
class DownloadService : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(double fraction)>;
    // Turns the downloaded video file input into an audio file at output, reporting the fraction done
    // (0 to 1) and a status text; the answer is the output path, or why there is none. A cancel of the
    // token stops it and leaves no output. The audio-only downloads of a video call it; the audio
    // engine's extractor is handed in by the composition root.
    using AudioExtractor = std::function<QCoro::Task<platform::Result<QString>>(
        QString input, std::function<void(double fraction, const QString &status)> progress, QString output,
        platform::CancelToken cancel)>;

    // The extraction API ("https://<host>/api") and the relay, ServiceHosts entries.
    static constexpr auto kApiService = "extraction.api";
    static constexpr auto kRelayService = "extraction.relay";
    // The most of the extraction service's answer that is read: a description of one page's
    // media takes kilobytes.
    static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
    // The product's backend (also where failure reports go).
    static QUrl defaultApiBase();

    struct Options {
        // Where finished files go (the program's: the queue's saver over the storage service).
        platform::Given<IFileSaver> saver;
        QString tempDir{}; // empty: Paths::tempRoot()
    };

    explicit DownloadService(Options options, QObject *parent = nullptr);
    ~DownloadService() override;

    // The media description of a page link; cookies maps a site key to its Cookie header value. The
    // answer is read on the thread pool; cancel stops the request, and an answer still being read
    // when it fires is dropped ("Request was cancelled.").
    QCoro::Task<QVariantMap> fetchVideoUrl(QString pageLink, QMap<QString, QString> cookies,
                                           platform::CancelToken cancel = {});

    QCoro::Task<QVariantMap> downloadVideo(QVariant description, bool audioOnly, Progress progress);
    QCoro::Task<QVariantMap> downloadImage(QString link, int index, Progress progress, QString title);
    QCoro::Task<std::optional<QString>> detectMediaType(QString link);
    void cancelDownload();

    static QString extractOriginalFilename(const QString &link, bool audio, const std::optional<QString> &title);
    // The format the fast audio path takes: m4a, then aac, mp3, opus; else the first.
    static std::optional<QVariantMap> selectOptimalAudioFormat(const QVariantList &formats);
    // What the first bytes of a file say it is: "image", "video" or nothing.
    static std::optional<QString> sniffMediaType(const QByteArray &head);

    platform::HttpClient &http() { return *m_http; }
    // None set: an audio-only download that needs extraction fails.
    void setAudioExtractor(AudioExtractor extractor) { m_extractAudio = std::move(extractor); }

private:
    // maxBytes > 0: a body past it stops as it comes, and the result says tooLarge.
    QCoro::Task<platform::HttpResult> send(platform::HttpRequest request, qint64 maxBytes = 0, bool *tooLarge = nullptr);
    QCoro::Task<QVariantMap> downloadWithOptionalExtraction(QVariantMap description, bool audioOnly, Progress progress,
                                                            platform::CancelToken token);
    // How a fetch over one connection went: the download's end when it ended it, else the type of
    // the bytes that came (none when it gave up without an answer).
    struct DirectFetch {
        std::optional<QVariantMap> end;
        std::optional<QString> answeredType;
    };
    static QVariantMap describedAnswer(const platform::HttpResult &result);
    static QString probedName(QString name, bool explicitName, const platform::HttpResult &probed);
    QCoro::Task<DirectFetch> fetchOverOneConnection(QString link, platform::HttpHeaders headers, QString temp,
                                                    bool audioOnly, Progress progress, platform::CancelToken token);
    QCoro::Task<QVariantMap> extractAndSave(QString temp, QString name, bool audioOnly, Progress progress,
                                            platform::CancelToken token);
    QCoro::Task<QVariantMap> downloadAudioDirect(QVariantList formats, std::optional<QString> title, Progress progress,
                                                 platform::HttpHeaders headers, platform::CancelToken token);
    // true: fetched in six parts; false: the server does not suit; a cancel throws.
    QCoro::Task<bool> trySegmentedFetch(Progress progress, QString path, QString link, platform::HttpHeaders headers,
                                        platform::CancelToken token, double progressScale = 1.0);
    QCoro::Task<QVariantMap> save(QString source, QString name, bool audio, QString method, Progress progress);
    QString tempPathFor(const QString &name) const;

    Options m_options;
    std::unique_ptr<platform::HttpClient> m_http;
    std::optional<platform::CancelToken> m_current;
    AudioExtractor m_extractAudio;
};

} // namespace corvane::downloads
