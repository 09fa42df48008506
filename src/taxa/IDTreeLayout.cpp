/*
 * Turns an identification tree into an IDTreeScene for one view size, measuring texts with fixed
 * Helvetica fonts. layout() sets up the frame, caption and scale bar. A Placer then walks the
 * roots recursively, splitting each node's slot evenly among its children and emitting boxes,
 * junction lines and probability wedges depth first. Counts are placed afterwards, level by level,
 * from the positions the boxes recorded. The junction pies come last, when shown, and every
 * coordinate is y-up.
 */
#include "taxa/IDTreeLayout.h"

#include "export/ExportFormat.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"

#include <QCoreApplication>
#include <QFontMetricsF>

#include <cmath>

namespace tessivar::IDTreeLayout {

namespace {

// Per level: box bottom, junction line (bus) and where the stem from the parent's box
// starts, as fractions of the inner height.
constexpr double BoxBottom[4] = {0.16, 0.4, 0.64, 0.88};
constexpr double BusY[4] = {0.075, 0.32, 0.56, 0.79};
constexpr double StemStart[4] = {0.02, 0.2, 0.448, 0.67};
// Radius of the junction pie drawn on each level's bus, indexed by bus level.
constexpr double PieRadius[4] = {30, 30, 24, 21};

QFont helvetica(int pixels)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(pixels);
    return font;
}

// Holds the inner width W, height H and box height boxh, which layout() sets before the first
// place(); the scene is filled in as nodes are placed.
struct Placer {
    const IDTreeOptions &options;
    IDTreeScene &scene;
    double W = 0;
    double H = 0;
    double boxh = 0;
    QFontMetricsF labels{labelFont()};

    // Inner-area point to view coordinates.
    QPointF at(double x, double y) const { return {x + scene.inner.x(), y + scene.inner.y()}; }
    QLineF line(double x1, double y1, double x2, double y2) const
    {
        return QLineF(at(x1, y1), at(x2, y2));
    }

    // Centres the node in its slot [left, left + slot) and gives each child an equal sub-slot: a
    // root slot of 300 with three children yields child slots of 100 centred at left + 50, 150 and
    // 250. The box width is eventCount times scene.scale, so a count of 100 at scale 0.12 makes a
    // box 12 wide.
    void place(const IDTreeElement &node, int level, double left, double slot, double offset)
    {
        const double cx = left + slot / 2;
        IDTreeScene::Box box;
        box.node = &node;
        box.level = level;
        const double w = double(node.eventCount) * scene.scale;
        const double bottom = BoxBottom[level] * H;
        box.rect = QRectF(at(cx - w / 2, bottom), QSizeF(w, boxh));
        if (options.showPieCharts)
            box.fill = node.fillColor.isValid() ? node.fillColor : QColor(Qt::gray);
        else if (level == 0)
            box.hatch = IDTreeScene::Hatch::Rising;
        else if (level == 1)
            box.hatch = IDTreeScene::Hatch::Falling;
        box.labelOffset = offset;
        // In y-up terms the box rises boxh from its bottom. The label sits 5 plus its offset above
        // the top, and the count 5 below the bottom, with level 2 counts lowered further by the
        // label offset.
        const double labelWidth = labels.tightBoundingRect(node.label).width();
        box.labelBaseline = at(cx - labelWidth / 2, bottom + boxh + 5 + offset);
        box.countPos = QPointF(cx, bottom - 5 - (level == 2 ? offset : 0));
        scene.boxes.push_back(box);
        scene.lines.push_back(line(cx, BusY[level] * H, cx, bottom - 5));
        if (options.showProbabilities) {
            // Averages the added probabilities; a node with no probability above 0 gets p 0 and so
            // no wedge.
            const float p = node.probCount ? float(node.avgProb / double(node.probCount)) : 0.0f;
            if (p > 0)
                scene.wedges.push_back({at(cx, BusY[level] * H), double(p)});
        }
        if (level == 3)
            return;
        // The deepest level keeps its set's own order; the others go by label.
        const std::vector<IDTreeElement *> children =
            level == 2 ? node.children : IDTree::sortedChildren(node);
        if (children.empty())
            return;
        const double childSlot = slot / double(children.size());
        const std::vector<double> offsets =
            labelOffsets(level + 1, childSlot, children.size());
        for (std::size_t j = 0; j < children.size(); ++j)
            place(*children[j], level + 1, left + double(j) * childSlot, childSlot, offsets[j]);
        // Draws the stem from above the parent's box up to the children's bus, then, only with two
        // or more children, the bus from the first child's centre to the last's.
        scene.lines.push_back(line(cx, StemStart[level + 1] * H + boxh, cx, BusY[level + 1] * H));
        if (children.size() >= 2)
            scene.lines.push_back(line(left + childSlot / 2, BusY[level + 1] * H,
                                       left + (double(children.size()) - 0.5) * childSlot,
                                       BusY[level + 1] * H));
    }

