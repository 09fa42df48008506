#pragma once

class QPainter;

namespace tessivar {

struct IDTreeScene;

// Paints a laid-out identification tree on any device (widget, image, PDF, printer) with
// plain vector drawing: the scene's bottom-left coordinates are turned to the device's
// y-down ones here, texts stay upright. The painter's device is the scene's size. Any
// thread, one painter at a time.
namespace IDTreePainter {

// Background, caption and scale bar, boxes with their shadow, hatches, labels, lines,
// probability wedges and counts.
void paintTree(QPainter &painter, const IDTreeScene &scene);
// The pie overlay: a white wash and the junction pies, translucent.
void paintPies(QPainter &painter, const IDTreeScene &scene);
// The tree, with the pie overlay when the scene shows the pies.
void paint(QPainter &painter, const IDTreeScene &scene);

} // namespace IDTreePainter
} // namespace tessivar
