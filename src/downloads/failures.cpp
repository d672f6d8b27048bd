#include "downloads/failures.h"

#include "i18n/downloadpagestrings.h"

namespace corvane::downloads::Failures {

QString shortBody() { return i18n::DownloadStrings::get(QStringLiteral("failure_short_body")); }
QString connectionReset() { return i18n::DownloadStrings::get(QStringLiteral("failure_connection_reset")); }
QString serverError() { return i18n::DownloadStrings::get(QStringLiteral("failure_server_error")); }
QString noNetwork() { return i18n::DownloadStrings::get(QStringLiteral("failure_no_network")); }

QString textForTransport(const QString &errorText, bool answerStarted)
{
    if (errorText.contains(QLatin1String("reset"), Qt::CaseInsensitive))
        return connectionReset();
    return answerStarted ? shortBody() : noNetwork();
}

QString incomplete(qint64 got, qint64 total)
{
    return QStringLiteral("Download is incomplete (got %1 of %2 bytes). Please try again.").arg(got).arg(total);
}

QString retrying(int failedAttempt)
{
    return QStringLiteral("Retrying… (attempt %1 of 3)").arg(failedAttempt);
}

QString textFor(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::TimedOut:
        return kTimedOut;
    case HttpFailureKind::ServerError:
        return serverError();
    case HttpFailureKind::ConnectionError:
        return noNetwork();
    case HttpFailureKind::BadCertificate:
    case HttpFailureKind::BadAnswer:
    case HttpFailureKind::Other:
        break;
    }
    return kGeneric;
}

QString textForStatus(int status)
{
    switch (status) {
    case 401:
    case 403:
        return kNotAvailable;
    case 404:
        return kNotFound;
    case 429:
        return kTooManyRequests;
    default:
        return status >= 500 ? serverError() : kGeneric;
    }
}

QString friendlyGenericError(const QString &errorText)
{
    const QString e = errorText.toLower();
    const auto any = [&e](std::initializer_list<const char *> words) {
        for (const char *w : words) {
            if (e.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    if (any({"no space", "enospc"}))
        return QStringLiteral("Not enough storage space. Free up space and try again.");
    if (any({"permission"}))
        return QStringLiteral("Storage permission required. Please allow access in Settings.");
    if (any({"socket", "network", "host"}))
        return QStringLiteral("Network error. Check your internet connection.");
    if (any({"certificate", "ssl", "tls"}))
        return QStringLiteral("Secure connection failed. Try again or check your network.");
    return kGeneric;
}

bool shouldReport(const QString &errorMessage)
{
    const QString e = errorMessage.toLower();
    if (e.isEmpty() || errorMessage == noNetwork())
        return false;
    for (const char *w : {"cancel", "no internet", "timed out", "not enough storage", "permission", "network error",
                          "check your internet", "check your network", "secure connection failed"}) {
        if (e.contains(QLatin1String(w)))
            return false;
    }
    return true;
}

QString platformLabelFor(const QString &url)
{
    const QUrl parsed(url);
    QString host = parsed.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (host.isEmpty())
        return QStringLiteral("browser");
    const auto has = [&host](std::initializer_list<const char *> parts) {
        for (const char *p : parts) {
            if (host.contains(QLatin1String(p)))
                return true;
        }
        return false;
    };
    if (has({"youtu"}))
        return QStringLiteral("youtube");
    if (has({"tiktok"}))
        return QStringLiteral("tiktok");
    if (has({"instagram", "cdninstagram"}))
        return QStringLiteral("instagram");
    if (has({"facebook", "fb.watch", "fbcdn"}))
        return QStringLiteral("facebook");
    if (has({"twitter", "x.com", "twimg"}))
        return QStringLiteral("twitter");
    if (has({"pinterest", "pinimg"}))
        return QStringLiteral("pinterest");
    if (has({"threads"}))
        return QStringLiteral("threads");
    if (has({"reddit"}))
        return QStringLiteral("reddit");
    return host;
}

QString reportableUrl(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid())
        return QString();
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace corvane::downloads::Failures
