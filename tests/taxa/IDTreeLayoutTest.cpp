// The identification tree's layout: the scale bar's units, label raises and count places
// of crowded children, staggered counts, a lone root, box fills, wedges and junction pies.
// Trees are built by hand; coordinates are the scene's (origin bottom left).
#include "taxa/IDTreeLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar::test {
namespace {

IDTreeElement *add(IDTree &tree, int level, const QString &label, float count,
                   IDTreeElement *parent = nullptr, const QColor &color = QColor())
{
    auto node = std::make_unique<IDTreeElement>();
    node->label = label;
    node->eventCount = count;
    node->fillColor = color;
    node->setParent(parent);
    IDTreeElement *raw = node.get();
    tree.levels[std::size_t(level)][label] = std::move(node);
    return raw;
}

const IDTreeScene::Box *boxOf(const IDTreeScene &scene, const QString &label)
{
    for (const IDTreeScene::Box &box : scene.boxes)
        if (box.node && box.node->label == label)
            return &box;
    return nullptr;
}

// A view whose inner area is `w` x `h`.
QSizeF viewFor(double w, double h)
{
    return QSizeF(w + 10, h + 20);
}

TEST(IDTreeLayoutTest, ScaleBarUnits)
{
    struct Case {
        float pixelPerSpecies;
        int units;
        double bar;
    };
    for (const Case &c : {Case{1.2f, 50, 6.0}, Case{1.05f, 250, 8.05}, Case{1.01f, 800, 5.26}}) {
        SCOPED_TRACE(c.pixelPerSpecies);
        IDTreeOptions options;
        options.pixelPerSpecies = c.pixelPerSpecies;
        const IDTreeScene scene = IDTreeLayout::layout(IDTree(), QSizeF(400, 300), options);
        EXPECT_EQ(scene.scaleUnits, c.units);
        EXPECT_NEAR(scene.scaleBar.width(), c.bar, 0.02);
        EXPECT_EQ(scene.scaleText, QStringLiteral("%1 recs").arg(c.units));
        // An empty tree draws the caption and the scale bar only.
        EXPECT_TRUE(scene.boxes.empty());
        EXPECT_TRUE(scene.lines.empty());
    }
    EXPECT_NEAR(IDTreeLayout::scaleOf(1.2f), 0.1203, 1e-4);
}

TEST(IDTreeLayoutTest, CrowdedChildrenRaiseTheirLabels)
{
    const double H = 500;
    // A level-0 node with three children in a 60-wide slot: slots of 20.
    IDTree three;
    IDTreeElement *root = add(three, 0, "G", 30);
    for (const char *label : {"a", "b", "c"})
        add(three, 1, label, 10, root);
    IDTreeScene scene = IDTreeLayout::layout(three, viewFor(60, H), {});
    const double boxh = 0.055 * H;
    const double raises1[] = {11, 0, 11};
    int i = 0;
    for (const char *label : {"a", "b", "c"}) {
        SCOPED_TRACE(label);
        const IDTreeScene::Box *box = boxOf(scene, label);
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->labelOffset, raises1[i]);
        EXPECT_NEAR(box->labelBaseline.y(), 10 + 0.4 * H + boxh + 5 + raises1[i], 1e-9);
        EXPECT_NEAR(box->countPos.y(), 0.4 * H - 5, 1e-9);
        ++i;
    }

    // A level-1 node with four children in a 40-wide slot: slots of 10.
    IDTree four;
    IDTreeElement *top = add(four, 0, "G", 40);
    IDTreeElement *genus = add(four, 1, "g", 40, top);
    for (const char *label : {"p", "q", "r", "s"})
        add(four, 2, label, 10, genus);
    scene = IDTreeLayout::layout(four, viewFor(40, H), {});
    const double raises2[] = {11, 21, 31, 41};
    i = 0;
    for (const char *label : {"p", "q", "r", "s"}) {
        SCOPED_TRACE(label);
        const IDTreeScene::Box *box = boxOf(scene, label);
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->labelOffset, raises2[i]);
        EXPECT_NEAR(box->countPos.y(), 0.64 * H - 5 - raises2[i], 1e-9);
        EXPECT_NEAR(box->countPos.x(), 5 + 10 * i, 1e-9);
        ++i;
    }
    EXPECT_EQ(IDTreeLayout::labelOffsets(2, 20, 3), (std::vector<double>{11, 0, 11}));
    EXPECT_EQ(IDTreeLayout::labelOffsets(1, 30, 2), (std::vector<double>{0, 0}));
}

TEST(IDTreeLayoutTest, CrowdedCountsAlternate)
{
    IDTree tree;
    IDTreeElement *root = add(tree, 0, "G", 3);
    for (const char *label : {"a", "b", "c"})
        add(tree, 1, label, 1, root);
    const IDTreeScene scene = IDTreeLayout::layout(tree, viewFor(60, 400), {});
    ASSERT_EQ(scene.counts.size(), 4u);
    EXPECT_FALSE(scene.counts[0].lowered);  // the level-0 count is never staggered
    EXPECT_FALSE(scene.counts[1].lowered);
    EXPECT_TRUE(scene.counts[2].lowered);
    EXPECT_FALSE(scene.counts[3].lowered);
    EXPECT_NEAR(scene.counts[2].box.y(), 0.4 * 400 - 5 - 9, 1e-9);
}

