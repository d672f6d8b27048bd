/*
 * Filters and ranks the format maps of one analysed link, for either audio or video.
 * selectableFormats picks one source list, drops entries that fail its address, kind or sound
 * tests, and writes the results of qualityNumber and qualityLabel into its own copy of each map.
 * The label also serves to spot repeats, and the number sorts the list, with bitrate settling
 * ties. Fields arrive loosely typed, so the number helpers accept stored numbers as well as
 * numeric texts and pass over values that are not positive.
 */
#include "downloadformatutils.h"

#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::desktop {

namespace {

// Lower case and without a dot, the form isAudioEntry brings an extension to before it compares.
const QStringList &audioExtensions()
{
    static const QStringList list{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
                                  QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"),
                                  QStringLiteral("wav")};
    return list;
}

// Tells a stored number from a numeric text, which the callers parse by their own rules.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A positive number as a rounded integer (halves away from zero), else 0.
int positiveRounded(double value)
{
    // NaN <= 0 is false, so the finite check is what keeps NaN out of the int conversion.
    if (!std::isfinite(value) || value <= 0)
        return 0;
    // The cap keeps the conversion inside int, whose largest value is 2147483647. 128.5 gives 129,
    // and 0.4 gives 0.
    return int(std::min(std::round(value), 2.0e9));
}

// Strict about the type: a text "true", a number 1 or a missing value is neither true nor false to
// this pair.
bool isTrue(const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); }
bool isFalse(const QVariant &value) { return value.typeId() == QMetaType::Bool && !value.toBool(); }

// One sign of audio is enough; the tests run from the stated stream type down to the isAudioOnly
// flag.
bool isAudioEntry(const QVariantMap &format, const QString &address)
{
    if (format.value(QStringLiteral("streamType")).toString().toLower() == u"audioonly")
        return true;
    // mimeType is read only when type is missing or null.
    QVariant mime = format.value(QStringLiteral("type"));
    if (mime.isNull() || !mime.isValid())
        mime = format.value(QStringLiteral("mimeType"));
    if (mime.toString().toLower().startsWith(u"audio/"))
        return true;
    QString extension = format.value(QStringLiteral("extension")).toString().toLower();
    // Removes the first dot, so ".mp3" becomes "mp3".
    if (const qsizetype dot = extension.indexOf(u'.'); dot >= 0)
        extension.remove(dot, 1);
    if (audioExtensions().contains(extension))
        return true;
    // Only the path is compared, so a query after the name does no harm: "a.mp3?x=1" still ends in
    // ".mp3".
    const QString path = QUrl(address).path().toLower();
    for (const QString &ext : audioExtensions())
        if (path.endsWith(u'.' + ext))
            return true;
    return isTrue(format.value(QStringLiteral("isAudioOnly")));
}

} // namespace

int DownloadFormatUtils::qualityNumber(const QVariantMap &format)
{
    for (const char *key : {"qualityNum", "height", "bitrate", "abr", "tbr"}) {
        const QVariant value = format.value(QLatin1String(key));
        // A positive number decides, even one that rounds to 0.
        if (isNumber(value)) {
            if (value.toDouble() > 0)
                return positiveRounded(value.toDouble());
            continue;
        }
        bool ok = false;
        // Takes whole numbers only: "720" gives 720, while "720p" or a missing value fails to
        // parse and the next key is tried.
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        if (ok && n > 0)
            return int(std::min<qlonglong>(n, 2000000000));
    }
    // Joined with spaces below, so digits that end one text and start the next do not run
    // together.
    QStringList texts;
    for (const char *key : {"quality", "resolution", "formatNote", "format"}) {
        const QVariant value = format.value(QLatin1String(key));
        if (value.isValid() && !value.isNull())
            texts << value.toString();
    }
    static const QRegularExpression digits(QStringLiteral("[0-9]{3,}"));
    const auto match = digits.match(texts.join(u' '));
    // A longer run is cut to its first four digits, "12000" to 1200, so the result is at most
    // 9999.
    if (match.hasMatch())
        return match.captured().left(4).toInt();
    return 0;
}

int DownloadFormatUtils::bitrate(const QVariantMap &format)
{
    for (const char *key : {"bitrate", "abr", "tbr"}) {
        const QVariant value = format.value(QLatin1String(key));
        // As for the quality number, a positive value decides even when it rounds to 0.
        if (isNumber(value)) {
            if (value.toDouble() > 0)
                return positiveRounded(value.toDouble());
            continue;
        }
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok) {
            if (whole > 0)
                return int(std::min<qlonglong>(whole, 2000000000));
            continue;
        }
        // Reached by texts that are not whole numbers, which qualityNumber would skip: "128.5"
        // gives 129.
        const double decimal = text.toDouble(&ok);
        if (ok && std::isfinite(decimal) && decimal > 0)
            return positiveRounded(decimal);
    }
    return 0;
}

