#pragma once

#include <QVariantList>
#include <QVariantMap>

namespace corvane::desktop {

// Turns an analysed link (an extraction result or the extraction service's reply) into the format
// choices the quick downloader offers for audio or video: directly downloadable entries of the
// mode's kind, each labelled and numbered, without repeats, best first. Pure functions: they read
// the maps they are given and change none of them.
class DownloadFormatUtils {
public:
    // A new list of new format maps; empty when nothing qualifies.
    static QVariantList selectableFormats(const QVariantMap &media, bool audioMode);

    // The first positive of qualityNum, height, bitrate, abr, tbr, else a run of 3 or 4 digits in
    // the descriptive texts, else 0.
    static int qualityNumber(const QVariantMap &format);
    static QString qualityLabel(const QVariantMap &format, int qualityNum, bool audioMode);
    // The first positive of bitrate, abr, tbr (kbit/s), rounded; else 0.
    static int bitrate(const QVariantMap &format);
};

} // namespace corvane::desktop
