/*
 * Fills a series' summary maxima from its arrays and writes its name and flags as short text.
 */
#include "graphs/SpeciesElement.h"

#include <algorithm>

namespace tessivar {

void SpeciesElement::findMaxValues()
{
    count = *std::max_element(countsArray.begin(), countsArray.end());
    // Seconds never report below 0, even when every entry is negative.
    seconds = std::max(0.0, *std::max_element(secondsArray.begin(), secondsArray.end()));
}

QString SpeciesElement::description() const
{
    return QStringLiteral("%1,%2, %3").arg(name).arg(int(isHidden)).arg(int(isExcluded));
}

} // namespace tessivar
