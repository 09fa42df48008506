#include "TestSchema.h"

using namespace tessivar;
using namespace tessivar::test;

namespace {
const QString Parent = QStringLiteral("Parent");
const QString Child = QStringLiteral("Child");
const QString Name = QStringLiteral("name");
const QString Count = QStringLiteral("count");
const QString Weight = QStringLiteral("weight");
const QString Label = QStringLiteral("label");
const QString ParentKey = QStringLiteral("parent");
} // namespace

// Reloading a record from the file takes every stored key (nil included) and either keeps
// its unsaved keys, attribute and to-one alike, or drops them.
TEST_F(StoreFixture, RefreshKeepsOrDropsUnsavedKeysAndReloadsTheRest)
{
    ManagedObject *a = insertParent(QStringLiteral("a"), 1);
    a->setValue(Weight, 2.5);
    ManagedObject *b = insertParent(QStringLiteral("b"), 2);
    ManagedObject *c = insertChild(Child, a, QStringLiteral("c"));
    ASSERT_TRUE(context->save().ok());
    {
        ObjectContext other(store);
        auto otherA = other.existingObject(a->objectId());
        auto otherC = other.existingObject(c->objectId());
        ASSERT_TRUE(otherA.ok() && otherC.ok());
        (*otherA)->setValue(Name, QStringLiteral("renamed"));
        (*otherA)->setValue(Weight, QVariant());
        (*otherC)->setValue(Label, QStringLiteral("relabelled"));
        ASSERT_TRUE(other.save().ok());
    }
    a->setValue(Count, 9);
    c->setToOne(ParentKey, b);

    context->refresh(a);
    context->refresh(c);
    EXPECT_EQ(a->value(Name).toString(), QStringLiteral("renamed"));
    EXPECT_FALSE(a->value(Weight).isValid());
    EXPECT_EQ(a->value(Count).toLongLong(), 9);
    EXPECT_EQ(a->committedValue(Count).toLongLong(), 1);
    EXPECT_EQ(a->changedValues(), (QVariantMap{{Count, qint64(9)}}));
    EXPECT_EQ(c->value(Label).toString(), QStringLiteral("relabelled"));
    EXPECT_EQ(c->toOne(ParentKey), b);
    EXPECT_EQ(c->changedValues(), (QVariantMap{{ParentKey, QVariant::fromValue(b->objectId())}}));

    context->refresh(a, false);
    context->refresh(c, false);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(a->value(Name).toString(), QStringLiteral("renamed"));
    EXPECT_EQ(a->value(Count).toLongLong(), 1);
    EXPECT_EQ(c->toOne(ParentKey), a);
    EXPECT_EQ(a->toMany(QStringLiteral("children")), QList<ManagedObject *>{c});
    EXPECT_TRUE(b->toMany(QStringLiteral("children")).isEmpty());

    // A new record's changes are all of its non-nil keys.
    ManagedObject *fresh = insertChild(Child, b, QStringLiteral("new"));
    EXPECT_EQ(fresh->changedValues(),
              (QVariantMap{{Label, QStringLiteral("new")},
                           {ParentKey, QVariant::fromValue(b->objectId())}}));
}
