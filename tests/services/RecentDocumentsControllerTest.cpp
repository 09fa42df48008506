#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

class RecentDocumentsControllerTest : public ::testing::Test {
protected:
    RecentDocumentsControllerTest() { controller.setClock([this] { return clock; }); }

    // A database file of `bytes` bytes last changed at `modified`.
    QUrl makeFile(const QString &name, qint64 bytes, const QDateTime &modified)
    {
        QFile file(home.file(name));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.resize(bytes));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return QUrl::fromLocalFile(home.file(name));
    }

    // Rows as "name size date", size and date "-" when absent.
    QStringList rows() const
    {
        QStringList result;
        for (const RecentDocument &r : controller.arrangedObjects()) {
            result << QStringLiteral("%1 %2 %3").arg(
                r.url, r.fileSize ? QString::number(*r.fileSize) : QStringLiteral("-"),
                r.modDate ? r.modDate->toString(Qt::ISODate) : QStringLiteral("-"));
        }
        return result;
    }

    test::TempHome home;
    std::unique_ptr<QSettings> settings = home.settings();
    Preferences prefs{settings.get(), home.documentsFolder()};
    RecentDocumentsController controller{&prefs};
    QDateTime clock = QDateTime(QDate(2024, 6, 1), QTime(12, 0));
};

TEST_F(RecentDocumentsControllerTest, LaunchAndLaterNotesFollowTheRules)
{
    const QDateTime day1(QDate(2024, 5, 1), QTime(8, 0));
    const QDateTime day2(QDate(2024, 5, 2), QTime(8, 0));
    const QDateTime day3(QDate(2024, 5, 3), QTime(8, 0));
    const QUrl big = makeFile("Big.tvr3sql", 3 * 1024 * 1024 + 512 * 1024, day1);
    const QUrl small = makeFile("Small.tvr3sql", 1024 * 1024, day2);
    const QUrl gone = QUrl::fromLocalFile(home.file("Gone.tvr3sql"));
    const QUrl never = QUrl::fromLocalFile(home.file("Never.tvr3sql"));
    prefs.setValue(RecentDocumentsController::preferenceKey(),
                   QStringList{big.toString(), gone.toString(), small.toString()});

    struct Step {
        const char *name;
        std::function<void()> run;
        QStringList rows;
    };
    const Step steps[] = {
        // Launch: fractional mebibytes; a missing file has neither date nor size and
        // sorts last.
        {"launch", [&] { controller.loadRecentDocuments(); },
         {"Small.tvr3sql 1 2024-05-02T08:00:00", "Big.tvr3sql 3.5 2024-05-01T08:00:00",
          "Gone.tvr3sql - -"}},
        // A refreshed record takes whole mebibytes and moves by its new date.
        {"big changed and noted",
         [&] {
             makeFile("Big.tvr3sql", 3 * 1024 * 1024 + 512 * 1024, day3);
             controller.noteNewRecentDocumentURL(big);
         },
         {"Big.tvr3sql 3 2024-05-03T08:00:00", "Small.tvr3sql 1 2024-05-02T08:00:00",
          "Gone.tvr3sql - -"}},
        // A listed file that is missing gets the current date and size 0.
        {"gone noted", [&] { controller.noteNewRecentDocumentURL(gone); },
         {"Gone.tvr3sql 0 2024-06-01T12:00:00", "Big.tvr3sql 3 2024-05-03T08:00:00",
          "Small.tvr3sql 1 2024-05-02T08:00:00"}},
        // A new record for a missing file has neither, and keeps its row.
        {"never noted", [&] { controller.noteNewRecentDocumentURL(never); },
         {"Gone.tvr3sql 0 2024-06-01T12:00:00", "Big.tvr3sql 3 2024-05-03T08:00:00",
          "Small.tvr3sql 1 2024-05-02T08:00:00", "Never.tvr3sql - -"}},
        // Noting a listed file again adds no second record.
        {"small noted twice",
         [&] {
             controller.noteNewRecentDocumentURL(small);
             controller.noteNewRecentDocumentURL(small);
         },
         {"Gone.tvr3sql 0 2024-06-01T12:00:00", "Big.tvr3sql 3 2024-05-03T08:00:00",
          "Small.tvr3sql 1 2024-05-02T08:00:00", "Never.tvr3sql - -"}},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(rows(), step.rows) << step.name;
    }

    // The recent list: last noted first, each file once; the next launch reads it.
    EXPECT_EQ(controller.recentDocumentURLs(), (QList<QUrl>{small, never, gone, big}));
    controller.loadRecentDocuments();
    EXPECT_EQ(controller.arrangedObjects().size(), 4);
}

TEST_F(RecentDocumentsControllerTest, RecentListKeepsTheNewestTen)
{
    QList<QUrl> noted;
    for (int i = 0; i < 12; ++i) {
        noted.prepend(QUrl::fromLocalFile(home.file(QStringLiteral("db%1.tvr3sql").arg(i))));
        controller.noteNewRecentDocumentURL(noted.first());
    }
    EXPECT_EQ(controller.recentDocumentURLs(), noted.first(10));
}

TEST_F(RecentDocumentsControllerTest, UnreadableListGivesNoRecords)
{
    prefs.setValue(RecentDocumentsController::preferenceKey(), 42);
    controller.loadRecentDocuments();
    EXPECT_TRUE(controller.arrangedObjects().isEmpty());
    EXPECT_EQ(prefs.value(RecentDocumentsController::preferenceKey()).toInt(), 42);
}

} // namespace
