// The call browser's measured paths: the sonagram preview of 10 s at 500 kHz (9764
// columns) beside its floor, a plain read of the file plus the same number of 512-point
// FFTs with one plan; the default 2 s preview and its GUI-thread share (the request and
// the paint of the pane); the layout of 1,000 calls and a paint of the call view at two
// scales; the window opened on 1,000 selected recordings; the flag buttons' counts on the
// large survey beside raw SQLite; and the PDF page of 1,000 calls.
#include "browser/CallDisplayLayout.h"
#include "browser/EVCallViewPrint.h"
#include "browser/RecordingFlags.h"
#include "browser/FFTAnalyzer.h"
#include "browser/SonagramPreviewer.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/EVFileBrowser.h"
#include "browser/ui/SonaPreviewView.h"
#include "dsp/RealFft.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "store/ObjectContext.h"
#include "model/Recording.h"
#include "store/FetchRequest.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"
#include "support/SignalGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

QApplication *application()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_browser";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

QTemporaryDir &benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// 10 s at 500 kHz: bat calls every 70 ms over noise, written once per process.
QString tenSecondRecording()
{
    static const QString path = [] {
        test::SignalPlan plan;
        plan.durationMs = 10000.0;
        plan.calls = test::callTrain(140, 20.0, 70.0, {0.0, 5.0, 85.0, 38.0, 0.5});
        plan.noiseLevel = 0.004;
        const QString p = benchFolder().filePath(QStringLiteral("ten.raw"));
        (void)test::writeRaw(p, test::toRawSamples(test::generateSignal(plan)));
        return p;
    }();
    return path;
}

SonagramPreviewer::Parameters previewParameters(int previewLength)
{
    SonagramPreviewer::Parameters p;
    p.recordingKey = QStringLiteral("bench");
    p.soundPath = tenSecondRecording();
    p.previewLength = previewLength;
    p.activeChannel = 1;
    p.viewWidth = 1000.0;
    return p;
}

// Load and bitmap, as the worker runs them; Arg: "SonaPreviewLength".
void BM_PreviewLoadAndBitmap(benchmark::State &state)
{
    const FFTAnalyzer analyzer;
    const auto p = previewParameters(int(state.range(0)));
    int columns = 0;
    for (auto _ : state) {
        const auto preview = SonagramPreviewer::compute(analyzer, p);
        columns = preview.image.width();
        benchmark::DoNotOptimize(preview.image.constBits());
    }
    state.counters["columns"] = columns;
}
BENCHMARK(BM_PreviewLoadAndBitmap)->Arg(9)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the file read plainly and 9764 FFTs of 512 points with one plan.
void BM_PreviewFloor(benchmark::State &state)
{
    const QString path = tenSecondRecording();
    const RealFft &fft = RealFft::forSize(512);
    RealFft::Work work(512);
    for (auto _ : state) {
        QFile file(path);
        (void)file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
        for (int j = 0; j < 9764; ++j) {
            for (int n = 0; n < 512; ++n)
                work.real()[n] = float(samples[j * 512 + n]);
            fft.forward(work);
        }
        benchmark::DoNotOptimize(work.spectrum());
    }
}
BENCHMARK(BM_PreviewFloor)->Unit(benchmark::kMillisecond);

// What the GUI thread does for a preview: the request (a look at the file) and the paint
// of a 1000 x 125 pane with the default 2 s picture.
void BM_PreviewGuiShare(benchmark::State &state)
{
    application();
    const FFTAnalyzer analyzer;
    const auto p = previewParameters(1);
    const QImage image = SonagramPreviewer::compute(analyzer, p).image;
    SonaPreviewView view;
    view.resize(1000, 125);
    view.setPixelsPerKHz(1.0);
    view.setResultText(QStringLiteral("Ppip 87%, Pnat 10%"));
    QImage target(1000, 125, QImage::Format_ARGB32_Premultiplied);
    SonagramPreviewer previewer;
    for (auto _ : state) {
        previewer.request(p);
        view.setImage(image);
        view.render(&target);
        previewer.cancel();
        previewer.waitForDone();
    }
}
BENCHMARK(BM_PreviewGuiShare)->Unit(benchmark::kMillisecond);

std::vector<BrowserCall> thousandCalls()
{
    std::vector<BrowserCall> calls;
    for (int i = 0; i < 1000; ++i) {
        BrowserCall c;
        c.sizeMs = 5.0;
        c.startMs = 20.0 + 70.0 * i;
        c.callNumber = i + 1;
        c.hasSpecies = i % 3 == 0;
        c.discrSpecies = QStringLiteral("Ppip");
        c.discrProb = 0.8;
        for (int k = 0; k <= 50; ++k) {
            c.points.push_back(k * 0.1);
            c.points.push_back(85.0 - k);
        }
        calls.push_back(std::move(c));
    }
    return calls;
}

