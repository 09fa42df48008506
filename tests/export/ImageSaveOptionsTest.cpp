// The image options' rules and the chart image writers, checked by outside readers.
#include "export/ChartImageWriter.h"
#include "export/EVImageSaveOptions.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Each case sets a format index, a TIFF compression entry and a JPEG slider, then checks the
// results. A slider of 12 gives quality 1.0 and a slider of 6 gives 0.5. Quality is set only for
// JPEG and a compression tag only for TIFF. Format indexes 9 and -1 fall back to png, and TIFF
// entry 7 gives tag 0, like entry 0.
TEST(ImageSaveOptionsTest, FormatEntriesGiveTypeExtensionAndProperties)
{
    struct Case {
        int format;
        int tiffEntry;
        double slider;
        QString extension;
        QString type;
        std::optional<int> tiffTag;
        std::optional<float> quality;
    };
    const Case cases[] = {
        {0, 0, 12, "jpg", EVImageSaveOptions::JpegType, {}, 1.0f},
        {0, 0, 6, "jpg", EVImageSaveOptions::JpegType, {}, 0.5f},
        {1, 2, 6, "png", EVImageSaveOptions::PngType, {}, {}},
        {2, 0, 6, "pdf", EVImageSaveOptions::PdfType, {}, {}},
        {3, 0, 6, "tif", EVImageSaveOptions::TiffType, 0, {}},
        {3, 1, 6, "tif", EVImageSaveOptions::TiffType, 5, {}},
        {3, 2, 6, "tif", EVImageSaveOptions::TiffType, 32773, {}},
        {3, 7, 6, "tif", EVImageSaveOptions::TiffType, 0, {}},
        {9, 2, 6, "png", EVImageSaveOptions::PngType, {}, {}},
        {-1, 0, 6, "png", EVImageSaveOptions::PngType, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << "/" << c.tiffEntry);
        EVImageSaveOptions o;
        o.setImageFileType(c.format);
        o.setTiffCompression(c.tiffEntry);
        o.setJpegCompression(c.slider);
        EXPECT_EQ(o.extension(), c.extension);
        EXPECT_EQ(o.imageUTType(), c.type);
        EXPECT_EQ(o.tiffCompressionTag(), c.tiffTag);
        EXPECT_EQ(o.jpegQuality(), c.quality);
        // isPdf is true only for format index 2.
        EXPECT_EQ(o.isPdf(), c.format == 2);
    }
}

// When only one user dimension is positive, the other is scaled from the view's aspect. For
// example, 800x600 with width 1600 gives 1600x1200, and with height 300 gives 400x300. 333x100
// with width 1000 gives 1000x300, because 100*1000/333 is 300.3, cut to 300. Two positive values
// are used as they are, and a negative or both zero keep the view size.
TEST(ImageSaveOptionsTest, OutputSizeFromTheUserFields)
{
    struct Case {
        qint64 viewW, viewH, userW, userH, outW, outH;
    };
    const Case cases[] = {
        {800, 600, 1600, 0, 1600, 1200}, {800, 600, 0, 300, 400, 300},
        {800, 600, 1024, 768, 1024, 768}, {800, 600, 0, 0, 800, 600},
        {800, 600, -5, 100, 800, 600},   {800, 600, 100, -5, 800, 600},
        {333, 100, 1000, 0, 1000, 300},
        // A view without size keeps its size instead of dividing by it.
        {0, 0, 1600, 0, 0, 0},           {0, 0, 0, 300, 0, 0},
        {0, 0, 640, 480, 640, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewW << "x" << c.viewH << " " << c.userW << "x"
                                        << c.userH);
        EVImageSaveOptions o;
        o.setOutputWidth(c.viewW);
        o.setOutputHeight(c.viewH);
        o.setUserWidth(c.userW);
        o.setUserHeight(c.userH);
        // The output fields change only when updateOutputSize runs, so it must come after the user
        // fields are set.
        o.updateOutputSize();
        EXPECT_EQ(o.outputWidth(), c.outW);
        EXPECT_EQ(o.outputHeight(), c.outH);
    }
}

// A chart stand-in: white ground, a red bar in the left half, a text.
void paintBars(QPainter &p, const QSizeF &size)
{
    // The white ground and the bar at 10–40% of the width and 20–90% of the height are what the
    // pixel checks below rely on.
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    p.fillRect(QRectF(size.width() * 0.1, size.height() * 0.2, size.width() * 0.3,
                      size.height() * 0.7),
               QColor(200, 0, 0));
    p.setPen(Qt::black);
    p.drawText(QPointF(size.width() * 0.6, size.height() * 0.5), QStringLiteral("Sum s"));
    p.drawLine(QPointF(0, size.height() - 1), QPointF(size.width(), size.height() - 1));
}

