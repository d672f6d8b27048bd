#include "accounts/failurereportservice.h"

#include "corvane_config.h"
#include "downloads/downloadservice.h"
#include "downloads/failures.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "platform/zone.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

// Connect, send and receive each get 6 s.
constexpr int kTimeoutMs = 6000;
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(u"https?://\\S+"_s);
    return pattern;
}

} // namespace

FailureReportService::FailureReportService(platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(http)
{
    // The backend is the extraction service's host; its default is the download engine's.
    platform::ServiceHosts::instance().setDefault(QString::fromLatin1(downloads::DownloadService::kApiService),
                                                  downloads::DownloadService::defaultApiBase());
}

FailureReportService::~FailureReportService() = default;

QString FailureReportService::maskedError(const QString &error)
{
    QString text = error;
    return text.replace(addressPattern(), u"<url>"_s);
}

QString FailureReportService::signature(const QString &error)
{
    static const QRegularExpression digits(u"\\b\\d{6,}\\b"_s);
    static const QRegularExpression space(u"\\s+"_s);
    QString text = maskedError(error);
    text.replace(digits, u"<id>"_s);
    text.replace(space, u" "_s);
    return text.trimmed();
}

QString FailureReportService::resolveAppVersion()
{
    // This build carries a version name and no separate build number.
    const QString version = QStringLiteral(CORVANE_VERSION_TEXT);
    return version.isEmpty() ? u"unknown"_s : version + u"+0"_s;
}

QVariantMap FailureReportService::enrichMeta(const QVariantMap &meta)
{
    QVariantMap out = meta;
    if (!m_version)
        m_version = resolveAppVersion();
    out.insert(u"appVersion"_s, *m_version);
    out.insert(u"platformOs"_s, u"other"_s);
    out.insert(u"locale"_s, QLocale::system().name());
    out.insert(u"ts"_s, platform::Clock::instance().now().toUTC().toString(Qt::ISODateWithMs));
    return out;
}

void FailureReportService::report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url)
{
    platform::Zone::spawn(send(error, meta, platform, url));
}

QCoro::Task<> FailureReportService::send(QString error, QVariantMap meta, QString platform, QString url)
{
    // The check and the entry come before any wait, so of two reports started back to back only
    // the first goes; a report that fails to go out still holds its key back.
    const QString key = platform + u':' + signature(error);
    const qint64 now = platform::Clock::instance().nowMs();
    const auto last = m_log.constFind(key);
    if (last != m_log.constEnd() && now - *last < kWindowMs)
        co_return;
    m_log.insert(key, now);

    const QString address = url.isEmpty() ? QString() : downloads::Failures::reportableUrl(url);
    const auto text = [](const QString &value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // Members in the backend's order (QJsonObject would sort them).
    QByteArray body = "{\"platform\":" + text(platform) + ",\"url\":" + (address.isEmpty() ? QByteArray("null") : text(address))
                      + ",\"error\":" + text(maskedError(error)) + ",\"source\":\"app\",\"meta\":"
                      + QJsonDocument(QJsonObject::fromVariantMap(enrichMeta(meta))).toJson(QJsonDocument::Compact) + "}";
    platform::HttpRequest request;
    request.url = platform::ServiceHosts::instance().url(QString::fromLatin1(downloads::DownloadService::kApiService),
                                                         kReportPath.toString());
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body;
    request.connectTimeoutMs = kTimeoutMs;
    request.idleTimeoutMs = kTimeoutMs;
    request.maxRedirects = 0;
    // The answer is never read: only a short one is taken in, a longer one ends as a failure.
    request.maxBodyBytes = kMaxAnswerBytes;
    QPointer<FailureReportService> self(this);
    const platform::HttpResult answer = co_await m_http.fetch(request);
    // Every status counts as delivered; a failure ends quietly.
    if (answer.ok() && self)
        emit reportSent(key);
}

} // namespace corvane::accounts