    // Makes one pie over a set of siblings, each sector's span proportional to its count: counts 3
    // and 1 give 270° starting at 0 and 90° starting at 270°. Nodes without a valid colour are
    // grey.
    void addPie(const std::vector<IDTreeElement *> &nodes, double cx, int busLevel)
    {
        double sum = 0;
        for (const IDTreeElement *node : nodes)
            sum += double(node->eventCount);
        // Counts that sum to 0 have no shares: no pie.
        if (nodes.empty() || !(sum > 0))
            return;
        IDTreeScene::Pie pie;
        pie.centre = at(cx, BusY[busLevel] * H);
        pie.radius = PieRadius[busLevel];
        float angle = 0;
        for (const IDTreeElement *node : nodes) {
            const float span = float(double(node->eventCount) / sum * 360.0);
            pie.sectors.push_back({double(angle), double(span),
                                   node->fillColor.isValid() ? node->fillColor
                                                             : QColor(Qt::gray)});
            angle += span;
        }
        scene.pies.push_back(std::move(pie));
    }

    // Repeats place()'s slot division so each pie sits on the bus centre above its siblings;
    // level-3 sectors here go in label order. An empty child list gets slot 0 rather than a
    // division by its size.
    void pies(const std::vector<IDTreeElement *> &roots)
    {
        const double slot0 = W / double(roots.size());
        addPie(roots, W / 2, 0);
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const auto level1 = IDTree::sortedChildren(*roots[i]);
            addPie(level1, (double(i) + 0.5) * slot0, 1);
            const double slot1 = level1.empty() ? 0 : slot0 / double(level1.size());
            for (std::size_t j = 0; j < level1.size(); ++j) {
                const auto level2 = IDTree::sortedChildren(*level1[j]);
                const double left1 = double(i) * slot0 + double(j) * slot1;
                addPie(level2, left1 + slot1 / 2, 2);
                const double slot2 = level2.empty() ? 0 : slot1 / double(level2.size());
                for (std::size_t k = 0; k < level2.size(); ++k)
                    addPie(IDTree::sortedChildren(*level2[k]),
                           left1 + (double(k) + 0.5) * slot2, 3);
            }
        }
    }
};

// Seconds keep two decimals, so 3.456 shows as 3.46; recordings and minutes show whole numbers, so
// 3.7 shows as 4.
QString countText(const IDTreeElement &node, IDTreeMeasure measure)
{
    return QString::asprintf(measure == IDTreeMeasure::Seconds ? "%.2f" : "%.0f",
                             double(node.eventCount));
}

} // namespace

QFont labelFont()
{
    return helvetica(12);
}

QFont captionFont()
{
    return helvetica(13);
}

QFont scaleFont()
{
    return helvetica(11);
}

float scaleOf(float pixelPerSpecies)
{
    // The small addend keeps the logarithm finite at 0; the default 1.2 gives 0.66 × 0.182 ≈ 0.120
    // per unit.
    return float(0.66 * std::log(double(pixelPerSpecies) + 0.00001));
}

int scaleUnits(float scale)
{
    // At scale 0.120 a 50-unit bar is 6.0 wide, so 50 is chosen; at 0.063 (pixelPerSpecies 1.1) it
    // is 3.1 wide, while 250 units give 15.7, so 250 is chosen.
    if (50.0f * scale >= 5.0f)
        return 50;
    if (250.0f * scale >= 5.0f)
        return 250;
    return 800;
}

std::vector<double> labelOffsets(int level, double slot, std::size_t childCount)
{
    std::vector<double> offsets(childCount, 0.0);
    // Offsets apply only to levels 1 and 2, and only to slots narrower than 30. Level 1, or level
    // 2 with slots of 15 or more, alternates 11, 0, 11, …; level 2 below 15 climbs 11, 21, 31, …
    if (slot >= 30 || (level != 1 && level != 2))
        return offsets;
    for (std::size_t j = 0; j < childCount; ++j) {
        if (level == 2 && slot < 15)
            offsets[j] = 11.0 + 10.0 * double(j);
        else
            offsets[j] = j % 2 == 0 ? 11.0 : 0.0;
    }
    return offsets;
}

