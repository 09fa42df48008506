/*
 * Tests EVCallViewPrint: the page-size and scale helpers, painting a stretch of calls and counting
 * how many were drawn, and writing a one-page PDF. The PDF is inspected with the external pdfinfo
 * and pdfimages tools. layoutOf builds the shared layout of evenly spaced calls, and run captures
 * a tool's standard output.
 */
#include "browser/EVCallViewPrint.h"
#include "support/TempHome.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// Builds count calls 70 ms apart, each 5 ms long with the same points. Only the second call has a
// species, so calls with and without one are both drawn.
CallDisplayLayout layoutOf(int count)
{
    std::vector<BrowserCall> calls;
    for (int i = 0; i < count; ++i) {
        BrowserCall c;
        c.sizeMs = 5.0;
        c.startMs = 70.0 * i;
        c.callNumber = i + 1;
        c.hasSpecies = i == 1;
        c.discrSpecies = QStringLiteral("Ppip");
        c.discrProb = 0.9;
        c.points = {0.0, 80.0, 2.5, 60.0, 5.0, 40.0};
        calls.push_back(c);
    }
    CallDisplayLayout layout;
    // The view height of 390 matches the height passed to pageRect in the tests below.
    layout.setViewSize(800.0, 390.0);
    layout.setCalls(calls);
    return layout;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 20 s and names the program on failure. Whatever standard output exists is
    // returned even after a timeout.
    EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(EVCallViewPrint, PageRectangleAndScale)
{
    // A 540 x 780 page with a 390-high view gives 1080 x 520. The height ratio 520 / 390 = 4/3 is
    // the same factor printPixelPerMS applies to 10 px/ms.
    const QSizeF rect = EVCallViewPrint::pageRect({540.0, 780.0}, 390.0);
    EXPECT_EQ(rect, QSizeF(1080.0, 520.0));
    EXPECT_DOUBLE_EQ(EVCallViewPrint::printPixelPerMS(10.0, rect.height(), 390.0), 10.0 * 4.0 / 3.0);
    // The printed stretch starts 30 before the requested position: 250 becomes 220.
    EXPECT_DOUBLE_EQ(EVCallViewPrint::startAt(250.0), 220.0);
    // A zero view height yields an empty rectangle.
    EXPECT_TRUE(EVCallViewPrint::pageRect({540.0, 780.0}, 0.0).isEmpty());
}

TEST(EVCallViewPrint, CallsStartingWithinThePrintedStretchAreDrawn)
{
    // Columns start at 30, 110, 190, ... (gap 30, width 50 at 10 px/ms).
    const CallDisplayLayout layout = layoutOf(10);
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    struct Case {
        double startAt;
        double width;
        int expected;
    };
    // A call counts when its column's left edge lies within startAt to startAt + width, both ends
    // included. Starting at 110 with width 80 reaches exactly 190.
    for (const Case c : {Case{110.0, 80.0, 2},   // 110 and 190 on both edges
                         Case{111.0, 80.0, 1},   // 190 only
                         Case{110.0, 79.0, 1},   // 190 one point beyond
                         Case{0.0, 1000.0, 10}}) {
        // The image is cleared and a new painter is made each round, so each count comes from one
        // paint call alone.
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_EQ(EVCallViewPrint::paint(painter, {c.width, 300.0}, layout, 10.0, c.startAt),
                  c.expected)
            << c.startAt << " " << c.width;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    // An empty layout draws nothing and reports 0.
    EXPECT_EQ(EVCallViewPrint::paint(painter, {400.0, 300.0}, layoutOf(0), 10.0, 0.0), 0);
}

TEST(EVCallViewPrint, WritesOneVectorPageWithTitleAndCreator)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("calls.pdf"));
    const CallDisplayLayout layout = layoutOf(12);
    const QSizeF size = EVCallViewPrint::pageRect({540.0, 780.0}, 390.0);
    // 40/3 px/ms is 10 × 4/3, the print scale the first test derives for this page.
    ASSERT_TRUE(EVCallViewPrint::writePdf(path, QStringLiteral("Survey BRW-1 - File browser"), size,
                                    layout, 40.0 / 3.0, 0.0));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpression title(QStringLiteral("Title:\\s+Survey BRW-1 - File browser"));
    EXPECT_TRUE(info.contains(title))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tessivar 2"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    // The page size in points equals pageRect's result, so that rectangle is measured in PDF
    // points.
    EXPECT_TRUE(info.contains(QStringLiteral("1080 x 520 pts"))) << info.toStdString();
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                   .split(u'\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two header lines before any image rows.
    EXPECT_EQ(images.size(), 2) << "only the two header lines"; // no bitmaps inside

    // A target whose folder cannot exist (a file stands in its place): an error naming the
    // file, and nothing written.
    const QString blocker = home.file(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString target = blocker + QStringLiteral("/calls.pdf");
    // writePdf reports failure through a Status rather than a bool, so its message can be checked.
    const Status refused = EVCallViewPrint::writePdf(target, QString(), size, layout, 10.0, 0.0);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(target)) << qPrintable(refused.errorMessage());
}
