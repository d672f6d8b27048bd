#pragma once

#include "videosite/streams.h"

#include "platform/readstop.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace corvane::videosite {

// What a manifest of the site may be: a real one is some hundred kilobytes, a few thousand elements
// (one per segment) and seven levels deep. Both kinds are fetched under kMaxManifestBytes too, so a
// larger answer stops as soon as it is seen.
inline constexpr qsizetype kMaxManifestBytes = 8 * 1024 * 1024;

// A DASH manifest of the segment-list form: one description per usable Representation.
class DashManifest {
public:
    static constexpr qsizetype kMaxElements = 500'000;     // '<' in the text
    static constexpr qsizetype kMaxAttributes = 1'000'000; // '=' in the text
    static constexpr int kMaxDepth = 32;
    // Not well-formed XML, or past kMaxManifestBytes or one of the limits above: a FormatError.
    // stop (the client's) is looked at here and by streams(); stopped, an HttpClientClosedException.
    static DashManifest parse(const QString &xml, const platform::ReadStop &stop = {});

    // Segments of all streams together. A segment list that a set hands down to each of its
    // representations is counted once for each of them, so a short manifest could otherwise ask
    // for a product of its lengths.
    static constexpr qsizetype kMaxFragments = 1'000'000;
    // Read on first use; past kMaxFragments a StateError.
    const QList<std::shared_ptr<StreamInfoProvider>> &streams() const;

    struct SegmentTimeline {
        QList<qint64> repeats; // one entry per S: r (the entry stands for r + 1 segments)
    };
    // What a Period hands down to its AdaptationSets and an AdaptationSet to its Representations.
    struct MsInfo {
        std::optional<QString> initializationUrl;
        std::optional<SegmentTimeline> timeline;
        std::optional<QStringList> segmentUrls;
        std::optional<QList<Fragment>> fragments;
    };

private:
    std::shared_ptr<pugi::xml_document> m_document;
    platform::ReadStop m_stop;
    mutable std::optional<QList<std::shared_ptr<StreamInfoProvider>>> m_streams;
};

// An HLS master playlist: one entry per variant and per rendition.
class HlsManifest {
public:
    struct Entry {
        QHash<QString, QString> attributes; // by upper-cased name, quotes removed
        QString url;
    };

    // A master playlist names a few dozen variants; one with segments, or past these, is no
    // manifest of the site. Past a limit a FormatError; stopped, an HttpClientClosedException.
    static constexpr qsizetype kMaxEntries = 1024;
    static constexpr qsizetype kMaxLines = 100'000;
    static constexpr qsizetype kMaxLineChars = 64 * 1024;
    // Lines of no known kind are logged, the first few of them one by one.
    static constexpr int kLoggedUnknownLines = 8;
    static HlsManifest parse(const QString &text, const platform::ReadStop &stop = {});
    const QList<Entry> &entries() const { return m_entries; }
    // Worked out on each read; renditions other than audio are left out.
    QList<std::shared_ptr<StreamInfoProvider>> streams() const;

private:
    QList<Entry> m_entries;
};

} // namespace corvane::videosite
