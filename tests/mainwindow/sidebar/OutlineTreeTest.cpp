/*
 * Tests IndexPath's relations between paths, its common-ancestor search and its archive round
 * trip, then OutlineTree lookups over a small QStandardItemModel tree. The fixture builds that
 * tree in SetUp. Each item stores a QObject pointer under ObjectRole, and the OutlineTree member
 * is made from the model and that same role. Lookups can then go between arranged index paths,
 * model indexes and objects in any direction. One object is placed in the tree twice, so the tests
 * can check which position a search reports. Each case table runs under SCOPED_TRACE, so a failure
 * names its row.
 */
#include "base/IndexPath.h"
#include "base/OutlineTree.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tessivar;

namespace {

// Gives an empty std::optional<IndexPath>, so expected values in the tables and in EXPECT_EQ have
// the same type as the results they are compared with.
std::optional<IndexPath> none()
{
    return std::nullopt;
}

TEST(IndexPathTest, RelationsBetweenTwoPaths)
{
    // Every row is checked in both directions: ancestry from a and from b, and the common ancestor
    // with the arguments swapped, which must come out the same.
    struct Case {
        IndexPath a, b;
        bool aAncestorOfB, bAncestorOfA, siblings;
        std::optional<IndexPath> common;
    };
    // Traced: {1, 2} is a prefix of {1, 2, 0}, so it is the ancestor, yet the common ancestor is
    // {1}, the parent of the shorter path, not the shorter path itself. Equal paths count as
    // siblings, not ancestors. Top-level paths like {3} and {5} are siblings with no common
    // ancestor, because the root is never reported.
    const Case cases[] = {
        {{1, 2}, {1, 2, 0}, true, false, false, IndexPath{1}},
        {{1, 2, 3}, {1, 2, 5}, false, false, true, IndexPath{1, 2}},
        {{1, 2}, {1, 2, 3}, true, false, false, IndexPath{1}},
        {{0, 1}, {1, 1}, false, false, false, none()},  // different parents
        {{3}, {5}, false, false, true, none()},           // shorter path of length 1
        {{1, 2, 3}, {1, 2, 3}, false, false, true, IndexPath{1, 2}},
        {{1, 4, 0, 2}, {1, 4, 1}, false, false, false, IndexPath{1, 4}},
        {{}, {1}, true, false, false, none()},             // the root is everyone's ancestor
        {{}, {}, false, false, false, none()},             // and no one's sibling
    };
    for (const Case &c : cases) {
        // Both paths go into the trace label, so a failing row can be identified even though the
        // rows have no names.
        SCOPED_TRACE(QString(c.a.toString() + " / " + c.b.toString()).toStdString());
        EXPECT_EQ(c.a.isAncestorOfIndexPath(c.b), c.aAncestorOfB);
        EXPECT_EQ(c.b.isAncestorOfIndexPath(c.a), c.bAncestorOfA);
        EXPECT_EQ(c.a.isSiblingOfIndexPath(c.b), c.siblings);
        EXPECT_EQ(c.a.firstCommonAncestorWithIndexPath(c.b), c.common);
        EXPECT_EQ(c.b.firstCommonAncestorWithIndexPath(c.a), c.common);
    }
    // On the empty path, lastIndex returns -1 rather than failing.
    EXPECT_EQ((IndexPath{4, 7}).lastIndex(), 7);
    EXPECT_EQ(IndexPath().lastIndex(), -1);
}

TEST(IndexPathTest, CommonAncestorAmongSeveralPaths)
{
    // Each row gives a name for the trace, the paths to compare and the expected shared parent.
    struct Case {
        const char *name;
        QList<IndexPath> paths;
        std::optional<IndexPath> common;
    };
    // Traced for "shortest wins": {2, 4, 1} and {2, 4, 3} share {2, 4}, but {2, 5, 0} splits at
    // the second index, so the answer falls to {2}. An empty list gives none. One path gives its
    // parent. A top-level path among the others gives none, since its parent is the root.
    const Case cases[] = {
        {"none", {}, none()},
        {"one path", {{2, 4, 1}}, IndexPath{2, 4}},
        {"siblings", {{2, 4, 1}, {2, 4, 3}}, IndexPath{2, 4}},
        {"shortest wins", {{2, 4, 1}, {2, 4, 3}, {2, 5, 0}}, IndexPath{2}},
        {"different tops", {{2, 4, 1}, {3, 4, 1}}, none()},
        {"a top-level path", {{2, 4, 1}, {2}}, none()},
        // Compared with the first path each time: a later path near only the running answer
        // does not narrow it.
        {"against the first", {{1, 2, 3, 4}, {1, 2, 3, 9}, {1, 2, 7}}, IndexPath{1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexPath::firstCommonAncestorAmongIndexPaths(c.paths), c.common);
    }
}

// The empty path is among the round-trip inputs, so an archive of zero indices must still decode.
// Empty bytes and arbitrary text must both give an error result rather than a path.
TEST(IndexPathTest, ArchiveRoundTripAndBadData)
{
    for (const IndexPath &path : {IndexPath(), IndexPath{0}, IndexPath{5, 3, 12}}) {
        auto bytes = path.archived();
        ASSERT_TRUE(bytes.ok());
        auto back = IndexPath::fromArchive(bytes.value());
        ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
        EXPECT_EQ(back.value(), path);
    }
    EXPECT_FALSE(IndexPath::fromArchive(QByteArray()).ok());
    EXPECT_FALSE(IndexPath::fromArchive("garbage").ok());
}

// A tree of named objects:
//   A (0)          B (1)        C (2)
//   ├ A0 (0.0)     └ B0 (1.0)
//   │ └ X (0.0.0)    └ X (1.0.0)   <- the same object twice
//   └ A1 (0.1)
class OutlineTreeTest : public ::testing::Test {
protected:
    // The role under which every item stores its QObject pointer. m_tree is built with this same
    // role, so the two must agree.
    static constexpr int ObjectRole = Qt::UserRole + 1;

    // Builds the tree drawn above the class, appending each row in order, so row numbers match the
    // paths in the picture.
    void SetUp() override
    {
        QStandardItem *root = m_model.invisibleRootItem();
        QStandardItem *a = add(root, "A");
        QStandardItem *a0 = add(a, "A0");
        add(a0, "X");
        add(a, "A1");
        QStandardItem *b = add(root, "B");
        QStandardItem *b0 = add(b, "B0");
        // object("X") returns the QObject already made for A0's child, so the model ends up with
        // two items for one object.
        b0->appendRow(item(object("X")));
        add(root, "C");
    }

    // Makes each named object only once, parented to m_owner, so it is deleted with the fixture.
    // Later calls return the same pointer, which lets the tests compare objects by identity.
    QObject *object(const QString &name)
    {
        if (!m_objects.contains(name)) {
            auto *o = new QObject(&m_owner);
            o->setObjectName(name);
            m_objects.insert(name, o);
        }
        return m_objects.value(name);
    }
    // The display text is the object's name. The pointer itself goes under ObjectRole, where the
    // tree reads it.
    QStandardItem *item(QObject *o)
    {
        auto *i = new QStandardItem(o->objectName());
        i->setData(QVariant::fromValue(o), ObjectRole);
        return i;
    }
    QStandardItem *add(QStandardItem *parent, const QString &name)
    {
        QStandardItem *i = item(object(name));
        parent->appendRow(i);
        return i;
    }
    // Maps a null pointer to "null", so a missing object shows up in the compared list instead of
    // crashing.
    static QStringList names(const QList<QObject *> &objects)
    {
        QStringList list;
        for (QObject *o : objects)
            list << (o ? o->objectName() : QStringLiteral("null"));
        return list;
    }

    // Members are destroyed in reverse order: m_tree first, then the model and its items, then
    // m_owner deletes the objects. So no item outlives the object it points to.
    QObject m_owner;
    QHash<QString, QObject *> m_objects;
    QStandardItemModel m_model;
    // Declared after m_model, so the model exists when its address is handed to the tree.
    OutlineTree m_tree = OutlineTree::withObjectRole(&m_model, ObjectRole);
};

TEST_F(OutlineTreeTest, PathsObjectsAndItems)
{
    // The arranged root is the model's invisible root, so its QModelIndex is invalid.
    EXPECT_FALSE(m_tree.arrangedRoot().isValid());
    struct Case {
        IndexPath path;
        const char *object;  // nullptr: outside the tree (or the root)
    };
    // The rows with nullptr cover a row past the end at each level ({3}, {0, 2}), a child of a
    // leaf ({2, 0}) and the empty path. Each must give no object and an invalid index.
    const Case cases[] = {
        {{0}, "A"}, {{0, 0}, "A0"}, {{0, 0, 0}, "X"}, {{0, 1}, "A1"}, {{1, 0, 0}, "X"},
        {{2}, "C"}, {{3}, nullptr}, {{0, 2}, nullptr}, {{2, 0}, nullptr}, {{}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toString().toStdString());
        QObject *found = m_tree.objectAtArrangedIndexPath(c.path);
        EXPECT_EQ(found ? found->objectName() : QString(), QString::fromLatin1(c.object));
        const QModelIndex item = m_tree.outlineItemForArrangedIndexPath(c.path);
        EXPECT_EQ(item.isValid(), c.object != nullptr);
        if (item.isValid()) {
            // Every valid index must map back to the exact path it came from.
            EXPECT_EQ(OutlineTree::arrangedIndexPathForOutlineItem(item), c.path);
        }
    }

    // The first position in depth-first order wins for an object shown twice.
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(object("X")), (IndexPath{0, 0, 0}));
    // Passing {1} as the start limits the search to B's subtree, so the second X is found. The
    // result is still a full path from the top.
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(object("X"), IndexPath{1}),
              (IndexPath{1, 0, 0}));
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(object("C")), (IndexPath{2}));
    QObject stranger;
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(&stranger), none());
    // A start path that leads to no node gives no result, even for an object that is in the tree.
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(object("A"), IndexPath{7}), none());
    // From a node without its path, paths count from that node.
    const QModelIndex b = m_tree.outlineItemForArrangedIndexPath({1});
    // Traced: B0 is row 0 under B and X is row 0 under B0, so the relative path is {0, 0} instead
    // of {1, 0, 0}.
    EXPECT_EQ(m_tree.arrangedIndexPathForObject(object("X"), b, std::nullopt),
              (IndexPath{0, 0}));

    EXPECT_EQ(m_tree.objectForOutlineItem(m_tree.outlineItemForObject(object("A1"))),
              object("A1"));
    EXPECT_FALSE(m_tree.outlineItemForObject(&stranger).isValid());
    // The results keep the order of the input (B0 before A), not tree order.
    EXPECT_EQ(names(m_tree.objectsForOutlineItems(
                  m_tree.outlineItemsForObjects({object("B0"), object("A")}))),
              (QStringList{"B0", "A"}));
    EXPECT_EQ(names(m_tree.objectsForOutlineItems(
                  m_tree.outlineItemsForArrangedIndexPaths({{2}, {0, 1}}))),
              (QStringList{"C", "A1"}));
}

