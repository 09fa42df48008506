// The compact value block of a record: texts kept beside numbers in one block, rebuilt on
// edits; columns whose storage class differs from their attribute's; record pointers of
// any record class as predicate constants.
#include "TestSchema.h"

#include "store/Predicate.h"
#include "store/SqlDatabase.h"
#include "store/StoreValues.h"

#include <QDateTime>
#include <QTimeZone>

using namespace tessivar;
using namespace tessivar::test;

namespace {

const QString Parent = QStringLiteral("Parent");
const QString Child = QStringLiteral("Child");

QVariantMap valuesOf(const ManagedObject &o)
{
    QVariantMap map;
    for (const AttributeDescription &a : o.entity().attributes)
        map.insert(a.name, o.value(a.name));
    return map;
}

// A record class of the test schema: records are recognised through any class's pointer.
class ParentRecord : public ManagedObject {};

} // namespace

TEST_F(StoreFixture, EditingOneTextKeepsEveryOtherValue)
{
    ManagedObject *p = insertParent(QStringLiteral("Wood"), 7);
    p->setValue(QStringLiteral("price"), QStringLiteral("12.50"));
    p->setValue(QStringLiteral("blob"), QByteArray("\0bytes", 6));
    p->setValue(QStringLiteral("weight"), 2.5);
    ASSERT_TRUE(context->save().ok());
    const ObjectId id = p->objectId();
    reopen();
    auto loaded = context->existingObject(id);
    ASSERT_TRUE(loaded.ok());
    ManagedObject *o = *loaded;
    QVariantMap expected = valuesOf(*o);

    // Longer, shorter, empty and nil texts in turn, the other values unchanged each time.
    const QVariantList names = {QStringLiteral("A much longer name than before, with ü"),
                                QStringLiteral("W"), QStringLiteral(""), QVariant(),
                                QStringLiteral("Lake")};
    for (const QVariant &name : names) {
        SCOPED_TRACE(name.toString().toStdString());
        o->setValue(QStringLiteral("name"), name);
        expected.insert(QStringLiteral("name"), name);
        const QVariantMap now = valuesOf(*o);
        EXPECT_EQ(now, expected);
        // Stored empty text is not absent, and absent text is not empty.
        EXPECT_EQ(now.value(QStringLiteral("name")).isValid(), name.isValid());
    }
    o->setValue(QStringLiteral("price"), QVariant());
    expected.insert(QStringLiteral("price"), QVariant());
    EXPECT_EQ(valuesOf(*o), expected);
    ASSERT_TRUE(context->save().ok());
    reopen();
    auto again = context->existingObject(id);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(valuesOf(**again), expected);
}

TEST_F(StoreFixture, ColumnsOfAnotherStorageClassLoadAsTheirAttributeType)
{
    ManagedObject *p = insertParent(QStringLiteral("Odd"));
    ASSERT_TRUE(context->save().ok());
    const ObjectId id = p->objectId();
    struct Case {
        const char *key;
        AttributeType type;
        QVariant stored;
    };
    const std::vector<Case> cases = {
        {"name", AttributeType::String, qint64(42)},
        {"name", AttributeType::String, 2.5},
        {"price", AttributeType::Decimal, 0.125},
        {"count", AttributeType::Integer, QStringLiteral("17")},
        {"count", AttributeType::Integer, 3.75},
        {"ratio", AttributeType::Float, QStringLiteral("0.5")},
        {"weight", AttributeType::Double, QStringLiteral("x")},
        {"active", AttributeType::Boolean, 2.0},
        {"born", AttributeType::Date, QStringLiteral("1700000000.5")},
        {"blob", AttributeType::Binary, QStringLiteral("text, not a blob")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        {
            auto db = store->openConnection();
            ASSERT_TRUE(db.ok());
            auto update = db.value()->prepare(
                QStringLiteral("UPDATE \"Parent\" SET %1 = ? WHERE \"Z_PK\" = ?")
                    .arg(sqlQuoted(key)));
            ASSERT_TRUE(update.ok());
            update->bindAll({c.stored, id.primaryKey()});
            ASSERT_TRUE(update->run().ok());
        }
        reopen();
        auto loaded = context->existingObject(id);
        ASSERT_TRUE(loaded.ok());
        const QVariant expected = fromStorage(c.type, c.stored);
        const QVariant got = (*loaded)->value(key);
        EXPECT_EQ(got.isValid(), expected.isValid());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(StoreFixture, RecordPointersOfAnyClassAreConstantsOfPredicates)
{
    store->registerClass(Parent, [] { return new ParentRecord; });
    context = std::make_unique<ObjectContext>(store);
    ManagedObject *wood = insertParent(QStringLiteral("Wood"));
    ManagedObject *lake = insertParent(QStringLiteral("Lake"));
    insertChild(Child, wood, QStringLiteral("w1"));
    insertChild(Child, lake, QStringLiteral("l1"));
    insertChild(Child, lake, QStringLiteral("l2"));
    ASSERT_TRUE(context->save().ok());
    auto *typed = dynamic_cast<ParentRecord *>(lake);
    ASSERT_NE(typed, nullptr);
    for (const QVariant &argument : {QVariant::fromValue(lake), QVariant::fromValue(typed)}) {
        SCOPED_TRACE(argument.metaType().name());
        auto predicate = Predicate::fromFormat(QStringLiteral("parent == %@"), {argument});
        ASSERT_TRUE(predicate.ok()) << predicate.errorMessage().toStdString();
        FetchRequest request(Child);
        ASSERT_TRUE(predicate->applyTo(request, store->schema()).ok());
        request.sortDescriptors = {SortDescriptor{QStringLiteral("label"), true}};
        auto children = context->fetch(request);
        ASSERT_TRUE(children.ok());
        QStringList labels;
        for (ManagedObject *c : *children)
            labels << c->value(QStringLiteral("label")).toString();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}));
    }
}
