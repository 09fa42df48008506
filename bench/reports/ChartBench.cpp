// The activity chart's drawing: a frame of 200 columns by 10 displayed rows painted into a
// 1600 x 1200 image (what a zoom or pan step repaints), the same chart as a vector PDF, and
// a 4000 x 3000 PackBits TIFF of it. Beside each figure its floor: filling the same image
// with one colour, and a plain write of a file of the same size.
#include "export/ChartImageWriter.h"
#include "reports/ActivityChart.h"
#include "ui/ChartPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace tessivar {
namespace {

// Fonts need a GUI application; the benchmark's own main makes none.
void ensureGuiApplication()
{
    // The count and the name are static because a Qt application object keeps referring to argc
    // and argv for as long as it lives, so they must outlive it.
    static int argc = 1;
    static char name[] = "bench_reports";
    static char *argv[] = {name, nullptr};
    // Any application object that already exists, even a non-GUI one, turns this into a no-op. The
    // offscreen platform is set before construction so no display is needed, and the static object
    // lasts until the program ends.
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A report of 200 nights by 10 taxa and the picture the chart sheet makes of it, stacked.
ChartPicture chartPicture()
{
    QStringList taxa;
    for (int t = 0; t < 10; ++t)
        taxa.append(QStringLiteral("Taxon%1").arg(t));
    ActivityReportTable table = ActivityReportTable::withTaxonRows(taxa);
    // Columns S-000 to S-199 use one string as both identifier and label. Every row from 1 gets
    // (c*7 + r*13) mod 50, so column 0 row 1 holds 13 and column 1 row 1 holds 20, always within 0
    // to 49. Row 0 gets no values.
    for (int c = 0; c < 200; ++c) {
        const QString id = QStringLiteral("S-%1").arg(c, 3, 10, QLatin1Char('0'));
        table.columns.append({id, id});
        for (int r = 1; r < table.tableData.size(); ++r)
            table.tableData[r].values.insert(id, double((c * 7 + r * 13) % 50));
    }
    QList<int> displayed;
    for (int i = 0; i < 10; ++i)
        displayed.append(i);
    ActivityChartOptions options;
    options.barBaseVary = true;
    ActivityChart chart;
    // The width callback counts 8 units per character, so a label such as S-000 measures 40.
    chart.setupGraph(table, options, 1600, [](const QString &s) { return 8.0 * s.size(); });
    chart.applyValueScale(table, displayed, options, QStringLiteral("Seconds"));
    chart.rebuildPlots(table, displayed, options);

    // Padding, axis ranges, the major interval and the turned x labels are copied from the
    // laid-out chart, so the benchmarks below paint from this value alone.
    ChartPicture p;
    p.padding = QMarginsF(chart.paddingLeft(), chart.paddingTop(), chart.paddingRight(),
                          chart.paddingBottom());
    p.x = {chart.xRange().location, chart.xRange().length};
    p.y = {chart.yRange().location, chart.yRange().length};
    p.yMajor = chart.yMajorInterval();
    for (const auto &l : chart.labels().labels)
        p.xLabels.append({l.tick, l.text});
    p.xLabelsTurned = chart.labels().turned;
    for (int s = 0; s < chart.plots().size(); ++s) {
        ChartPicture::Series series;
        series.name = chart.plots()[s];
        // Hues step by 36 degrees, so series 0, 1 and 2 get hues 0, 36 and 72.
        series.color = QColor::fromHsv(s * 36, 200, 220);
        series.width = chart.bars().width;
        // QList::value yields 0 when a series has no offset entry.
        series.offset = chart.bars().offsets.value(s);
        for (int c = 0; c < table.columns.size(); ++c) {
            const auto e = ActivityChartGeometry::barExtent(
                table, chart.plots(), s, table.columns[c].identifier, true);
            // Each bar sits at its column index as x and runs from the extent's base to its tip.
            series.bars.append({double(c), e.base, e.tip});
        }
        p.series.append(series);
    }
    return p;
}

void plainWrite(const QString &path, qint64 bytes)
{
    // The 1 MiB block is built once. A request of 2.5 MiB writes 1 MiB, 1 MiB, then 0.5 MiB, and 0
    // bytes leaves an empty file. A failed open returns quietly, so the floor then times nothing.
    static const QByteArray block(1 << 20, 'x');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (qint64 left = bytes; left > 0; left -= block.size())
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    file.close();
}

template <typename F>
double millisecondsOf(F &&f)
{
    // A steady clock keeps wall-clock adjustments out of the figure.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_ChartFrame200x10(benchmark::State &state)
{
    ensureGuiApplication();
    const ChartPicture picture = chartPicture();
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    double floorMs = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartPainter::paint(painter, QSizeF(1600, 1200), picture);
        painter.end();
        // Passing the pixels to DoNotOptimize keeps the paint from being treated as unused.
        benchmark::DoNotOptimize(image.constBits());
        // The white fill is timed by its own clock while the benchmark is paused, so it resets the
        // image for the next frame without counting in the frame's figure.
        state.PauseTiming();
        floorMs += millisecondsOf([&] { image.fill(Qt::white); });
        state.ResumeTiming();
    }
    // The floor total is divided by the iteration count, giving a mean per frame.
    state.counters["floor_ms"] = floorMs / double(state.iterations());
}
BENCHMARK(BM_ChartFrame200x10)->Unit(benchmark::kMillisecond);

void BM_ChartPdf200x10(benchmark::State &state)
{
    ensureGuiApplication();
    const ChartPicture picture = chartPicture();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    const auto paint = [&](QPainter &p, const QSizeF &size) {
        ChartPainter::paint(p, size, picture);
    };
    double floorMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // Each iteration writes the same path again, and the size read afterwards sets how much
        // the plain write puts into the file named plain.
        const auto written = ChartImageWriter::writePdf(path, QSizeF(1600, 1200), paint);
        if (!written)
            state.SkipWithError(qPrintable(written.errorMessage()));
        state.PauseTiming();
        bytes = QFileInfo(path).size();
        floorMs += millisecondsOf([&] { plainWrite(dir.filePath(QStringLiteral("plain")), bytes); });
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    // kB counts 1024-byte units, while the TIFF's MB below counts millions of bytes.
    state.counters["kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_ChartPdf200x10)->Unit(benchmark::kMillisecond);

void BM_ChartTiffPackBits4000x3000(benchmark::State &state)
{
    ensureGuiApplication();
    const ChartPicture picture = chartPicture();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.tif"));
    const auto paint = [&](QPainter &p, const QSizeF &size) {
        ChartPainter::paint(p, size, picture);
    };
    EVImageSaveOptions options;
    options.setImageFileType(EVImageSaveOptions::Tiff);
    options.setTiffCompression(2);
    double floorMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // A painting size of 1600 x 1200 and an image size of 4000 x 3000 are passed.
        const auto written = ChartImageWriter::write(path, options, QSizeF(1600, 1200),
                                                     QSize(4000, 3000), paint);
        if (!written)
            state.SkipWithError(qPrintable(written.errorMessage()));
        state.PauseTiming();
        bytes = QFileInfo(path).size();
        const QString plain = dir.filePath(QStringLiteral("plain"));
        floorMs += millisecondsOf([&] { plainWrite(plain, bytes); });
        // Both files are removed while paused, so every timed write starts with no file at either
        // path.
        QFile::remove(plain);
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = floorMs / double(state.iterations());
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ChartTiffPackBits4000x3000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar
