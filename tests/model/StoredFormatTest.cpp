// Files written before stay readable as they were: the fixture survey was written by an
// earlier build, together with the listing of every record as that build read it back.
#include "model/ModelSchema.h"
#include "store/Store.h"
#include "support/StoreDump.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessivar;

TEST(StoredFormat, ASurveyWrittenEarlierOpensAndReadsTheSame)
{
    const QString fixture =
        QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/fixtures/store/survey-written-earlier");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opened as a copy: opening may bring a file's indexes up to date.
    const QString path = dir.filePath(QStringLiteral("survey.tvr3sql"));
    ASSERT_TRUE(QFile::copy(fixture + QStringLiteral(".tvr3sql"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile listing(fixture + QStringLiteral(".txt"));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QStringList expected =
        QString::fromUtf8(listing.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(expected.size(), 100);

    auto store = ModelSchema::openStore(path, Store::OpenMode::OpenExisting);
    ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
    const QStringList read = test::dumpStore(*store);
    for (qsizetype i = 0; i < std::min(read.size(), expected.size()); ++i)
        ASSERT_EQ(read.at(i).toStdString(), expected.at(i).toStdString()) << "line " << i + 1;
    EXPECT_EQ(read.size(), expected.size());
}
