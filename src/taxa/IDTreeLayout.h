#pragma once

#include "taxa/IDTreeElement.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace tessivar {

class Session;

// What the species tree window hands the drawing besides the tree.
struct IDTreeOptions {
    IDTreeMeasure measure = IDTreeMeasure::Recordings;
    float pixelPerSpecies = 1.2f;  // width scale; the window keeps it in 1.0001 to 3
    bool showProbabilities = false;
    bool showPieCharts = false;
    QString labelString;           // the caption naming the selection
};

// Everything the identification tree and its pie overlay draw, placed for one view size:
// in the view's coordinates with the origin at the bottom left and y growing upwards.
// The data part (boxes, labels, lines, wedges, pies) lies in an inner area 5 in from the
// sides and 10 from the bottom and top; counts and captions are placed on the whole view.
struct IDTreeScene {
    enum class Hatch { None, Rising, Falling };  // level 0 turned +45°, level 1 -45°
    struct Box {
        const IDTreeElement *node = nullptr;
        int level = 0;
        QRectF rect;
        QColor fill;               // invalid: unfilled
        Hatch hatch = Hatch::None;
        QPointF labelBaseline;     // where the label's baseline starts
        double labelOffset = 0;    // how far the label is raised (levels 1 and 2)
        QPointF countPos;          // inner-area coordinates, as the counts read them
    };
    struct Wedge {
        QPointF centre;
        double fraction = 0;       // of the full circle, counter-clockwise from 90°
    };
    struct Count {
        QString text;
        QRectF box;                // white backing; the text sits 2 in from its corner
        bool lowered = false;
    };
    struct Sector {
        double startDegrees = 0;   // counter-clockwise from the positive x direction
        double spanDegrees = 0;
        QColor color;
    };
    struct Pie {
        QPointF centre;
        double radius = 0;
        std::vector<Sector> sectors;
    };

    QSizeF size;
    QRectF inner;                  // the data area within the view
    double scale = 0;              // box width per unit of the measure
    QString caption;
    QPointF captionBaseline;
    int scaleUnits = 0;
    QRectF scaleBar;
    QString scaleText;
    QPointF scaleTextBaseline;
    std::vector<Box> boxes;        // depth first
    std::vector<QLineF> lines;
    std::vector<Wedge> wedges;
    std::vector<Count> counts;
    bool showPieCharts = false;
    std::vector<Pie> pies;         // laid out only when the pies are shown
};

// Places the identification tree, its counts, caption, scale bar and junction pies for a
// view of `viewSize`. Pure: reads the tree and measures texts with the fonts below.
// Any thread.
namespace IDTreeLayout {

QFont labelFont();    // node labels and counts
QFont captionFont();  // the selection caption
QFont scaleFont();    // the scale bar's caption
// 0.66 ln(pixelPerSpecies + 0.00001), in single precision.
float scaleOf(float pixelPerSpecies);
// 50, 250 or 800 units: the first whose bar is at least 5 wide.
int scaleUnits(float scale);
// Raise of the labels of the children of one parent, by level (1 or 2) and child slot.
std::vector<double> labelOffsets(int level, double slot, std::size_t childCount);

// The caption naming a selection: "No Selection"; one session's file code, ", " and its
// sample date in the medium date style of its environment; or "%ld sessions displayed"
// followed by fifteen blanks.
QString caption(const QList<Session *> &sessions);

IDTreeScene layout(const IDTree &tree, const QSizeF &viewSize, const IDTreeOptions &options);

} // namespace IDTreeLayout
} // namespace tessivar
