#include "quickdl/quickdownloadnames.h"

#include "downloads/failures.h"
#include "downloads/youtubedownloadservice.h"
#include "i18n/downloadstrings.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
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
    if (!path.isEmpty())
        QFile::remove(path);
}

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
    return name == storage::FileNaming::fallbackName(storage::MediaType::Document) ? fallback : name.base;
}

QString QuickDownloadNames::safeFileName(const QString &name, bool audio)
{
    return storage::FileNaming::cleanName(name, audio ? storage::MediaType::Audio : storage::MediaType::Video);
}

QString QuickDownloadNames::friendlyError(const std::exception &error)
{
    if (const auto *unavailable = dynamic_cast<const downloads::YouTubeUnavailableException *>(&error)) {
        switch (unavailable->reason()) {
        case downloads::YouTubeUnavailableReason::privateVideo: return i18n::YoutubeStrings::get(QStringLiteral("err_yt_private"));
        case downloads::YouTubeUnavailableReason::ageRestricted:
            return i18n::YoutubeStrings::get(QStringLiteral("err_yt_age_restricted"));
        case downloads::YouTubeUnavailableReason::unavailable:
            return i18n::YoutubeStrings::get(QStringLiteral("err_yt_unavailable"));
        case downloads::YouTubeUnavailableReason::network: return i18n::YoutubeStrings::get(QStringLiteral("err_yt_network"));
        }
    }
    return friendlyError(QString::fromUtf8(error.what()));
}

QString QuickDownloadNames::friendlyError(const QString &error)
{
    // The downloads catalog's failures, in the order their words are looked for; the last one is
    // what anything else is shown with. A cancel has the quick downloader's own words.
    static const QStringList failures{
        QString(),
        downloads::Failures::kNoSpace,
        downloads::Failures::kPermission,
        downloads::Failures::kNetworkError,
        downloads::Failures::kNoFile,
        downloads::Failures::kNotAvailable,
        downloads::Failures::kNotFound,
        downloads::Failures::kGeneric,
    };
    static const QList<QStringList> words{
        {QStringLiteral("cancel")},
        {QStringLiteral("no space"), QStringLiteral("enospc"), QStringLiteral("storage")},
        {QStringLiteral("permission")},
        {QStringLiteral("socket"), QStringLiteral("network"), QStringLiteral("host lookup")},
        {QStringLiteral("too small"), QStringLiteral("empty"), QStringLiteral("invalid")},
        {QStringLiteral("403"), QStringLiteral("forbidden")},
        {QStringLiteral("404"), QStringLiteral("not found")},
    };
    const auto shown = [](const QString &code) {
        return code.isEmpty() ? i18n::QuickDownloadStrings::get(QStringLiteral("toast_download_cancelled"))
                              : i18n::DownloadStrings::get(code);
    };
    // A text this made already (in the language of now, or in English by an older version) stays.
    for (const QString &code : failures)
        if (error == shown(code) || (!code.isEmpty() && downloads::Failures::codeOf(error) == code))
            return shown(code);
    const QString lower = error.toLower();
    for (qsizetype i = 0; i < words.size(); ++i)
        for (const QString &word : words.at(i))
            if (lower.contains(word))
                return shown(failures.at(i));
    return shown(failures.last());
}

} // namespace corvane::quickdl
