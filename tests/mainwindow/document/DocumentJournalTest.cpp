// A saved database is one complete file: backups and copies take the file alone, so a save
// must leave nothing in a side file (no write-ahead log, no journal) even while the
// document stays open.
#include "mainwindow/DocumentFixture.h"

#include "model/Group.h"
#include "store/ObjectContext.h"

using namespace tessivar;
using namespace tessivar::test;

namespace {

QStringList groupNames(EVDocument &document)
{
    QStringList names;
    auto objects = document.managedObjectContext()->fetch(FetchRequest(Group::EntityName));
    if (objects.ok())
        for (ManagedObject *object : objects.value())
            if (auto *group = dynamic_cast<Group *>(object))
                names << group->name();
    return names;
}

TEST_F(DocumentFixture, AfterASaveTheFileAloneHoldsEverything)
{
    auto document = create(QStringLiteral("Journal.tvr3sql"));
    ASSERT_TRUE(document);
    auto groups = document->managedObjectContext()->fetch(FetchRequest(Group::EntityName));
    ASSERT_TRUE(groups.ok() && !groups.value().isEmpty());
    auto *group = dynamic_cast<Group *>(groups.value().constFirst());
    ASSERT_NE(group, nullptr);
    group->setName(QStringLiteral("Saved in the file"));
    ASSERT_TRUE(document->save().ok());

    // Still open: only the database file is there, in rollback-journal mode (the file
    // format's read and write versions are 1; a write-ahead log would make them 2).
    const QString path = docPath(QStringLiteral("Journal.tvr3sql"));
    EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Journal.tvr3sql")});
    const QByteArray header = fileBytes(path).left(100);
    ASSERT_EQ(header.size(), 100);
    EXPECT_TRUE(header.startsWith("SQLite format 3"));
    EXPECT_EQ(int(header.at(18)), 1) << "write version";
    EXPECT_EQ(int(header.at(19)), 1) << "read version";

    // A copy of the file taken now has the edit.
    ASSERT_TRUE(QFile::copy(path, docPath(QStringLiteral("Copy.tvr3sql"))));
    auto copy = open(QStringLiteral("Copy.tvr3sql"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(groupNames(*copy).contains(QStringLiteral("Saved in the file")));
}

} // namespace
