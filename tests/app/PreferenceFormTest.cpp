#include "app/BackupList.h"
#include "app/PreferenceForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace tessivar::test {
namespace {

using namespace PreferenceForm;

TEST(PreferenceFormThreshold, EveryItemRoundTripsThroughTheStoredValue)
{
    const QStringList titles = thresholdTitles();
    ASSERT_EQ(titles.size(), 7);
    for (int item = 0; item < titles.size(); ++item) {
        const auto value = thresholdValueForTitle(titles[item]);
        ASSERT_TRUE(value.has_value()) << titles[item].toStdString();
        // Stored as a float in the preferences of the previous version too.
        EXPECT_EQ(thresholdItemForValue(*value), item) << titles[item].toStdString();
        EXPECT_EQ(thresholdItemForValue(double(float(*value))), item)
            << titles[item].toStdString();
    }
}

TEST(PreferenceFormThreshold, ValuesAndItemsOfKnownLevels)
{
    EXPECT_EQ(thresholdItemForValue(12.5), 0);
    EXPECT_EQ(thresholdValueForTitle(QStringLiteral("-30 dB")), 3.125);
    // -33 dB is 100 / 2^5.5, not the value of -30 dB that integer division would give.
    EXPECT_NEAR(*thresholdValueForTitle(QStringLiteral("-33 dB")), 100.0 / std::pow(2.0, 5.5),
                1e-12);
    EXPECT_EQ(thresholdItemForValue(4.4194174), 2);  // the default, -27 dB
    EXPECT_EQ(thresholdItemForValue(50.0), 2);       // -6 dB has no item
    EXPECT_EQ(thresholdItemForValue(0.0), 2);
    EXPECT_FALSE(thresholdValueForTitle(QStringLiteral("dB")).has_value());
}

TEST(PreferenceFormEncoding, KnownValuesSelectTheirItemOthersNone)
{
    EXPECT_EQ(encodingItemForValue(4), 0);
    EXPECT_EQ(encodingItemForValue(10), 1);
    EXPECT_EQ(encodingItemForValue(30), 2);
    EXPECT_FALSE(encodingItemForValue(5).has_value());
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(encodingItemForValue(encodingValueForItem(item)), item);
}

TEST(PreferenceFormQuickKeys, GridCellsCoverEveryKeyOnce)
{
    EXPECT_EQ(quickKeyForCell(2, 3), QStringLiteral("⌘7"));
    EXPECT_EQ(quickKeyForCell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(quickKeyForCell(4, 1), QStringLiteral("9"));
    EXPECT_EQ(quickKeyForCell(0, 2), QStringLiteral("⌘0"));
    QSet<QString> keys;
    for (int c = 0; c < QuickKeyColumns; ++c)
        for (int r = 0; r < QuickKeyRows; ++r)
            keys.insert(quickKeyForCell(r, c));
    EXPECT_EQ(keys.size(), 20);
}

TEST(PreferenceFormLocationSort, ItemsAndOrdersMatch)
{
    for (int item = 0; item < 2; ++item)
        EXPECT_EQ(locationSortItem(locationSortForItem(item)), item);
    EXPECT_EQ(locationSortForItem(0).first().keyPath, QStringLiteral("locationName"));
    EXPECT_EQ(locationSortItem({}), 1);
}

TEST(PreferenceFormRestore, NameDropsOnlyTheDatePrefix)
{
    struct Case {
        const char *backup;
        const char *name;
    };
    const Case cases[] = {
        {"20240501-My-Survey.tvr3sql", "My-Survey"},
        {"20160503-Survey.tvr3sql", "Survey"},
        {"Survey.tvr3sql", "Survey"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(restoreName(QString::fromUtf8(c.backup)), QString::fromUtf8(c.name))
            << c.backup;
    EXPECT_EQ(restoreTarget(QStringLiteral("/d"), QStringLiteral("Kept.sqlite"),
                            QStringLiteral("20240501-X.tvr3sql")),
              QStringLiteral("/d/Kept.tvr3sql"));
    EXPECT_EQ(restoreTarget(QStringLiteral("/d"), QStringLiteral("  "),
                            QStringLiteral("20240501-X.tvr3sql")),
              QStringLiteral("/d/20240501-X.tvr3sql"));
}

TEST(PreferenceFormSize, WholeMebibytes)
{
    EXPECT_EQ(sizeText(1572864), QStringLiteral("1 MB"));
    EXPECT_EQ(sizeText(1048575), QStringLiteral("0 MB"));
}

class BackupListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Backups"))); }
    QString folder() const { return m_dir.filePath(QStringLiteral("Backups")); }
    QString make(const QString &name, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString path = QDir(folder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
        return path;
    }
    QTemporaryDir m_dir;
    const QDateTime may1{QDate(2024, 5, 1), QTime(9, 0)};
};

TEST_F(BackupListTest, ListsFilesWithSizeAndRebuildsWhenNamesChangeAtTheSameCount)
{
    BackupList list(folder(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString old = make(QStringLiteral("20240501-Survey.tvr3sql"),
                             QByteArray(1572864, 'x'), may1);
    make(QStringLiteral(".hidden"), "x", may1);
    ASSERT_EQ(list.update().value(), true);
    ASSERT_EQ(list.entries().size(), 1);
    EXPECT_EQ(list.entries()[0].fileSize, QStringLiteral("1 MB"));
    EXPECT_FALSE(list.entries()[0].fileDate.isEmpty());
    EXPECT_EQ(list.update().value(), false);

    // One copy pruned and one made: the same count, another list.
    QFile::remove(old);
    make(QStringLiteral("20240504-Survey.tvr3sql"), "y", may1.addDays(3));
    ASSERT_EQ(list.update().value(), true);
    ASSERT_EQ(list.entries().size(), 1);
    EXPECT_EQ(list.entries()[0].fileName, QStringLiteral("20240504-Survey.tvr3sql"));
}

TEST_F(BackupListTest, MissingFolderKeepsTheList)
{
    BackupList list(m_dir.filePath(QStringLiteral("nowhere")));
    const auto changed = list.update();
    ASSERT_TRUE(changed.ok());
    EXPECT_FALSE(changed.value());
    EXPECT_TRUE(list.entries().isEmpty());
}

TEST_F(BackupListTest, RestoreCopiesAndNeverReplacesAFile)
{
    const QString backup = make(QStringLiteral("20240501-Survey.tvr3sql"), "backup", may1);
    const QString target = m_dir.filePath(QStringLiteral("Survey.tvr3sql"));
    ASSERT_TRUE(BackupList::restoreBackup(backup, target).ok());
    QFile restored(target);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), QByteArray("backup"));
    restored.close();

    // Onto an existing file: refused, both files as they were, no stray copy.
    QFile::remove(target);
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const Status again = BackupList::restoreBackup(backup, target);
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(again.errorMessage().contains(QDir::toNativeSeparators(target)));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    QFile original(backup);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("backup"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Only an absolute path to an executable file can be the identification program; every
// refusal names the path.
TEST(PreferenceForm, ProgramProblem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("identify"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    for (const QString &path : {program, plain}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    EXPECT_TRUE(PreferenceForm::programProblem(program).isEmpty());
    for (const QString &bad : {plain, dir.path(), dir.filePath(QStringLiteral("missing")),
                               QStringLiteral("identify")})
        EXPECT_TRUE(PreferenceForm::programProblem(bad).contains(bad)) << bad.toStdString();
}

} // namespace
} // namespace tessivar::test
