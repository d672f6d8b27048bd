#include "platform/displayhost.h"

#include <QStringList>
#include <QUrl>

#include <unicode/uspoof.h>
#include <unicode/utypes.h>

#include <memory>

namespace corvane::platform {

namespace {

struct SpoofCheckerDeleter {
    void operator()(USpoofChecker *checker) const { uspoof_close(checker); }
};
using SpoofChecker = std::unique_ptr<USpoofChecker, SpoofCheckerDeleter>;

// One checker per thread: a configured checker is only read, but ICU asks that one object not be
// used from two threads at once.
USpoofChecker *checker()
{
    thread_local const SpoofChecker instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        SpoofChecker made(uspoof_open(&status));
        if (U_FAILURE(status))
            return SpoofChecker();
        uspoof_setRestrictionLevel(made.get(), USPOOF_HIGHLY_RESTRICTIVE);
        uspoof_setChecks(made.get(), USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &status);
        return U_FAILURE(status) ? SpoofChecker() : std::move(made);
    }();
    return instance.get();
}

bool isAsciiHostText(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// A label with some non-ASCII character whose confusable skeleton is all ASCII would read as an
// ASCII (Latin) name that it is not.
bool looksLikeAsciiLabel(USpoofChecker *sc, const QString &label)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto *text = reinterpret_cast<const UChar *>(label.utf16());
    const int32_t needed = uspoof_getSkeleton(sc, 0, text, int32_t(label.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return true;
    QString skeleton(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(sc, 0, text, int32_t(label.size()), reinterpret_cast<UChar *>(skeleton.data()), needed, &status);
    if (U_FAILURE(status))
        return true;
    return isAsciiHostText(skeleton);
}

} // namespace

bool isSafeUnicodeHost(const QString &unicodeHost)
{
    if (isAsciiHostText(unicodeHost))
        return true;
    USpoofChecker *sc = checker();
    if (!sc)
        return false;
    const QStringList labels = unicodeHost.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (isAsciiHostText(label))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t result = uspoof_check2(sc, reinterpret_cast<const UChar *>(label.utf16()), int32_t(label.size()),
                                             nullptr, &status);
        if (U_FAILURE(status) || (result & USPOOF_ALL_CHECKS) != 0)
            return false;
        if (looksLikeAsciiLabel(sc, label))
            return false;
    }
    return true;
}

QString displayHost(const QString &host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('[')) || host.contains(QLatin1Char(':')))
        return host.toLower();
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty())
        return host.toLower();
    const QString ascii = QString::fromLatin1(ace).toLower();
    // Decoded label by label: QUrl::fromAce keeps the A-label of a top-level domain that Qt's list
    // of IDN domains leaves out, and the rules here decide for every domain alike.
    QStringList labels = ascii.split(QLatin1Char('.'));
    for (QString &label : labels) {
        if (label.startsWith(QLatin1String("xn--"))) {
            const QString decoded = QUrl::fromAce(label.toLatin1(), QUrl::IgnoreIDNWhitelist);
            if (decoded.isEmpty() || decoded == label)
                return ascii;
            label = decoded;
        }
    }
    const QString unicode = labels.join(QLatin1Char('.'));
    return isSafeUnicodeHost(unicode) ? unicode : ascii;
}

} // namespace corvane::platform
