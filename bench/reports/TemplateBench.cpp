// The activity report's template filled with 200 data lines of 60 fields (12,000 cells),
// beside its floor: a plain read of the same template file plus the table's HTML put
// together by hand (text appended cell by cell, no engine).
#include "reports/templates/RegexTemplateMatcher.h"
#include "reports/templates/TemplateEngine.h"
#include "reports/templates/ZPTemplateFilterExtensions.h"
#include "support/BenchProcess.h"
#include "support/RawSqlite.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace tessivar {
namespace {

constexpr int Lines = 200;
// Lines times Fields, 200 x 60, gives the cells counter's 12,000.
constexpr int Fields = 60;

QString templatePath()
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/ReportActivityTemplate.html");
}

QVariantMap reportVariables()
{
    // The first header is Taxon, and header f names day f mod 30 + 1: f = 1 gives 2024-06-02, f =
    // 29 gives 2024-06-30 and f = 30 wraps to 2024-06-01, so day labels repeat.
    QVariantList headers{QStringLiteral("Taxon")};
    for (int f = 1; f < Fields; ++f)
        headers.append(QStringLiteral("2024-06-%1").arg(f % 30 + 1, 2, 10, QLatin1Char('0')));
    QVariantList data;
    for (int line = 0; line < Lines; ++line) {
        QVariantList row{QStringLiteral("Taxon %1").arg(line)};
        for (int f = 1; f < Fields; ++f)
            row.append(QString::number((line * 31 + f * 7) % 97));
        data.append(QVariant(row));
    }
    return {{QStringLiteral("headers"), headers},
            {QStringLiteral("data"), data},
            {QStringLiteral("actType"), QStringLiteral("sequences per hour (night)")},
            {QStringLiteral("comment"), QString()}};
}

// The floor: the template file read plainly, and the table's HTML put together by hand.
qsizetype handFill(const QVariantMap &vars)
{
    QFile file(templatePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The template is read and decoded only for its length, and the hand-built table is never
    // merged into it.
    const QString text = QString::fromUtf8(file.readAll());
    QString html;
    html.reserve(text.size() + 160000);
    html += QStringLiteral("<tr>");
    for (const QVariant &h : vars.value(QStringLiteral("headers")).toList())
        html += QStringLiteral("<th scope=\"col\">") + h.toString() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (const QVariant &row : vars.value(QStringLiteral("data")).toList()) {
        html += QStringLiteral("<tr>");
        for (const QVariant &cell : row.toList())
            html += QStringLiteral("<td>") + cell.toString() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    benchmark::DoNotOptimize(html.constData());
    // Returns the built HTML's length plus the template's, or -1 when the file cannot be opened,
    // which the benchmark turns into a skip.
    return html.size() + text.size();
}

void BM_RenderActivityReport12000Cells(benchmark::State &state)
{
    ensureCoreApplication();
    // The engine, its matcher and its filter extensions are set up once before the loop, so their
    // setup lies outside both figures.
    TemplateEngine engine;
    engine.setMatcher(std::make_unique<RegexTemplateMatcher>(engine));
    engine.loadFilter(std::make_shared<ZPTemplateFilterExtensions>());
    const QVariantMap vars = reportVariables();
    qsizetype size = 0;
    FloorClock clock;
    for (auto _ : state) {
        clock.startOurs();
        const auto html = engine.processTemplateInFileAtPath(templatePath(), vars);
        clock.stopOurs();
        if (!html) {
            skipWithError(state, QStringLiteral("template not readable"));
            return;
        }
        size = html->size();
        // out_chars is the last output's length in UTF-16 code units, as QString counts them.
        benchmark::DoNotOptimize(html->constData());
        state.PauseTiming();
        clock.startFloor();
        // The hand fill runs while the benchmark is paused, so only the floor clock sees it.
        if (handFill(vars) < 0) {
            skipWithError(state, QStringLiteral("template not readable"));
            return;
        }
        clock.stopFloor();
        state.ResumeTiming();
    }
    clock.report(state);
    state.counters["out_chars"] = double(size);
    state.counters["cells"] = double(Lines * Fields);
}
BENCHMARK(BM_RenderActivityReport12000Cells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tessivar