void BM_LayoutThousandCalls(benchmark::State &state)
{
    const auto calls = thousandCalls();
    for (auto _ : state) {
        CallDisplayLayout layout;
        layout.setViewSize(900, 330);
        layout.setCalls(calls);
        benchmark::DoNotOptimize(layout.width());
    }
}
BENCHMARK(BM_LayoutThousandCalls)->Unit(benchmark::kMillisecond);

// A paint of the call view, 900 x 330, at pixelPerMS 10 or 1280 (Arg), scrolled to the
// middle of 1,000 calls.
void BM_PaintThousandCalls(benchmark::State &state)
{
    application();
    EVCustomCallView view;
    view.resize(900, 350);
    view.layout().setViewSize(900, 330);
    view.layout().setCalls(thousandCalls());
    view.setContent(EVCustomCallView::Content::Calls);
    while (view.layout().pixelPerMS() < double(state.range(0)))
        view.layout().zoomIn();
    view.layoutChanged();
    view.layout().selectCallAt(500);
    view.showSelection();
    QImage target(900, 350, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&target);
    state.counters["calls"] = view.lastPaintedCallCount();
}
BENCHMARK(BM_PaintThousandCalls)->Arg(10)->Arg(1280)->Unit(benchmark::kMillisecond);

// The window opened on 1,000 selected recordings: nothing is read for them, and the
// document's context registers no records for them.
void BM_OpenOnThousandSelected(benchmark::State &state)
{
    application();
    DocumentSettings settings;
    settings.documentsFolder = benchFolder().path();
    auto document = EVDocument::createNew(benchFolder().filePath(QStringLiteral("B.tvr3sql")),
                                          settings);
    if (!document) {
        skipWithError(state, document.errorMessage());
        return;
    }
    QList<ObjectId> ids;
    for (int i = 1; i <= 1000; ++i)
        ids.append(ObjectId(QStringLiteral("Recording"), i, QString()));
    (*document)->selection()->setSelectedRecordings(ids);
    const qsizetype before = (*document)->managedObjectContext()->registeredObjectCount();
    BrowserServices services;
    qsizetype added = 0;
    for (auto _ : state) {
        EVFileBrowser browser(document->get(), services);
        browser.resize(1100, 560);
        browser.show();
        QCoreApplication::processEvents();
        added = (*document)->managedObjectContext()->registeredObjectCount() - before;
    }
    state.counters["recordsRegistered"] = double(added);
}
BENCHMARK(BM_OpenOnThousandSelected)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar

namespace tessivar {
namespace {

// The flag buttons' state for 1,000 and 100,000 selected recordings of the 1,000,000
// recording survey: three counts, beside the same three COUNTs through sqlite3 alone.
void BM_FlagStateLargeSurvey(benchmark::State &state)
{
    const BenchSurvey survey = openLargeSurvey(state);
    if (!survey.store)
        return;
    ObjectContext context(survey.store);
    FetchRequest request(Recording::EntityName);
    request.limit = int(state.range(0));
    const auto ids = context.fetchIds(request);
    if (!ids) {
        skipWithError(state, ids.errorMessage());
        return;
    }
    QStringList keys;
    for (const ObjectId &id : *ids)
        keys.append(QString::number(id.primaryKey()));
    RawSqlite raw(survey.path);
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        for (auto flag : {RecordingFlags::Flag::Marked, RecordingFlags::Flag::Audited,
                          RecordingFlags::Flag::Unsafe})
            benchmark::DoNotOptimize(RecordingFlags::state(context, *ids, flag));
        clock.stopOurs();
        state.PauseTiming();
        clock.startFloor();
        for (const char *column : {"marked", "audited", "unsafe"})
            if (!raw.readAllOrSkip(state, QStringLiteral("SELECT COUNT(*) FROM \"Recording\" "
                                                         "WHERE \"Z_PK\" IN (%1) AND \"%2\" = 1")
                                              .arg(keys.join(u','), QLatin1String(column))))
                return;
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
}
BENCHMARK(BM_FlagStateLargeSurvey)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The PDF page of 1,000 calls: Arg 0 the page of one view (1080 x 520, what the browser
// prints), Arg 1 a page wide enough for every call.
void BM_PdfOfThousandCalls(benchmark::State &state)
{
    application(); // fonts
    CallDisplayLayout layout;
    layout.setViewSize(900, 390);
    layout.setCalls(thousandCalls());
    const QString path = benchFolder().filePath(QStringLiteral("calls.pdf"));
    const QSizeF page = state.range(0) ? QSizeF(layout.width() + 60.0, 520.0)
                                       : QSizeF(1080.0, 520.0);
    int printed = 0;
    for (auto _ : state) {
        const Status written = EVCallViewPrint::writePdf(path, QStringLiteral("Calls"), page, layout,
                                                   40.0 / 3.0, -30.0);
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter counter(&probe);
        printed = EVCallViewPrint::paint(counter, page, layout, 40.0 / 3.0, -30.0);
        if (!written) {
            skipWithError(state, written.errorMessage());
            return;
        }
    }
    state.counters["calls"] = printed;
}
BENCHMARK(BM_PdfOfThousandCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tessivar
