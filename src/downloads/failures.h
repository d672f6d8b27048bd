#pragma once

#include <QString>
#include <QUrl>

namespace corvane::downloads {

// The user-facing failure texts of the queue's transfers, and the rules that decide which failures
// are worth a failure report. Every text a transfer shows comes from here.
namespace Failures {

inline const QString kGeneric = QStringLiteral("Download failed. Please try again.");
inline const QString kTimedOut = QStringLiteral("Connection timed out. Check your internet and try again.");
inline const QString kNotAvailable = QStringLiteral("This file is not available for download.");
inline const QString kNotFound = QStringLiteral("File not found. The link may have expired.");
inline const QString kTooManyRequests = QStringLiteral("Too many requests. Please wait a moment and try again.");
inline const QString kNotResumable = QStringLiteral("Download could not be resumed. Please try again.");
inline const QString kNoFile = QStringLiteral("File could not be downloaded. Please try again.");
inline const QString kEmpty = QStringLiteral("Download failed — file is empty. The link may have expired.");
inline const QString kWebPageType = QStringLiteral(
    "Server returned a web page instead of a media file. The download link may have expired or the URL needs to "
    "be resolved through a downloader.");
inline const QString kWebPageTypeProbe = QStringLiteral(
    "Server returned a web page instead of a media file. The download link may have expired or needs to be "
    "resolved through a downloader.");
inline const QString kWebPageBytes = QStringLiteral(
    "Downloaded a webpage instead of a media file. The link may need to be resolved through a downloader before "
    "saving.");
inline const QString kNotMedia = QStringLiteral("The link did not lead to a media file.");
inline const QString kNotVideo = QStringLiteral(
    "Downloaded file is not a valid video. The link may have expired or returned a different file type than "
    "expected.");
inline const QString kSaveFailed = QStringLiteral("Could not save the file to your device. Check available storage.");
inline const QString kSaveFailedSegmented = QStringLiteral("Could not save to device. Check available storage.");
inline const QString kRangeIgnored =
    QStringLiteral("Download failed — the server did not honour the range request. Please try again.");
inline const QString kEncodedAnswer = QStringLiteral(
    "Download failed — the server sent the file compressed, so it cannot be saved as it is. Please try again later.");
inline const QString kMergeEmpty = QStringLiteral("Segment merge failed — file is empty.");
inline const QString kRedirectRefused =
    QStringLiteral("Download stopped — the link redirected to a site this download may not reach.");
inline const QString kWaitingForWifi = QStringLiteral("Waiting for WiFi…");

// What ended a transfer, each in the user's language: the server's answer ended before its length
// (shortBody), the connection was reset under it (connectionReset), the server answered 5xx
// (serverError), or no connection could be made at all (noNetwork).
QString shortBody();
QString connectionReset();
QString serverError();
QString noNetwork();

// The text of a transport failure: a reset, an answer cut short once its head had come, else no
// network.
QString textForTransport(const QString &errorText, bool answerStarted);

// "Download is incomplete (got N of M bytes). Please try again."
QString incomplete(qint64 got, qint64 total);
// "Retrying… (attempt N of 3)"
QString retrying(int failedAttempt);

// The text of an HTTP client failure, by its kind.
enum class HttpFailureKind { TimedOut,
                             BadCertificate,
                             ServerError,
                             BadAnswer,
                             ConnectionError,
                             Other };
QString textFor(HttpFailureKind kind);

// The text of a refused answer with a status below 500 (401, 403, 404, 429, others).
QString textForStatus(int status);

// A file-system or other failure in plain words (no space, permission, network, secure connection).
QString friendlyGenericError(const QString &errorText);

// False for failures the user can fix or caused (cancel, no internet, time-outs, storage, network).
bool shouldReport(const QString &errorMessage);

// The site a URL belongs to for failure reports ("youtube", "tiktok", ..., else the bare host,
// "browser" without one).
QString platformLabelFor(const QString &url);

// The address a failure report may carry: no query, no fragment, no user info.
QString reportableUrl(const QString &url);

} // namespace Failures

} // namespace corvane::downloads
