#pragma once

#include <QString>
#include <QUrl>

namespace corvane::platform {
struct HttpError;
}

namespace corvane::downloads {

// The failures of the queue's transfers, and the rules that decide which are worth a failure
// report. Each failure is raised by its code, a stable key of the downloads catalog; a task keeps the
// code (with its values, for the two that carry some) in its records, and the words are looked up
// only where a screen shows them (shownText), in the language of that moment.
namespace Failures {

inline const QString kGeneric = QStringLiteral("failure_generic");
inline const QString kTimedOut = QStringLiteral("failure_timed_out");
inline const QString kNotAvailable = QStringLiteral("failure_not_available");
inline const QString kNotFound = QStringLiteral("failure_not_found");
inline const QString kTooManyRequests = QStringLiteral("failure_too_many_requests");
inline const QString kNotResumable = QStringLiteral("failure_not_resumable");
inline const QString kNoFile = QStringLiteral("failure_no_file");
inline const QString kEmpty = QStringLiteral("failure_empty");
inline const QString kWebPageType = QStringLiteral("failure_web_page_type");
inline const QString kWebPageTypeProbe = QStringLiteral("failure_web_page_type_probe");
inline const QString kWebPageBytes = QStringLiteral("failure_web_page_bytes");
inline const QString kNotMedia = QStringLiteral("failure_not_media");
inline const QString kNotVideo = QStringLiteral("failure_not_video");
inline const QString kSaveFailed = QStringLiteral("failure_save_failed");
inline const QString kSaveFailedSegmented = QStringLiteral("failure_save_failed_segmented");
inline const QString kRangeIgnored = QStringLiteral("failure_range_ignored");
inline const QString kEncodedAnswer = QStringLiteral("failure_encoded_answer");
inline const QString kMergeEmpty = QStringLiteral("failure_merge_empty");
inline const QString kRedirectRefused = QStringLiteral("failure_redirect_refused");
inline const QString kWaitingForWifi = QStringLiteral("failure_waiting_for_wifi");
inline const QString kNoSpace = QStringLiteral("failure_no_space");
inline const QString kPermission = QStringLiteral("failure_permission");
inline const QString kNetworkError = QStringLiteral("failure_network_error");
inline const QString kSecureConnection = QStringLiteral("failure_secure_connection");
// A page's stream (HLS or DASH) that could not be had: its playlist past the limits or unreadable,
// no parts in it, a form that cannot become one file, a key that cannot be used, too many parts
// missing, or its video and separate audio not joined.
inline const QString kStreamPlaylistTooLarge = QStringLiteral("failure_stream_playlist_too_large");
inline const QString kStreamPlaylistUnreadable = QStringLiteral("failure_stream_playlist_unreadable");
inline const QString kStreamNoSegments = QStringLiteral("failure_stream_no_segments");
inline const QString kStreamCannotSave = QStringLiteral("failure_stream_cannot_save");
inline const QString kStreamEncrypted = QStringLiteral("failure_stream_encrypted");
inline const QString kStreamPartsFailed = QStringLiteral("failure_stream_parts_failed");
inline const QString kStreamJoinFailed = QStringLiteral("failure_stream_join_failed");

// What ended a transfer: the server's answer ended before its length (shortBody), the connection
// was reset under it (connectionReset), the server answered 5xx (serverError), or no connection
// could be made at all (noNetwork).
QString shortBody();
QString connectionReset();
QString serverError();
QString noNetwork();

// The failure of a transport error (a Network failure of the client): a reset, an answer cut short
// once its head had come, else no network.
QString textForTransport(const platform::HttpError &error);

// The failure of any failed HTTP transfer: a refused status's (an error made of one), a
// transport's as above, else the failure of the client's code.
QString codeFor(const platform::HttpError &error);

// An incomplete file, N of M bytes ("failure_incomplete?got=N&total=M").
QString incomplete(qint64 got, qint64 total);
// A retry after the given failed attempt ("failure_retrying?attempt=N").
QString retrying(int failedAttempt);

// The failure of an HTTP client, by its kind.
enum class HttpFailureKind { TimedOut,
                             BadCertificate,
                             ServerError,
                             BadAnswer,
                             ConnectionError,
                             Other };
QString textFor(HttpFailureKind kind);

// The failure of a refused answer with a status below 500 (401, 403, 404, 429, others).
QString textForStatus(int status);

// A file-system or other error's failure (no space, permission, network, secure connection).
QString friendlyGenericError(const QString &errorText);

// The code of a kept failure: the code itself, or the code of the English an older version kept in its
// place; empty for a text of another component, which carries no code.
QString codeOf(const QString &stored);

// What a screen shows for a kept failure, in the app's language: the code's words with its values
// (numbers only), else the text as it was handed over.
QString shownText(const QString &stored);

// The kept form of another catalog's failure ("quick_download:toast_download_cancelled"), for the
// few texts of the quick downloader and the video site a task may keep; empty for any other.
QString ofCatalog(const QString &catalog, const QString &key);

// False for failures the user can fix or caused (cancel, no internet, time-outs, storage, network),
// by their code; a text of another component by its words.
bool shouldReport(const QString &failure);

// The site a URL belongs to for failure reports ("youtube", "tiktok", ..., else the bare host,
// "browser" without one).
QString platformLabelFor(const QString &url);

// The address a failure report may carry: no query, no fragment, no user info.
QString reportableUrl(const QString &url);

} // namespace Failures

} // namespace corvane::downloads
