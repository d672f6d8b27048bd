/*
 * Picks tab group colours from two fixed palettes, one cycled by group count and one offered
 * whole.
 */
#include "navigation/newgroupcolours.h"

#include <array>

namespace corvane::navigation {

QColor NewGroupColours::next(qsizetype groupCount, const QColor &accent)
{
    static constexpr std::array<QRgb, 5> colours{0xFF1565C0, 0xFF2E7D32, 0xFFEF6C00, 0xFF6A1B9A, 0xFF00897B};
    // Six places, with 0 for the accent: 0 or 6 groups give the accent, 1 the first colour, 5 the
    // last.
    const qsizetype at = groupCount % qsizetype(colours.size() + 1);
    return at == 0 ? accent : QColor::fromRgba(colours.at(std::size_t(at - 1)));
}

QVariantList NewGroupColours::dialogChoices()
{
    static constexpr std::array<QRgb, 5> colours{0xFF1565C0, 0xFF2E7D32, 0xFFF57C00, 0xFF7B1FA2, 0xFF00897B};
    QVariantList choices;
    for (const QRgb colour : colours)
        choices << QColor::fromRgba(colour);
    return choices;
}

} // namespace corvane::navigation