TEST_F(OutlineTreeTest, SiblingsAndDepthFirstLists)
{
    // The siblings include the node itself: for {0, 1} they are all of A's children, and for {1}
    // they are the top-level rows. The empty path and a row past the end give no list at all.
    EXPECT_EQ(names(*m_tree.siblingsAtArrangedIndexPath({0, 1})), (QStringList{"A0", "A1"}));
    EXPECT_EQ(names(*m_tree.siblingsAtArrangedIndexPath({1})), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(m_tree.siblingsAtArrangedIndexPath({}));
    EXPECT_FALSE(m_tree.siblingsAtArrangedIndexPath({9}));

    const QModelIndex a1 = m_tree.outlineItemForArrangedIndexPath({0, 1});
    // Returns the full paths of every sibling, the given item's own path among them.
    EXPECT_EQ(*m_tree.siblingIndexPaths(a1), (QList<IndexPath>{{0, 0}, {0, 1}}));
    EXPECT_EQ(*m_tree.siblingIndexPaths(m_tree.outlineItemForArrangedIndexPath({2})),
              (QList<IndexPath>{{0}, {1}, {2}}));
    // The root has no parent, so there is no sibling list for it.
    EXPECT_FALSE(m_tree.siblingIndexPaths(m_tree.arrangedRoot()));

    // With no start, the walk covers the whole tree in pre-order, and X is listed at both of its
    // places. Starting at {0} leaves A itself out. A start at {5} finds nothing and gives an empty
    // list.
    EXPECT_EQ(names(m_tree.childObjectsByDepthFirstSearchStartingAt()),
              (QStringList{"A", "A0", "X", "A1", "B", "B0", "X", "C"}));
    EXPECT_EQ(names(m_tree.childObjectsByDepthFirstSearchStartingAt(IndexPath{0})),
              (QStringList{"A0", "X", "A1"}));
    EXPECT_TRUE(m_tree.childObjectsByDepthFirstSearchStartingAt(IndexPath{5}).isEmpty());
    const QModelIndex b = m_tree.outlineItemForArrangedIndexPath({1});
    // The walk under B lists only B's descendants, not B itself.
    EXPECT_EQ(names(m_tree.objectsForOutlineItems(
                  m_tree.childOutlineItemsByDepthFirstSearchUnderItem(b))),
              (QStringList{"B0", "X"}));
}

} // namespace
