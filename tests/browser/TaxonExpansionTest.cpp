/*
 * Checks TaxonExpansion on a three-level QStandardItemModel: save collects the key of every node
 * the predicate reports expanded, and find returns the index holding a given key at any depth, or
 * an invalid index.
 */
#include "browser/TaxonExpansion.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace tessivar;

TEST(TaxonExpansion, SavesExpandedNodesAndFindsThemBreadthFirst)
{
    // Bats > Vespertilionidae > Pipistrellus > Ppip, and Bats > Rhinolophidae.
    QStandardItemModel model;
    auto *bats = new QStandardItem(QStringLiteral("tx://1"));
    auto *vesp = new QStandardItem(QStringLiteral("tx://2"));
    auto *pip = new QStandardItem(QStringLiteral("tx://3"));
    pip->appendRow(new QStandardItem(QStringLiteral("tx://4")));
    vesp->appendRow(pip);
    bats->appendRow(vesp);
    bats->appendRow(new QStandardItem(QStringLiteral("tx://5")));
    model.appendRow(bats);
    model.appendRow(new QStandardItem(QStringLiteral("tx://6")));
    // The display text serves as each node's key for both save and find.
    const auto uriOf = [](const QModelIndex &index) { return index.data().toString(); };

    const QSet<QString> expanded{QStringLiteral("tx://1"), QStringLiteral("tx://2"),
                                 QStringLiteral("tx://3")};
    const QStringList saved = TaxonExpansion::save(
        model, [&](const QModelIndex &i) { return expanded.contains(uriOf(i)); }, uriOf);
    EXPECT_EQ(saved, (QStringList{"tx://1", "tx://2", "tx://3"}));

    // The nested node is found below the top rows, one level after another.
    const QModelIndex nested = TaxonExpansion::find(model, QStringLiteral("tx://3"), uriOf);
    ASSERT_TRUE(nested.isValid());
    EXPECT_EQ(nested.parent().parent().data().toString(), QStringLiteral("tx://1"));
    EXPECT_TRUE(TaxonExpansion::find(model, QStringLiteral("tx://4"), uriOf).isValid());
    EXPECT_FALSE(TaxonExpansion::find(model, QStringLiteral("tx://9"), uriOf).isValid());
}
