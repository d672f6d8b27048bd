#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace corvane::quickdl {

// What the quick-download screen shows of a link before any analysis, made from the link text
// alone: a picture for the sites whose picture addresses follow from the link, the host, a simple
// title and the platform with its glyph and colour.
class QuickLinkPreview {
public:
    static std::optional<QString> extractPreviewImage(const QString &link);
    static QVariantMap extractLinkMetadata(const QString &link);
    static QString generateSimpleTitle(const QString &link);
    // A platform's glyph (a navigation Glyph: text and font family) and its colour.
    static QVariant platformIcon(const QString &name);
    static QString platformColor(const QString &name);
};

} // namespace corvane::quickdl
