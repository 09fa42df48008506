/*
 * Gives background tints for taxon tree rows and windows by depth or path length. Depths 2 to 4
 * each get their own tint; all other values get the default one.
 */
#include "taxa/TaxonTints.h"

namespace tessivar::TaxonTints {

namespace {

QColor tint(int level)
{
    switch (level) {
    case 4:
        return QColor::fromRgbF(0.739f, 0.759f, 0.784f);
    case 3:
        return QColor::fromRgbF(0.787f, 0.814f, 0.84f);
    case 2:
        return QColor::fromRgbF(0.824f, 0.849f, 0.884f);
    default:
        return QColor::fromRgbF(0.878f, 0.896f, 0.922f);
    }
}

} // namespace

std::optional<QColor> rowColor(int depth)
{
    // Depth 1 and any depth above 4 get no tint, so the row keeps its normal background.
    if (depth < 2 || depth > 4)
        return std::nullopt;
    return tint(depth);
}

QColor windowColor(int length)
{
    // Lengths outside 2 to 4 are mapped to 0, which takes tint()'s default case.
    return tint(length >= 2 && length <= 4 ? length : 0);
}

} // namespace tessivar::TaxonTints
