/*
 * Turns tab groups into JSON and back, and keeps the whole list as one string in the preferences.
 * save goes through toJson; load parses the string and gives each entry to fromJson, whose empty
 * result costs only that group. Indices are checked twice: fromJson wants whole ints, and load
 * then drops those outside the tab list. The creation time is not written, so a loaded group
 * carries the time of loading.
 */
#include "browser/tabgroup.h"

#include "platform/checkednumbers.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::browser {

QJsonObject TabGroup::toJson() const
{
    QJsonArray members;
    for (int i : indices)
        members.append(i);
    // The colour is an unsigned 32-bit value: opaque red is 4294901760, too large for a signed int
    // but exact in a double.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("color"), double(accent.rgba())},
            {QStringLiteral("indices"), members}};
}

std::optional<TabGroup> TabGroup::fromJson(const QJsonObject &object)
{
    const QString id = object.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return std::nullopt;
    using platform::checked::Fraction;
    // The colour is stored as its ARGB value; left out it reads as 0, as it always has. A colour or a
    // tab index no int of that kind holds is no group this program wrote.
    const QJsonValue color = object.value(QStringLiteral("color"));
    const std::optional<qint64> rgba = color.isUndefined() || color.isNull()
                                           ? std::optional<qint64>(0)
                                           : platform::checked::jsonInt64(color, Fraction::Refuse, 0, qint64(0xFFFFFFFFu));
    if (!rgba)
        return std::nullopt;
    TabGroup group;
    group.id = id;
    group.name = object.value(QStringLiteral("name")).toString();
    group.accent = QColor::fromRgba(QRgb(*rgba));
    for (const auto &v : object.value(QStringLiteral("indices")).toArray()) {
        // An entry that is no number is skipped, but a number that is no whole int refuses the
        // group: [0, "x", 2] gives 0 and 2, [0, 1.5] gives nothing.
        if (!v.isDouble())
            continue;
        const std::optional<int> index = platform::checked::toInt(v.toDouble(), Fraction::Refuse);
        if (!index)
            return std::nullopt;
        group.indices.append(*index);
    }
    return group;
}

QList<TabGroup> TabGroup::load(const platform::PrefsStore &prefs, int tabCount)
{
    QList<TabGroup> out;
    // A missing or unreadable string yields an empty array, hence no groups.
    const auto doc = QJsonDocument::fromJson(prefs.getString(prefsKey).value_or(QString()).toUtf8());
    for (const auto &v : doc.array()) {
        auto group = fromJson(v.toObject());
        if (!group)
            continue;
        // With three tabs, [1, 3, -1] becomes [1]. A group left with no members is still returned.
        group->indices.removeIf([tabCount](int i) { return i < 0 || i >= tabCount; });
        out.append(*group);
    }
    return out;
}

void TabGroup::save(platform::PrefsStore &prefs, const QList<TabGroup> &groups)
{
    QJsonArray array;
    for (const auto &g : groups)
        array.append(g.toJson());
    // Replaces the whole stored list, so pass every group that should remain.
    prefs.setString(prefsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

} // namespace corvane::browser
