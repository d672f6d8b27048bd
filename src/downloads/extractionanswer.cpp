/*
 * Turns the extraction service's HTTP answer into a checked JSON object, or throws an exception
 * carrying the text for the user. The checks run from the outside in: transport, server status,
 * JSON shape, sign-in demand, success, then the fields themselves. Their order decides which
 * message wins when several would fit. Media items go through a separate, lenient pass that throws
 * nothing for an odd item and drops only repeated addresses.
 */
#include "downloads/extractionanswer.h"

#include "downloads/logging.h"

#include <QJsonDocument>
#include <QSet>
#include <QVariantMap>


using namespace Qt::StringLiterals;

namespace corvane::downloads {

// toString() reads the platform and message, so both members must stay declared before m_utf8. The
// text is stored because what() returns a pointer into it.
LoginRequiredException::LoginRequiredException(const QString &platform, const std::optional<QString> &message)
    : m_platform(platform)
    , m_message(message)
    , m_utf8(toString().toStdString())
{
}

QString LoginRequiredException::toString() const
{
    return u"LoginRequiredException("_s + m_platform + u"): "_s + m_message.value_or(u"login required"_s);
}

QJsonObject extractionData(const platform::HttpResult &result)
{
    if (!result) {
        switch (result.error().code) {
        case platform::HttpError::Code::ConnectTimeout:
        case platform::HttpError::Code::IdleTimeout:
            throw ExtractionError(u"Connection timeout. Check internet and retry."_s);
        case platform::HttpError::Code::Cancelled:
            throw ExtractionError(u"Request was cancelled."_s);
        default:
            throw ExtractionError(u"Network error: "_s + result.error().message);
        }
    }
    // Comes before parsing, so a 502 with an HTML body is reported as a server error and not as an
    // invalid answer.
    if (result->status >= 500)
        throw ExtractionError(u"Server error ("_s + QString::number(result->status) + u"). Try later."_s);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(result->body, &parseError);
    if (!document.isObject())
        throw ExtractionError(u"Invalid answer from the extraction service"_s);
    const QJsonObject answer = document.object();
    const auto asText = [](const QJsonValue &value) -> std::optional<QString> {
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (value.isString())
            return value.toString();
        // QJsonDocument takes only an array or object at the top, so the value is wrapped and the
        // brackets are cut off again: 42 becomes [42], then the text 42.
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    const std::optional<QString> details = asText(answer.value(u"details"_s));
    // Tested before the status and success checks, since an answer that asks for sign-in may also
    // fail those and would then end as a general error. The code must match exactly; details may
    // hold the word anywhere, in any case.
    if (answer.value(u"code"_s).toString() == u"LOGIN_REQUIRED"_s
        || details.value_or(QString()).toUpper().contains(u"LOGIN_REQUIRED"_s)) {
        std::optional<QString> message = details;
        if (!message)
            message = asText(answer.value(u"error"_s));
        throw LoginRequiredException(asText(answer.value(u"platform"_s)).value_or(u"unknown"_s), message);
    }
    const QJsonValue data = answer.value(u"data"_s);
    // toBool() gives false for anything but a JSON true, so a success sent as text or as 1 counts
    // as failure.
    if (result->status != 200 || !answer.value(u"success"_s).toBool() || data.isUndefined() || data.isNull()) {
        const QJsonValue message = answer.value(u"message"_s);
        throw ExtractionError(message.isString() ? message.toString() : u"Video URL not found"_s);
    }
    // Data that is no object becomes an empty one here, passes the loop and ends at the missing
    // link.
    const QJsonObject d = data.toObject();
    for (const char *key : {"url", "title", "filename"}) {
        const QJsonValue value = d.value(QString::fromLatin1(key));
        // Absent and null fields pass; a title sent as the number 5 throws.
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            throw ExtractionError(QStringLiteral("The extraction service sent a %1 that is no text").arg(QString::fromLatin1(key)));
    }
    if (!d.value(u"url"_s).isString())
        throw ExtractionError(u"The extraction service sent no link"_s);
    return d;
}

QVariantList keptMediaItems(const QJsonArray &items)
{
    QVariantList kept;
    QSet<QString> seen;
    for (const QJsonValue &item : items) {
        QVariantMap entry;
        if (item.isObject()) {
            entry = item.toObject().toVariantMap();
        } else {
            const QString text = item.isString() ? item.toString() : item.toVariant().toString();
            entry = {{u"url"_s, text}, {u"thumbnail"_s, text}, {u"type"_s, u"image"_s}, {u"quality"_s, u"Original Quality"_s}};
        }
        const QString itemUrl = entry.value(u"url"_s).toString();
        // Items without an address can't be compared, so they are all kept. Among equal addresses
        // the first wins, and the service's order stays.
        if (!itemUrl.isEmpty()) {
            if (seen.contains(itemUrl))
                continue;
            seen.insert(itemUrl);
        }
        kept << entry;
    }
    qCInfo(lcDownloads) << "[QD] media items kept:" << kept.size();
    return kept;
}

} // namespace corvane::downloads
