/*
 * Turns whatever ended a transfer into a short string a task can keep, and turns that string back
 * into a code, screen words or a reporting decision. The producers, such as codeFor,
 * friendlyGenericError and incomplete, return a code, with numbers appended as a query where it
 * carries them. On the way back codeOf, shownText and shouldReport go through read(), which also
 * accepts wordings kept by older versions, so the three agree on what a string means. The lookup
 * tables are built once and then only read. Two helpers at the end label and trim addresses for
 * reports.
 */
#include "downloads/failures.h"

#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/httpfailuretext.h"
#include "platform/httpclient.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <optional>

namespace corvane::downloads::Failures {

namespace {

const QString kShortBody = QStringLiteral("failure_short_body");
const QString kConnectionReset = QStringLiteral("failure_connection_reset");
const QString kServerError = QStringLiteral("failure_server_error");
const QString kNoNetwork = QStringLiteral("failure_no_network");
const QString kIncomplete = QStringLiteral("failure_incomplete");
const QString kRetrying = QStringLiteral("failure_retrying");

// Every code, with the values it carries.
const QHash<QString, QStringList> &codes()
{
    // A code without an entry here is not recognised by read(), and a screen would then show the
    // raw key. The value names must be the ones the writer passes to withValues; read() looks them
    // up by name, so their order in the stored text does not matter.
    static const QHash<QString, QStringList> all{
        {kGeneric, {}},
        {kTimedOut, {}},
        {kNotAvailable, {}},
        {kNotFound, {}},
        {kTooManyRequests, {}},
        {kNotResumable, {}},
        {kNoFile, {}},
        {kEmpty, {}},
        {kWebPageType, {}},
        {kWebPageTypeProbe, {}},
        {kWebPageBytes, {}},
        {kNotMedia, {}},
        {kNotVideo, {}},
        {kSaveFailed, {}},
        {kSaveFailedSegmented, {}},
        {kRangeIgnored, {}},
        {kEncodedAnswer, {}},
        {kMergeEmpty, {}},
        {kRedirectRefused, {}},
        {kWaitingForWifi, {}},
        {kNoSpace, {}},
        {kPermission, {}},
        {kNetworkError, {}},
        {kSecureConnection, {}},
        {kStreamPlaylistTooLarge, {}},
        {kStreamPlaylistUnreadable, {}},
        {kStreamNoSegments, {}},
        {kStreamCannotSave, {}},
        {kStreamEncrypted, {}},
        {kStreamPartsFailed, {}},
        {kStreamJoinFailed, {}},
        {kShortBody, {}},
        {kConnectionReset, {}},
        {kServerError, {}},
        {kNoNetwork, {}},
        {kIncomplete, {QStringLiteral("got"), QStringLiteral("total")}},
        {kRetrying, {QStringLiteral("attempt")}},
    };
    return all;
}

// The English older versions kept in a task's records in place of the code.
const QHash<QString, QString> &olderEnglish()
{
    // Looked up by the whole stored text, so every character counts, including the long dashes and
    // the ellipsis. Rewording an entry would leave the records that hold the old sentence
    // unrecognised.
    static const QHash<QString, QString> all{
        {QStringLiteral("Download failed. Please try again."), kGeneric},
        {QStringLiteral("Connection timed out. Check your internet and try again."), kTimedOut},
        {QStringLiteral("This file is not available for download."), kNotAvailable},
        {QStringLiteral("File not found. The link may have expired."), kNotFound},
        {QStringLiteral("Too many requests. Please wait a moment and try again."), kTooManyRequests},
        {QStringLiteral("Download could not be resumed. Please try again."), kNotResumable},
        {QStringLiteral("File could not be downloaded. Please try again."), kNoFile},
        {QStringLiteral("Download failed — file is empty. The link may have expired."), kEmpty},
        {QStringLiteral("Server returned a web page instead of a media file. The download link may have expired or "
                        "the URL needs to be resolved through a downloader."),
         kWebPageType},
        {QStringLiteral("Server returned a web page instead of a media file. The download link may have expired or "
                        "needs to be resolved through a downloader."),
         kWebPageTypeProbe},
        {QStringLiteral("Downloaded a webpage instead of a media file. The link may need to be resolved through a "
                        "downloader before saving."),
         kWebPageBytes},
        {QStringLiteral("The link did not lead to a media file."), kNotMedia},
        {QStringLiteral("Downloaded file is not a valid video. The link may have expired or returned a different "
                        "file type than expected."),
         kNotVideo},
        {QStringLiteral("Could not save the file to your device. Check available storage."), kSaveFailed},
        {QStringLiteral("Could not save to device. Check available storage."), kSaveFailedSegmented},
        {QStringLiteral("Download failed — the server did not honour the range request. Please try again."),
         kRangeIgnored},
        {QStringLiteral("Download failed — the server sent the file compressed, so it cannot be saved as it is. "
                        "Please try again later."),
         kEncodedAnswer},
        {QStringLiteral("Segment merge failed — file is empty."), kMergeEmpty},
        {QStringLiteral("Download stopped — the link redirected to a site this download may not reach."),
         kRedirectRefused},
        {QStringLiteral("Waiting for WiFi…"), kWaitingForWifi},
        {QStringLiteral("Not enough storage space. Free up space and try again."), kNoSpace},
        {QStringLiteral("Storage permission required. Please allow access in Settings."), kPermission},
        {QStringLiteral("Network error. Check your internet connection."), kNetworkError},
        {QStringLiteral("Secure connection failed. Try again or check your network."), kSecureConnection},
    };
    return all;
}

// The failures the user can fix or caused: not worth a report.
const QSet<QString> &unreported()
{
    // The cancelled text stands here in its catalog:key form because read() puts the whole stored
    // string into code for texts of other catalogs.
    static const QSet<QString> all{kTimedOut, kNoNetwork, kNoSpace,
                                   kPermission, kNetworkError, kSecureConnection,
                                   QStringLiteral("quick_download:toast_download_cancelled")};
    return all;
}

// What read() made of a stored string. With an empty catalog, code is a key of the downloads texts
// and values fill its words; otherwise catalog and key locate the words, and values stays empty.
struct Kept {
    QString code;
    i18n::Params values;
    // A text of another catalog (catalog:key), shown from there.
    QString catalog = {};
    QString key = {};
};

// The texts of other catalogs a task may keep by their key: the quick downloader's and the video
// site's own failures.
const QSet<QString> &otherTexts()
{
    // ofCatalog and read() both consult this list, so whatever the first hands out the second can
    // read back. If an entry were removed, records that hold it would show the bare catalog:key
    // string.
    static const QSet<QString> all{
        QStringLiteral("quick_download:toast_download_cancelled"),
        QStringLiteral("quick_download:slideshow_no_audio"),
        QStringLiteral("youtube:err_yt_private"),
        QStringLiteral("youtube:err_yt_age_restricted"),
        QStringLiteral("youtube:err_yt_unavailable"),
        QStringLiteral("youtube:err_yt_network"),
        QStringLiteral("downloads:failed_status"),
    };
    return all;
}

// A kept failure read back: its code and values, from the code or from the words an older version kept.
std::optional<Kept> read(const QString &stored)
{
    if (otherTexts().contains(stored)) {
        // An exact match with the list guarantees a colon, so the result needs no check for -1.
        // "youtube:err_yt_private" gives catalog "youtube" and key "err_yt_private".
        const qsizetype colon = stored.indexOf(u':');
        return Kept{stored, {}, stored.left(colon), stored.mid(colon + 1)};
    }
    const qsizetype mark = stored.indexOf(u'?');
    const QString code = mark < 0 ? stored : stored.left(mark);
    const auto known = codes().constFind(code);
    // A known code settles the answer inside this branch: malformed values give nullopt, and the
    // older wordings are not tried.
    if (known != codes().cend()) {
        const QUrlQuery query(mark < 0 ? QString() : stored.mid(mark + 1));
        Kept kept{code, {}};
        for (const QString &name : *known) {
            // A missing value comes back as an empty string, which fails the number test below, so
            // "failure_incomplete?got=5" is refused for want of a total.
            const QString value = query.queryItemValue(name);
            bool number = false;
            value.toLongLong(&number);
            // toLongLong also accepts a leading plus sign or space, which QString::number does not
            // write, so both are refused separately. A minus sign passes.
            if (!number || value.startsWith(u'+') || value.startsWith(u' '))
                return std::nullopt;
            kept.values.append({name, value});
        }
        // Catches surplus items, which the loop does not see: "failure_generic?x=1" has one item
        // where none belongs, and a repeated got makes three where two are expected.
        if (query.queryItems().size() != known->size())
            return std::nullopt;
        return kept;
    }
    if (const auto older = olderEnglish().constFind(stored); older != olderEnglish().cend())
        return Kept{*older, {}};
    // Eighteen digits fit a qint64 and nine fit an int, so the captures need no further range
    // check. "Download is incomplete (got 500 of 2000 bytes). Please try again." becomes
    // kIncomplete with got 500 and total 2000.
    static const QRegularExpression incompleteWords(
        QStringLiteral(R"re(^Download is incomplete \(got (\d{1,18}) of (\d{1,18}) bytes\)\. Please try again\.$)re"));
    static const QRegularExpression retryingWords(QStringLiteral(R"re(^Retrying… \(attempt (\d{1,9}) of 3\)$)re"));
    if (const auto m = incompleteWords.match(stored); m.hasMatch())
        return Kept{kIncomplete, {{QStringLiteral("got"), m.captured(1)}, {QStringLiteral("total"), m.captured(2)}}};
    if (const auto m = retryingWords.match(stored); m.hasMatch())
        return Kept{kRetrying, {{QStringLiteral("attempt"), m.captured(1)}}};
    // The four that older versions kept in the language of their day.
    const i18n::LocaleTable &table = i18n::DownloadStrings::table();
    // The language of the stored words is not recorded, so each key's wording is compared in every
    // locale of the table. Only texts that the lookups and patterns above did not recognise pay
    // for this scan. Should two keys share a wording, the earlier one in this list wins.
    for (const QString &key : {kShortBody, kConnectionReset, kServerError, kNoNetwork}) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it->value(key) == stored)
                return Kept{key, {}};
        }
    }
    return std::nullopt;
}

