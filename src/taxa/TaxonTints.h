#pragma once

#include <QColor>

#include <optional>

namespace tessivar {

// The tints of the taxon editor: the deeper a row's taxon or the selected taxon stands in
// the tree, the darker its blue-grey. Stateless; any thread.
namespace TaxonTints {

// The fill of a row whose taxon has `depth` steps (see TaxonTree::depth); none for depth 1
// and below, which keep the outline's own background.
std::optional<QColor> rowColor(int depth);

// The window's background while the selection's index path has `length` indexes
// (0: nothing selected, 1: a top-level taxon).
QColor windowColor(int length);

} // namespace TaxonTints
} // namespace tessivar