TEST(IDTreeLayoutTest, LoneRootIsCentredWithoutJunction)
{
    IDTree tree;
    add(tree, 0, "G", 10);
    const double W = 300, H = 400;
    const IDTreeScene scene = IDTreeLayout::layout(tree, viewFor(W, H), {});
    ASSERT_EQ(scene.boxes.size(), 1u);
    EXPECT_NEAR(scene.boxes[0].rect.center().x(), 5 + W / 2, 1e-9);
    const double junction = 10 + 0.075 * H;
    for (const QLineF &line : scene.lines)
        EXPECT_FALSE(line.p1().y() == junction && line.p2().y() == junction
                     && line.p1().x() != line.p2().x());
}

TEST(IDTreeLayoutTest, FillsFollowThePieOption)
{
    IDTree tree;
    IDTreeElement *g = add(tree, 0, "G", 4, nullptr, Qt::red);
    IDTreeElement *a = add(tree, 1, "a", 4, g, Qt::blue);
    IDTreeElement *b = add(tree, 2, "b", 4, a);  // no colour
    add(tree, 3, "c", 4, b, Qt::green);
    IDTreeOptions options;
    IDTreeScene scene = IDTreeLayout::layout(tree, QSizeF(400, 400), options);
    ASSERT_EQ(scene.boxes.size(), 4u);
    const IDTreeScene::Hatch hatches[] = {IDTreeScene::Hatch::Rising, IDTreeScene::Hatch::Falling,
                                          IDTreeScene::Hatch::None, IDTreeScene::Hatch::None};
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(scene.boxes[std::size_t(level)].hatch, hatches[level]);
        EXPECT_FALSE(scene.boxes[std::size_t(level)].fill.isValid());
    }
    options.showPieCharts = true;
    scene = IDTreeLayout::layout(tree, QSizeF(400, 400), options);
    EXPECT_EQ(scene.boxes[0].fill, QColor(Qt::red));
    EXPECT_EQ(scene.boxes[1].fill, QColor(Qt::blue));
    EXPECT_EQ(scene.boxes[2].fill, QColor(Qt::gray));
    EXPECT_EQ(scene.boxes[3].fill, QColor(Qt::green));
    for (const IDTreeScene::Box &box : scene.boxes)
        EXPECT_EQ(box.hatch, IDTreeScene::Hatch::None);
}

TEST(IDTreeLayoutTest, WedgeShowsTheAverage)
{
    IDTree tree;
    IDTreeElement *g = add(tree, 0, "G", 4);
    g->increaseAvgProbBy(0.5);
    add(tree, 1, "a", 4, g);  // no probability: no wedge
    IDTreeOptions options;
    EXPECT_TRUE(IDTreeLayout::layout(tree, viewFor(200, 400), options).wedges.empty());
    options.showProbabilities = true;
    const IDTreeScene scene = IDTreeLayout::layout(tree, viewFor(200, 400), options);
    ASSERT_EQ(scene.wedges.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.wedges[0].fraction, 0.5);
    EXPECT_NEAR(scene.wedges[0].centre.x(), 5 + 100, 1e-9);
    EXPECT_NEAR(scene.wedges[0].centre.y(), 10 + 0.075 * 400, 1e-9);
}

TEST(IDTreeLayoutTest, JunctionPies)
{
    IDTreeOptions options;
    options.showPieCharts = true;

    IDTree lone;
    IDTreeElement *g = add(lone, 0, "G", 4, nullptr, Qt::red);
    add(lone, 1, "a", 3, g, Qt::blue);
    add(lone, 1, "b", 1, g, Qt::green);
    IDTreeScene scene = IDTreeLayout::layout(lone, viewFor(400, 400), options);
    ASSERT_EQ(scene.pies.size(), 2u);
    // The root pie: a full disc of radius 30 in the one node's colour.
    EXPECT_EQ(scene.pies[0].radius, 30);
    ASSERT_EQ(scene.pies[0].sectors.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.pies[0].sectors[0].spanDegrees, 360);
    EXPECT_EQ(scene.pies[0].sectors[0].color, QColor(Qt::red));
    // Children counted 3 and 1: 270° from 0°, then 90° from 270°.
    const auto &sectors = scene.pies[1].sectors;
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_DOUBLE_EQ(sectors[0].startDegrees, 0);
    EXPECT_DOUBLE_EQ(sectors[0].spanDegrees, 270);
    EXPECT_DOUBLE_EQ(sectors[1].startDegrees, 270);
    EXPECT_DOUBLE_EQ(sectors[1].spanDegrees, 90);
    EXPECT_EQ(sectors[1].color, QColor(Qt::green));
    EXPECT_NEAR(scene.pies[1].centre.y(), 10 + 0.32 * 400, 1e-9);

    // The second of four level-0 nodes in a 400-wide layer: its children's pie at x = 150.
    IDTree four;
    for (const char *label : {"A", "B", "C", "D"}) {
        IDTreeElement *top = add(four, 0, label, 2);
        add(four, 1, QString::fromLatin1(label).toLower(), 2, top);
    }
    scene = IDTreeLayout::layout(four, viewFor(400, 400), options);
    ASSERT_EQ(scene.pies.size(), 5u);
    EXPECT_NEAR(scene.pies[2].centre.x(), 5 + 150, 1e-9);

    // Counts summing to 0 draw no pie.
    IDTree zero;
    add(zero, 0, "Z", 0);
    EXPECT_TRUE(IDTreeLayout::layout(zero, viewFor(400, 400), options).pies.empty());
    // Without the option no pies are laid out.
    options.showPieCharts = false;
    EXPECT_TRUE(IDTreeLayout::layout(lone, viewFor(400, 400), options).pies.empty());
}

} // namespace
} // namespace tessivar::test