// Writes the form that read() parses: kIncomplete with got 500 and total 2000 gives
// "failure_incomplete?got=500&total=2000".
QString withValues(const QString &code, const i18n::Params &values)
{
    QUrlQuery query;
    for (const auto &[name, value] : values)
        query.addQueryItem(name, value);
    return code + u'?' + query.toString(QUrl::FullyEncoded);
}

} // namespace

QString shortBody() { return kShortBody; }
QString connectionReset() { return kConnectionReset; }
QString serverError() { return kServerError; }
QString noNetwork() { return kNoNetwork; }

QString textForTransport(const platform::HttpError &error)
{
    // Tested before the status, so a connection reset after a 200 head had arrived is still a
    // reset and not a short body.
    if (error.transport == platform::HttpError::Transport::Reset)
        return connectionReset();
    return error.status > 0 ? shortBody() : noNetwork();
}

QString codeFor(const platform::HttpError &error)
{
    if (error.code != platform::HttpError::Code::Network)
        return i18n::httpFailureKey(error);
    // Has to come before the transport rule, which takes any positive status for an answer cut
    // short: a 404 would otherwise be kept as kShortBody instead of kNotFound.
    if (error.status >= 400)
        return textForStatus(error.status);
    return textForTransport(error);
}

QString incomplete(qint64 got, qint64 total)
{
    return withValues(kIncomplete, {{QStringLiteral("got"), QString::number(got)},
                                    {QStringLiteral("total"), QString::number(total)}});
}

