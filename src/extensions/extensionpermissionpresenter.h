#pragma once

#include "filtering/extensionpermissionpreview.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace corvane::extensions {

// One line of the permission review: its tint, its glyph (a stock icon name) and its text.
struct PermissionReviewRow {
    QColor color;
    QString icon;
    QString text;

    bool operator==(const PermissionReviewRow &) const = default;
};

// A permission's kind in the review: its tint, its glyph and its catalog key.
struct PermissionCategory {
    QColor color;
    QString icon;
    QString key;
};

// Turns the permission summary the installer reads from a package into the rows of the permission
// review: the site access first, then one row per kind of API permission, then the optional ones
// in grey. Every install path of extension packages shows these rows before anything is written.
class ExtensionPermissionPresenter {
public:
    // The catalog lookup; a text that is the key itself (no text in the catalog) counts as empty.
    using Lookup = std::function<QString(const QString &key)>;

    static constexpr int maxListedHosts = 6;
    static inline const QColor kOrange{0xFF, 0x95, 0x00};
    static inline const QColor kBlue{0x0A, 0x84, 0xFF};
    static inline const QColor kGreen{0x16, 0xA3, 0x6A};
    static inline const QColor kGrey{0x8E, 0x8E, 0x93};

    static QList<PermissionReviewRow> rows(const filtering::ExtensionPermissionPreview &preview, const Lookup &lookup = {});
    static QList<PermissionReviewRow> groupedPermissionRows(const QStringList &names, const Lookup &lookup = {});
    static PermissionCategory category(const QString &permission);
    static bool isHost(const QString &permission);
    static QString hostLabel(const QString &pattern);
    // The rows as maps {color, icon, text} for a view.
    static QVariantList toVariant(const QList<PermissionReviewRow> &rows);

private:
    static QString text(const Lookup &lookup, const QString &key);
    static std::optional<PermissionReviewRow> hostRow(const QStringList &patterns, const Lookup &lookup);
};

} // namespace corvane::extensions
