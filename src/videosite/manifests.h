#pragma once

#include "videosite/streams.h"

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

// A DASH manifest of the segment-list form: one description per usable Representation.
class DashManifest {
public:
    // Not well-formed XML: a FormatError.
    static DashManifest parse(const QString &xml);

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
    mutable std::optional<QList<std::shared_ptr<StreamInfoProvider>>> m_streams;
};

// An HLS master playlist: one entry per variant and per rendition.
class HlsManifest {
public:
    struct Entry {
        QHash<QString, QString> attributes; // by upper-cased name, quotes removed
        QString url;
    };

    static HlsManifest parse(const QString &text);
    const QList<Entry> &entries() const { return m_entries; }
    // Worked out on each read; renditions other than audio are left out.
    QList<std::shared_ptr<StreamInfoProvider>> streams() const;

private:
    QList<Entry> m_entries;
};

} // namespace corvane::videosite