QString retrying(int failedAttempt)
{
    return withValues(kRetrying, {{QStringLiteral("attempt"), QString::number(failedAttempt)}});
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
    // These kinds have no code of their own here. They are listed instead of covered by a default,
    // so a compiler that warns about unhandled enumerators can point out a newly added kind.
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
        // codeFor passes 5xx statuses here as well, so 503 gives the server error, while an
        // unlisted 410 gives kGeneric.
        return status >= 500 ? serverError() : kGeneric;
    }
}

QString friendlyGenericError(const QString &errorText)
{
    // The search words below are lower case, so the text must be lowered before it is compared.
    const QString e = errorText.toLower();
    const auto any = [&e](std::initializer_list<const char *> words) {
        for (const char *w : words) {
            if (e.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    // The first group with a match decides, so the order of these tests matters: "Socket error:
    // permission denied" is kPermission, and an SSL message that mentions the host is
    // kNetworkError.
    if (any({"no space", "enospc"}))
        return kNoSpace;
    if (any({"permission"}))
        return kPermission;
    if (any({"socket", "network", "host"}))
        return kNetworkError;
    if (any({"certificate", "ssl", "tls"}))
        return kSecureConnection;
    return kGeneric;
}

QString codeOf(const QString &stored)
{
    const auto kept = read(stored);
    // For a text of another catalog this is the full catalog:key string, not the key alone.
    return kept ? kept->code : QString();
}

QString shownText(const QString &stored)
{
    const auto kept = read(stored);
    if (!kept)
        return stored;
    // Must be checked before the downloads lookup, because code is then not a key of the downloads
    // texts.
    if (!kept->catalog.isEmpty())
        return i18n::catalogText(kept->catalog, kept->key);
    return i18n::DownloadStrings::get(kept->code, kept->values);
}

QString ofCatalog(const QString &catalog, const QString &key)
{
    const QString stored = catalog + u':' + key;
    return otherTexts().contains(stored) ? stored : QString();
}

bool shouldReport(const QString &failure)
{
    if (failure.isEmpty())
        return false;
    // A recognised failure is judged by its code alone. The word list below is not consulted for
    // it, so the decision does not depend on the language in which the words were kept.
    if (const auto kept = read(failure))
        return !unreported().contains(kept->code);
    // Another component's own text (a resolver's, a video site's) carries no code.
    const QString e = failure.toLower();
    // Fragments are matched anywhere in the lowered text, so they must be lower case themselves;
    // "cancel" also covers "Cancelled by user".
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
    // Matters for the fallback at the end, which returns the host itself: the same site gets one
    // label with or without the prefix.
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (host.isEmpty())
        return QStringLiteral("browser");
    // Looks for a fragment anywhere in the host, so subdomains and media hosts such as those with
    // "fbcdn" or "twimg" get the label of their site.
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
    // An empty string is not a valid QUrl either, so it also gives an empty result.
    if (!parsed.isValid())
        return QString();
    // Scheme, host, port and path stay in the result.
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace corvane::downloads::Failures
