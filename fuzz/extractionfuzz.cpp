// Feeds an answer of the extraction service to the quick downloader's reader of it, as a link's
// description request reads it: the first byte picks the answer's status (200, or one of the error
// statuses the service sends), the rest is its body. The reader either throws the error the user
// is shown or hands back data with a text link, whose fields and media items the description then
// takes. Bounded by the request's cap (DownloadService::kMaxAnswerBytes).
#include "quietlog.h"

#include "downloads/downloadservice.h"
#include "downloads/extractionanswer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cstddef>
#include <cstdint>

using namespace corvane::downloads;

namespace {

const int kStatuses[] = {200, 200, 200, 201, 400, 401, 403, 404, 429, 500, 503};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(DownloadService::kMaxAnswerBytes) + 1)
        return 0;
    corvane::platform::HttpResponse response;
    response.status = kStatuses[data[0] % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    response.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    response.bodyBytes = response.body.size();
    const corvane::platform::HttpResult result(response);
    QJsonObject d;
    try {
        d = extractionData(result);
    } catch (const ExtractionError &) {
        return 0;
    } catch (const LoginRequiredException &) {
        return 0;
    }
    if (!d.value(QStringLiteral("url")).isString())
        __builtin_trap(); // the reader hands back only data with a link
    QVariantMap description;
    for (const char *key : {"title", "thumbnail", "allFormats", "formats", "audioFormats", "selectedQuality",
                            "isImageSlideshow", "audio", "headers"})
        description.insert(QString::fromLatin1(key), d.value(QString::fromLatin1(key)).toVariant());
    const QJsonArray items = d.value(QStringLiteral("mediaItems")).toArray();
    if (!items.isEmpty())
        description.insert(QStringLiteral("mediaItems"), keptMediaItems(items));
    return 0;
}
