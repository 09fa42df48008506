#include "TestSchema.h"

#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QUndoStack>

using namespace tessivar;
using namespace tessivar::test;

namespace {

// Every row of the two tables, as text, straight from the file.
QStringList rowsInFile(const QString &path)
{
    QStringList rows;
    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    if (!db.ok())
        return {db.errorMessage()};
    for (const char *sql : {"SELECT Z_PK, name, count, badge FROM Parent ORDER BY Z_PK",
                            "SELECT Z_PK, label, parent FROM Child ORDER BY Z_PK"}) {
        auto stmt = (*db)->prepare(QString::fromLatin1(sql));
        Status status;
        while (stmt->step(&status)) {
            QStringList cells;
            for (int i = 0; i < stmt->columnCount(); ++i)
                cells << (stmt->isNull(i) ? QStringLiteral("nil") : stmt->columnText(i));
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

} // namespace

class UndoFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        context->setUndoStack(&stack);
        // The starting document is set up without undo, as derived updates are.
        context->setUndoRegistrationEnabled(false);
        parent = insertParent(QStringLiteral("p"), 1);
        kept = insertChild(QStringLiteral("Child"), parent, QStringLiteral("kept"));
        ASSERT_TRUE(context->save().ok());
        QCoreApplication::processEvents();
        context->setUndoRegistrationEnabled(true);
        ASSERT_EQ(stack.count(), 0);
        baseline = rowsInFile(path);
    }

    QUndoStack stack;
    ManagedObject *parent = nullptr;
    ManagedObject *kept = nullptr;
    QStringList baseline;
};

TEST_F(UndoFixture, UndoAndRedoOfANamedGroupRestoreTheSameRows)
{
    context->beginUndoGroup(QStringLiteral("Edit Everything"));
    parent->setValue(QStringLiteral("name"), QStringLiteral("renamed"));
    ManagedObject *added = insertParent(QStringLiteral("added"), 2);
    insertChild(QStringLiteral("Child"), added, QStringLiteral("new child"));
    kept->setToOne(QStringLiteral("parent"), added);
    insertChild(QStringLiteral("Badge"), parent, QStringLiteral("badge"));
    context->endUndoGroup();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Edit Everything"));
    ASSERT_TRUE(context->save().ok());
    const QStringList edited = rowsInFile(path);
    ASSERT_NE(edited, baseline);

    stack.undo();
    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("p"));
    EXPECT_EQ(kept->toOne(QStringLiteral("parent")), parent);
    EXPECT_EQ(parent->toMany(QStringLiteral("children")), QList<ManagedObject *>{kept});
    EXPECT_TRUE(added->isDeleted());
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(rowsInFile(path), baseline);

    stack.redo();
    EXPECT_EQ(added->toMany(QStringLiteral("children")).size(), 2);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(rowsInFile(path), edited);  // the same keys come back
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.count(), 1);          // undo and redo registered nothing new

    // A cascading delete is one command too, and comes back whole.
    context->beginUndoGroup(QStringLiteral("Delete"));
    ASSERT_TRUE(context->deleteObject(added).ok());
    context->endUndoGroup();
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(countOf(QStringLiteral("Child")), 0);
    stack.undo();
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(rowsInFile(path), edited);
}

TEST_F(UndoFixture, RegistrationOffRecordsNothingAndLooseChangesFormOneCommand)
{
    context->setUndoRegistrationEnabled(false);
    parent->setValue(QStringLiteral("count"), 5);
    insertParent(QStringLiteral("derived"));
    context->setUndoRegistrationEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.count(), 0);

    // Changes outside a named group close into one command at the next event-loop turn.
    parent->setValue(QStringLiteral("count"), 6);
    parent->setValue(QStringLiteral("name"), QStringLiteral("loose"));
    QCoreApplication::processEvents();
    ASSERT_EQ(stack.count(), 1);
    stack.undo();
    EXPECT_EQ(parent->value(QStringLiteral("count")).toLongLong(), 5);
    EXPECT_EQ(parent->value(QStringLiteral("name")).toString(), QStringLiteral("p"));
}