QString DownloadFormatUtils::qualityLabel(const QVariantMap &format, int qualityNum, bool audioMode)
{
    const QString own = format.value(QStringLiteral("quality")).toString().trimmed();
    // A label already in the map wins, unless it is blank or the word "unknown" in any letter
    // case.
    if (!own.isEmpty() && own.compare(u"unknown", Qt::CaseInsensitive) != 0)
        return own;
    if (audioMode) {
        // A rate of 0 means none was found, and the general audio text is used instead.
        if (const int rate = bitrate(format))
            return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kbps"), rate);
        return i18n::FloatingStrings::get(QStringLiteral("fqd_btn_audio"));
    }
    // 1080 becomes "1080p"; without a number the resolution text is tried before the catalog's
    // word for original quality.
    if (qualityNum > 0)
        return QString::number(qualityNum) + u'p';
    const QString resolution = format.value(QStringLiteral("resolution")).toString().trimmed();
    if (!resolution.isEmpty())
        return resolution;
    return i18n::catalogText(QStringLiteral("quality"), QStringLiteral("quality_original"));
}

QVariantList DownloadFormatUtils::selectableFormats(const QVariantMap &media, bool audioMode)
{
    QStringList candidates{QStringLiteral("formats"), QStringLiteral("allFormats")};
    if (audioMode)
        candidates.prepend(QStringLiteral("audioFormats"));
    QVariantList source;
    for (const QString &key : candidates) {
        const QVariant value = media.value(key);
        if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
            continue;
        // The first list that is not empty is used alone; the lists are not merged.
        source = value.toList();
        if (!source.isEmpty())
            break;
    }
    const QString platform = media.value(QStringLiteral("platform")).toString().toLower();
    // For other platforms a video marked as having no sound is dropped below.
    const bool videoOnlyAllowed = platform == u"reddit" || platform == u"bilibili";

    struct Kept {
        QVariantMap format;
        int qualityNum;
        int bitrate;
    };
    QList<Kept> kept;
    QSet<QString> seen;
    for (const QVariant &element : std::as_const(source)) {
        if (element.typeId() != QMetaType::QVariantMap && element.typeId() != QMetaType::QVariantHash)
            continue;
        // A copy, so the inserts further down leave the caller's media untouched.
        QVariantMap format = element.toMap();
        const QString address = format.value(QStringLiteral("url")).toString().trimmed();
        if (!address.startsWith(u"http://") && !address.startsWith(u"https://"))
            continue;
        // Both sides are bools: audio mode keeps the audio entries, video mode keeps all others.
        if (isAudioEntry(format, address) != audioMode)
            continue;
        const bool videoOnly = format.value(QStringLiteral("streamType")).toString().toLower() == u"videoonly"
                               || isFalse(format.value(QStringLiteral("hasAudio")));
        if (!audioMode && videoOnly && !videoOnlyAllowed)
            continue;
        // The number and label must be worked out before the inserts, which overwrite the quality
        // and qualityNum fields they read.
        const int number = qualityNumber(format);
        const QString label = qualityLabel(format, number, audioMode);
        format.insert(QStringLiteral("quality"), label);
        format.insert(QStringLiteral("qualityNum"), number);
        const QVariant streamType = format.value(QStringLiteral("streamType"));
        if (!streamType.isValid() || streamType.isNull())
            format.insert(QStringLiteral("streamType"), audioMode ? QStringLiteral("audioOnly") : QStringLiteral("muxed"));
        // The same address under two labels stays as two choices; with the same label the first
        // one wins.
        const QString dedupe = label + u'|' + address;
        if (seen.contains(dedupe))
            continue;
        seen.insert(dedupe);
        kept.append({format, number, bitrate(format)});
    }
    // Highest number first, then highest bitrate. Being stable, the sort leaves full ties in
    // source order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        if (a.qualityNum != b.qualityNum)
            return a.qualityNum > b.qualityNum;
        return a.bitrate > b.bitrate;
    });
    QVariantList result;
    result.reserve(kept.size());
    for (const Kept &k : std::as_const(kept))
        result.append(k.format);
    return result;
}

} // namespace corvane::desktop