QString caption(const QList<Session *> &sessions)
{
    if (sessions.isEmpty())
        return QCoreApplication::translate("EVSpeciesTree", "No Selection");
    if (sessions.size() == 1) {
        const Session *session = sessions.first();
        const auto environment = session->sharedEnvironment() ? session->sharedEnvironment()
                                                              : ModelEnvironment::system();
        return session->filecode() + QStringLiteral(", ")
               + ExportFormat::mediumDate(session->sampledate(), environment->locale,
                                          environment->timeZone);
    }
    return QCoreApplication::translate("EVSpeciesTree", "%1 sessions displayed               ")
        .arg(sessions.size());
}

IDTreeScene layout(const IDTree &tree, const QSizeF &viewSize, const IDTreeOptions &options)
{
    IDTreeScene scene;
    scene.size = viewSize;
    scene.inner = QRectF(5, 10, viewSize.width() - 10, viewSize.height() - 20);
    scene.scale = double(scaleOf(options.pixelPerSpecies));
    scene.showPieCharts = options.showPieCharts;
    scene.caption = options.labelString;
    scene.captionBaseline = QPointF(10, viewSize.height() - 15);
    scene.scaleUnits = scaleUnits(float(scene.scale));
    // The scale bar is scaleUnits × scale wide, for example 50 × 0.120 = 6.0.
    scene.scaleBar = QRectF(60.5, 4.5, double(scene.scaleUnits) * scene.scale, 15.0);
    const char *unit = options.measure == IDTreeMeasure::Seconds   ? "%1 secs"
                       : options.measure == IDTreeMeasure::Minutes ? "%1 mins"
                                                                   : "%1 recs";
    scene.scaleText = QString::fromLatin1(unit).arg(scene.scaleUnits);
    scene.scaleTextBaseline = QPointF(12.0, 8.0);

    const std::vector<IDTreeElement *> roots = tree.sorted(0);
    // Without roots or without inner area, the scene keeps only the frame, caption and scale bar.
    if (roots.empty() || scene.inner.width() <= 0 || scene.inner.height() <= 0)
        return scene;
    Placer placer{options, scene};
    placer.W = scene.inner.width();
    placer.H = scene.inner.height();
    placer.boxh = 0.055 * placer.H;
    const double slot0 = placer.W / double(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        placer.place(*roots[i], 0, double(i) * slot0, slot0, 0);
    scene.lines.push_back(placer.line(placer.W / 2, 0.02 * placer.H, placer.W / 2,
                                      0.075 * placer.H));
    if (roots.size() >= 2)
        scene.lines.push_back(placer.line(0.5 * slot0, 0.075 * placer.H,
                                          (double(roots.size()) - 0.5) * slot0,
                                          0.075 * placer.H));

    // Counts: level by level in label order, those of levels 1 and 2 staggered where they
    // crowd each other.
    QHash<const IDTreeElement *, QPointF> countPos;
    for (const IDTreeScene::Box &box : scene.boxes)
        countPos.insert(box.node, box.countPos);
    const QFontMetricsF metrics(labelFont());
    for (int level = 0; level < 4; ++level) {
        bool lower = true;
        std::optional<double> previousX;
        for (const IDTreeElement *node : tree.sorted(level)) {
            const auto found = countPos.constFind(node);
            if (found == countPos.cend())
                continue;  // not reached from the top level: not drawn
            IDTreeScene::Count count;
            count.text = countText(*node, options.measure);
            const QRectF b = metrics.tightBoundingRect(count.text);
            // Shifts x by 45 over the backing width: a 20-wide text gives 45 / 24 ≈ 1.9, so x ≈
            // centre − 0.1.
            const double x = found->x() - 2 + 45 / (b.width() + 4);
            double y = found->y();
            if (level == 1 || level == 2) {
                // Within a level, a count less than 25 from the previous count's x flips to the
                // other row; otherwise it resets to the upper row. Xs of 100, 110 and 150 give
                // upper, lowered by 9, then upper. previousX carries across parents.
                lower = previousX && std::abs(x - *previousX) < 25 ? !lower : false;
                previousX = x;
                if (lower)
                    y -= 9;
                count.lowered = lower;
            }
            count.box = QRectF(x, y, b.width() + 4, b.height() + 4);
            scene.counts.push_back(count);
        }
    }
    if (options.showPieCharts)
        placer.pies(roots);
    return scene;
}

} // namespace tessivar::IDTreeLayout
