// The HTML reports' files: the temporary report folder that each report replaces, the
// user's copy of it that is never overwritten, and the template problems that are logged.
#include "reports/ReportFolder.h"
#include "reports/QtPrinters.h"
#include "support/MessageLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// A missing or unreadable file reads as "<missing>", so a comparison fails with a visible value
// instead of matching empty contents.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // ASSERT inside a helper needs the helper's void return type; WriteOnly replaces any earlier
    // contents.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(ReportFolderTest, EachReportReplacesTheWholeFolder)
{
    QTemporaryDir root;
    auto first = ReportFolder::writeReport(root.path(), QStringLiteral("ActivityReport"),
                                           QStringLiteral("ActivityReport.html"),
                                           QStringLiteral("<p>Wald & Wiese</p>"));
    ASSERT_TRUE(first.ok()) << first.errorMessage().toStdString();
    EXPECT_EQ(*first, root.filePath(ReportFolder::ApplicationId
                                    + QStringLiteral("/ActivityReport/ActivityReport.html")));
    EXPECT_EQ(contents(*first), QByteArray("<p>Wald & Wiese</p>"));
    // The stray file beside the report shows that the next call clears the whole folder, not just
    // the file it rewrites.
    const QString stray = QFileInfo(*first).dir().filePath(QStringLiteral("old.png"));
    write(stray, "left from before");

    auto second = ReportFolder::writeReport(root.path(), QStringLiteral("ActivityReport"),
                                            QStringLiteral("ActivityReport.html"),
                                            QString::fromUtf8("<p>Mühlenteich</p>"));
    ASSERT_TRUE(second.ok());
    // Non-ASCII text is written as UTF-8.
    EXPECT_EQ(contents(*second), QString::fromUtf8("<p>Mühlenteich</p>").toUtf8());
    EXPECT_FALSE(QFile::exists(stray));
}

TEST(ReportFolderTest, AFolderThatCannotBeMadeIsAnErrorNamingIt)
{
    QTemporaryDir root;
    // A file where the application's folder should be.
    write(root.filePath(ReportFolder::ApplicationId), "not a folder");
    // With a plain file in the way, writeReport fails, and the error names the report folder.
    auto written = ReportFolder::writeReport(root.path(), QStringLiteral("ActivityReport"),
                                             QStringLiteral("ActivityReport.html"),
                                             QStringLiteral("x"));
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.errorMessage().contains(QStringLiteral("ActivityReport")))
        << written.errorMessage().toStdString();
}

TEST(ReportFolderTest, ASecondCopyIntoTheSameFolderFailsAndKeepsTheFirst)
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("ActivityReport"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/images")));
    write(source + QStringLiteral("/ActivityReport.html"), "first");
    write(source + QStringLiteral("/images/Yes.png"), "png");
    const QString target = root.filePath(QStringLiteral("Chosen"));
    ASSERT_TRUE(QDir().mkpath(target));

    // The copy lands inside target under the source folder's own name, with the images subfolder
    // included.
    auto copy = ReportFolder::copyFolder(source, target);
    ASSERT_TRUE(copy.ok()) << copy.errorMessage().toStdString();
    EXPECT_EQ(*copy, QDir(target).filePath(QStringLiteral("ActivityReport")));
    EXPECT_EQ(contents(*copy + QStringLiteral("/images/Yes.png")), QByteArray("png"));

    write(source + QStringLiteral("/ActivityReport.html"), "second");
    // The source has changed, but a folder of that name already exists in target. The copy
    // therefore fails and the earlier copy keeps "first".
    auto again = ReportFolder::copyFolder(source, target);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.errorMessage().contains(QStringLiteral("already exists")))
        << again.errorMessage().toStdString();
    EXPECT_EQ(contents(*copy + QStringLiteral("/ActivityReport.html")), QByteArray("first"));
}

TEST(ReportFolderTest, TemplateProblemsAreLoggedAndAMissingTemplateIsAnError)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("t.html"));
    write(path, "<p>{{ comment }}</p>{% nosuchmarker %}");
    // The log is created before render, so the problem reported during the call can be checked.
    MessageLog log("tessivar.reports");
    auto text = ReportFolder::render(path, {{QStringLiteral("comment"), QStringLiteral("hi")}},
                                     nullptr);
    ASSERT_TRUE(text.ok()) << text.errorMessage().toStdString();
    // An unknown tag does not fail the render: the variable is still filled and the problem only
    // goes to the log.
    EXPECT_TRUE(text->startsWith(QStringLiteral("<p>hi</p>"))) << text->toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Template error: "))) << log.messages().join('\n')
                                                                         .toStdString();

    // A template file that does not exist is an error naming that file.
    auto missing = ReportFolder::render(root.filePath(QStringLiteral("none.html")), {}, nullptr);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("none.html")));
}

} // namespace
} // namespace tessivar::test