// The process gets 20 seconds, and its standard output and error come back together, so a tool's
// complaints show up in the assertion text.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// Without the user size, the fractional view size is cut to 800x600. With it, width 1600 and
// height 0 scale the 800x600 view by 2, giving 1600x1200.
TEST(ImageSaveOptionsTest, BitmapSizeFromViewAndUserSize)
{
    EVImageSaveOptions o;
    o.setUserWidth(1600);
    o.setUserHeight(0);
    EXPECT_EQ(*ChartImageWriter::bitmapSize(o, {800.7, 600.2}, false), QSize(800, 600));
    EXPECT_EQ(*ChartImageWriter::bitmapSize(o, {800, 600}, true), QSize(1600, 1200));
    // A window still without size writes nothing and says why.
    const auto none = ChartImageWriter::bitmapSize(o, {0, 0}, true);
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(none.errorMessage().contains(QStringLiteral("0 x 0"))) << none.errorMessage().toStdString();
}

// The test is skipped when tiffinfo is not on the PATH. Compression entries 0, 1 and 2 must read
// back as None, LZW and PackBits, at the 400x200 pixel size passed in and with 8 bits per sample.
TEST(ImageSaveOptionsTest, TiffCompressionsAsReadByTiffinfo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tiffinfo")).isEmpty())
        GTEST_SKIP() << "tiffinfo missing (scripts/install-deps)";
    QTemporaryDir dir;
    struct Case {
        int entry;
        const char *reported;
    };
    const Case cases[] = {{0, "None"}, {1, "LZW"}, {2, "PackBits"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported);
        EVImageSaveOptions o;
        o.setImageFileType(EVImageSaveOptions::Tiff);
        o.setTiffCompression(c.entry);
        const QString path = dir.filePath(QStringLiteral("chart%1.tif").arg(c.entry));
        const auto written = ChartImageWriter::write(path, o, {200, 100}, {400, 200}, paintBars);
        ASSERT_TRUE(written.ok()) << written.errorMessage().toStdString();
        const QString info = run(QStringLiteral("tiffinfo"), {path});
        EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: ") +
                                  QLatin1String(c.reported)))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 400 Image Length: 200")))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 8"))) << info.toStdString();
    }
    // Only the finished files are left: no temporary names.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Only pdfimages is checked before skipping, although the test also runs pdfinfo. The page takes
// its 640x480 points from the drawing size, and a listing of exactly two lines is just pdfimages'
// header, so no raster image is embedded.
TEST(ImageSaveOptionsTest, PdfIsOneVectorPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir dir;
    EVImageSaveOptions o;
    o.setImageFileType(EVImageSaveOptions::Pdf);
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(ChartImageWriter::write(path, o, {640, 480}, {1, 1}, paintBars).ok());
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("640 x 480 pts"))) << info.toStdString();
    const QStringList images =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << "header lines only: " << images.join("\n").toStdString();
}

// Width 1000 with height 0 on a 200x100 drawing gives 1000x500, a scale of 5. Pixel (250, 275)
// maps back to (50, 55), inside the bar, which spans x 20–80 and y 20–90. Pixel (900, 50) maps to
// (180, 10) on the white ground, where a high green value rules out red.
TEST(ImageSaveOptionsTest, PngAndJpegAtTheUserSizeWithTheDrawingScaled)
{
    QTemporaryDir dir;
    for (int format : {EVImageSaveOptions::Png, EVImageSaveOptions::Jpeg}) {
        SCOPED_TRACE(format);
        EVImageSaveOptions o;
        o.setImageFileType(format);
        o.setUserWidth(1000);
        o.setUserHeight(0);
        const QSize pixels = *ChartImageWriter::bitmapSize(o, {200, 100}, true);
        const QString path = dir.filePath(QStringLiteral("chart.") + o.extension());
        ASSERT_TRUE(ChartImageWriter::write(path, o, {200, 100}, pixels, paintBars).ok());
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(1000, 500));
        // The bar's centre, scaled by 5: red; right of it: white.
        const QColor bar = image.pixelColor(250, 275);
        EXPECT_GT(bar.red(), 180);
        EXPECT_LT(bar.green(), 40);
        EXPECT_GT(image.pixelColor(900, 50).green(), 240);
    }
}

// A path inside folders that do not exist must fail for the default format, then for TIFF and PDF,
// and each error message must contain the path.
TEST(ImageSaveOptionsTest, FailedWriteNamesThePathAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/chart.png"));
    EVImageSaveOptions o;
    const auto failed = ChartImageWriter::write(missing, o, {20, 10}, {20, 10}, paintBars);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains(missing));

    for (int format : {EVImageSaveOptions::Tiff, EVImageSaveOptions::Pdf}) {
        o.setImageFileType(format);
        const auto bad = ChartImageWriter::write(missing, o, {20, 10}, {20, 10}, paintBars);
        ASSERT_FALSE(bad.ok());
        EXPECT_TRUE(bad.errorMessage().contains(missing)) << bad.errorMessage().toStdString();
    }
    // A PDF of no size is refused and the file there stays as it was.
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    o.setImageFileType(EVImageSaveOptions::Pdf);
    // A zero drawing size makes the PDF write fail, and the bytes already in the file must stay
    // unchanged.
    EXPECT_FALSE(ChartImageWriter::write(kept, o, {0, 0}, {1, 1}, paintBars).ok());
    QFile again(kept);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
}

} // namespace
} // namespace tessivar::test
