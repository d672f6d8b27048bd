/*
 * Makes file names for quick downloads and reduces failures of several kinds to one catalog code.
 * An exception is first sorted by its type and only then by its text, which goes through the
 * string overload of failureCode(). The friendlyError() pair turns the resulting code into words
 * at the moment of the call, so callers can keep the code and still follow a change of language.
 * Nothing is held between calls except constant lookup tables.
 */
#include "quickdl/quickdownloadnames.h"

#include "downloads/failures.h"
#include "downloads/youtubedownloadservice.h"
#include "i18n/downloadstrings.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "storage/filenaming.h"

#include <QFile>
#include <QStringList>

namespace corvane::quickdl {

QString QuickDownloadNames::generateFileName(bool audio)
{
    return QStringLiteral("download_") + QString::number(platform::Clock::instance().now().toMSecsSinceEpoch())
           + (audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4"));
}

void QuickDownloadNames::tryCleanup(const QString &path)
{
    // An empty path means no temporary file was made. The result of the removal is dropped, since
    // cleaning up must not turn into a failure of its own.
    if (!path.isEmpty())
        QFile::remove(path);
}

// Checks only the names in usedNames, not the disk, so one set has to be passed along for all
// files that must differ. If "a.mp4" is asked for three times, the results are "a.mp4", "a
// (1).mp4" and "a (2).mp4". The loop ends because the set is finite and the number keeps rising.
QString QuickDownloadNames::resolveUniqueFileName(const QString &name, QSet<QString> &usedNames)
{
    if (!usedNames.contains(name)) {
        usedNames.insert(name);
        return name;
    }
    const storage::FileNaming::SplitName parts = storage::FileNaming::split(name);
    for (int n = 1;; ++n) {
        const QString candidate = storage::FileNaming::numberedName(parts, n);
        if (!usedNames.contains(candidate)) {
            usedNames.insert(candidate);
            return candidate;
        }
    }
}

QString QuickDownloadNames::titleBase(const QString &title, const QString &fallback)
{
    // Room for the four bytes of the extension the callers add.
    const storage::FileNaming::SplitName name = storage::FileNaming::named(title, QString(), storage::MediaType::Document, 4);
    // The cleaner answers with its document fallback name when nothing usable is left, so that
    // name is the sign to use the caller's fallback. A title that really cleans to the same name
    // is treated alike.
    return name == storage::FileNaming::fallbackName(storage::MediaType::Document) ? fallback : name.base;
}

QString QuickDownloadNames::safeFileName(const QString &name, bool audio)
{
    return storage::FileNaming::cleanName(name, audio ? storage::MediaType::Audio : storage::MediaType::Video);
}

// Goes from the most exact knowledge to the least: the video service's own reason, then the HTTP
// client's error, then the words of what().
QString QuickDownloadNames::failureCode(const std::exception &error)
{
    if (const auto *unavailable = dynamic_cast<const downloads::YouTubeUnavailableException *>(&error)) {
        const auto youtube = [](const char *key) { return downloads::Failures::ofCatalog(QStringLiteral("youtube"), QString::fromLatin1(key)); };
        // Each listed reason returns; a value outside the list would fall through to the checks
        // below.
        switch (unavailable->reason()) {
        case downloads::YouTubeUnavailableReason::privateVideo: return youtube("err_yt_private");
        case downloads::YouTubeUnavailableReason::ageRestricted: return youtube("err_yt_age_restricted");
        case downloads::YouTubeUnavailableReason::unavailable: return youtube("err_yt_unavailable");
        case downloads::YouTubeUnavailableReason::network: return youtube("err_yt_network");
        }
    }
    // The client's failure goes by its code: its words are detail for the log.
    if (const std::optional<platform::HttpError> http = downloads::YoutubeDownloadService::httpErrorOf(error)) {
        // A cancel is taken out before codeFor() so that it gets the same code as a cancel
        // recognised by its text.
        if (http->code == platform::HttpError::Code::Cancelled)
            return downloads::Failures::ofCatalog(QStringLiteral("quick_download"), QStringLiteral("toast_download_cancelled"));
        return downloads::Failures::codeFor(*http);
    }
    return failureCode(QString::fromUtf8(error.what()));
}

QString QuickDownloadNames::failureCode(const QString &error)
{
    // The failures, in the order their words are looked for; the last one is what anything else is
    // kept as. A cancel has the quick downloader's own words.
    static const QStringList failures{
        downloads::Failures::ofCatalog(QStringLiteral("quick_download"), QStringLiteral("toast_download_cancelled")),
        downloads::Failures::kNoSpace,
        downloads::Failures::kPermission,
        downloads::Failures::kNetworkError,
        downloads::Failures::kNoFile,
        downloads::Failures::kNotAvailable,
        downloads::Failures::kNotFound,
        downloads::Failures::kGeneric,
    };
    // Entry i here belongs to entry i of failures, so a new group needs a code at the same place
    // in both lists. failures has one more entry, the generic one, which has no words.
    static const QList<QStringList> words{
        {QStringLiteral("cancel")},
        {QStringLiteral("no space"), QStringLiteral("enospc"), QStringLiteral("storage")},
        {QStringLiteral("permission")},
        {QStringLiteral("socket"), QStringLiteral("network"), QStringLiteral("host lookup")},
        {QStringLiteral("too small"), QStringLiteral("empty"), QStringLiteral("invalid")},
        {QStringLiteral("403"), QStringLiteral("forbidden")},
        {QStringLiteral("404"), QStringLiteral("not found")},
    };
    // A failure kept already (the download service hands over its failure's code), or its text in
    // the language of now (or in English by an older version).
    if (downloads::Failures::ofCatalog(error.section(u':', 0, 0), error.section(u':', 1)) == error)
        return error;
    if (downloads::Failures::codeOf(error) == error)
        return error;
    // Exact matches come before the word search, so a message already shown to the user finds its
    // code again even if it contains words of another group.
    for (const QString &code : failures)
        if (error == code || error == downloads::Failures::shownText(code) || downloads::Failures::codeOf(error) == code)
            return code;
    for (const char *key : {"err_yt_private", "err_yt_age_restricted", "err_yt_unavailable", "err_yt_network"})
        if (error == i18n::YoutubeStrings::get(QString::fromLatin1(key)))
            return downloads::Failures::ofCatalog(QStringLiteral("youtube"), QString::fromLatin1(key));
    const QString lower = error.toLower();
    // The first group that matches wins. "HTTP 403 Forbidden" matches none of groups 0 to 4 and
    // gives kNotAvailable from group 5, while "Network error 404" stops at group 3 with
    // kNetworkError and never reaches the 404 group.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (const QString &word : words.at(i))
            if (lower.contains(word))
                return failures.at(i);
    return failures.last();
}

QString QuickDownloadNames::friendlyError(const std::exception &error) { return downloads::Failures::shownText(failureCode(error)); }

QString QuickDownloadNames::friendlyError(const QString &error) { return downloads::Failures::shownText(failureCode(error)); }

} // namespace corvane::quickdl
