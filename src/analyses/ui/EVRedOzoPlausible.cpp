/*
 * Builds the wind plausibility window with three chart views side by side, each first drawn from
 * an empty count so the axes show before any data. fillWindHourDataForColumn collects the valid
 * sample dates of the selected sessions and a sun-times lookup for each night. It has
 * WindPlausibility count the rows of a bundle copy, then stores the counts, derives new axis
 * ranges and redraws all three charts. saveImage copies the three current pictures into a paint
 * closure and hands it to the shared chart image saver.
 */
#include "analyses/ui/EVRedOzoPlausible.h"

#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Session.h"
#include "services/SimpleAlert.h"
#include "ui/ChartView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivar {

namespace {

// Shared layout of the three charts. The x axis runs from 0 to xLength with a major tick every 2,
// and the y axis runs from 0 to `hours` with a major tick every tenth of it: for 50 hours, majors
// fall every 5 with one minor tick between. The counts are drawn as one black 3 px line with no
// legend.
ChartPicture hoursPicture(const QList<QPointF> &points, double xLength, int xMinorTicks,
                          const QString &xTitle, double hours)
{
    ChartPicture p;
    p.padding = QMarginsF(60, 30, 20, 50);
    p.x = {0, xLength};
    p.y = {0, hours};
    p.xMajor = 2;
    p.xMinorTicks = xMinorTicks;
    p.xText = [](double v) { return QString::number(v, 'f', 0); };
    p.xTitle = xTitle;
    p.xAxisAtBottom = true;
    p.yMajor = hours / 10;
    p.yMinorTicks = 1;
    p.yTitle = EVRedOzoPlausible::tr("hours");
    p.majorGrid = ChartPicture::Grid{Qt::gray, 0.5, {}};
    p.minorGrid = ChartPicture::Grid{Qt::gray, 0.25, {2, 2}};
    ChartPicture::Line line;
    line.color = Qt::black;
    line.width = 3;
    line.points = points;
    p.lines.append(line);
    p.legendVisible = false;
    return p;
}

} // namespace

EVRedOzoPlausible::EVRedOzoPlausible(EVDocument *document, AnalysesServices services,
                                     QWidget *parent)
    : QMainWindow(parent), m_document(document), m_services(services)
{
    setObjectName(Layout);
    // Closing only hides the window, so the bundle, counts and axes survive for the next count in
    // the same object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (document)
        setWindowTitle(document->displayName() + tr(" - Wind plausibility"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *charts = new QHBoxLayout;
    // A default count gives empty charts on the initial axes held in m_axes.
    const PlausibilityCounts none;
    const QList<ChartPicture> pictures = {windPicture(none, m_axes.wind),
                                          monthPicture(none, m_axes.month),
                                          nightPicture(none, m_axes.night)};
    static const char *const names[] = {"hostingView", "hostingView2", "hostingView3"};
    for (int i = 0; i < 3; ++i) {
        m_charts[i] = new ChartView(central);
        m_charts[i]->setObjectName(QLatin1String(names[i]));
        m_charts[i]->setMinimumSize(300, 300);
        m_charts[i]->setPicture(pictures.at(i));
        charts->addWidget(m_charts[i]);
    }
    layout->addLayout(charts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveImage = new QPushButton(tr("Save Image…"), central);
    connect(m_saveImage, &QPushButton::clicked, this, &EVRedOzoPlausible::saveImage);
    buttons->addWidget(m_saveImage);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(960, 380);
}

void EVRedOzoPlausible::setBundle(AnalysisBundle bundle)
{
    m_bundle = std::move(bundle);
}

void EVRedOzoPlausible::tell(const QString &title, const QString &text)
{
    if (m_services.ui)
        m_services.ui->alert(simpleAlert(AlertStyle::Warning, title, text, this));
}

bool EVRedOzoPlausible::fillWindHourDataForColumn(qsizetype column, qsizetype first)
{
    // Without a table this returns false without any alert.
    if (!m_bundle.hasTable())
        return false;
    QList<QDateTime> nights;
    // Only sessions with a valid sample date add a night. Without a document the list stays empty.
    if (m_document)
        for (const Session *session : m_document->selection()->selectedSessionRecords())
            if (session && session->sampledate().isValid())
                nights.append(session->sampledate());
    const AnalysisSite site = m_bundle.site.withDefaults();
    // Written back so that later counts and bundle() see the same defaulted coordinates.
    m_bundle.site = site;
    const EVSunTimes &sun = m_sunTimes;
    // Captures the sun times by reference and the site by value. A failed lookup gives nullopt for
    // that night, and the coordinates are narrowed to float for the lookup.
    const auto night = [&sun, site](const QDateTime &sampleDate) -> std::optional<SunTimes> {
        const Result<SunTimes> times = sun.getSunTimesForLocationSameDate(
            sampleDate, float(site.longitude), float(site.latitude));
        return times.ok() ? std::optional(*times) : std::nullopt;
    };
    // A copy, so the chosen value column is not stored in m_bundle.
    AnalysisBundle bundle = m_bundle;
    bundle.reading.valueColumn = int(column);
    const WindPlausibility::Result result = WindPlausibility::count(
        bundle.rows(), column, first, nights, night, m_sunTimes.timeZone());
    // Each problem alerts and returns false before m_counts is touched, so the previous counts and
    // charts stay as they were.
    switch (result.problem) {
    case WindPlausibility::Problem::NoSession:
        tell(tr("No session selected"),
             tr("Select the sessions whose nights the wind data are to be checked for."));
        return false;
    case WindPlausibility::Problem::TooFewRows:
        tell(tr("Not enough data"),
             tr("The table needs at least two data rows below its header."));
        return false;
    case WindPlausibility::Problem::DateFormat:
        tell(tr("Correct date format?"),
             tr("Did you choose the correct date/time format? It seems this is not the case!"));
        return false;
    case WindPlausibility::Problem::None:
        break;
    }
    m_counts = result.counts;
    // Every count sets the ranges anew, so that a larger count is never cut off.
    m_axes = WindPlausibility::axes(m_counts, m_axes);
    m_charts[0]->setPicture(windPicture(m_counts, m_axes.wind));
    m_charts[1]->setPicture(monthPicture(m_counts, m_axes.month));
    m_charts[2]->setPicture(nightPicture(m_counts, m_axes.night));
    return true;
}

ChartPicture EVRedOzoPlausible::windPicture(const PlausibilityCounts &counts, double hours)
{
    return hoursPicture(WindPlausibility::windPoints(counts), 24, 1, tr("wind speed m/s"),
                        hours);
}

ChartPicture EVRedOzoPlausible::monthPicture(const PlausibilityCounts &counts, double hours)
{
    return hoursPicture(WindPlausibility::monthPoints(counts), 12, 3, tr("month"), hours);
}

ChartPicture EVRedOzoPlausible::nightPicture(const PlausibilityCounts &counts, double hours)
{
    return hoursPicture(WindPlausibility::nightPoints(counts), 10, 3, tr("night"), hours);
}

void EVRedOzoPlausible::paintSideBySide(QPainter &painter, const QSizeF &size,
                                        const QList<ChartPicture> &pictures)
{
    if (pictures.isEmpty())
        return;
    // Each picture gets an equal slot: three pictures in 960 units give slots 320 wide, at x 0,
    // 320 and 640.
    const double third = size.width() / pictures.size();
    for (int i = 0; i < pictures.size(); ++i) {
        // save/restore undoes each translation, so the offsets do not add up from slot to slot.
        painter.save();
        painter.translate(i * third, 0);
        // White is laid under every chart, whatever the painter's target already holds.
        painter.fillRect(QRectF(0, 0, third, size.height()), Qt::white);
        ChartPainter::paint(painter, QSizeF(third, size.height()), pictures.at(i));
        painter.restore();
    }
}

void EVRedOzoPlausible::saveImage()
{
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // QFileInfo drops everything after the title's last dot to make the file name.
    request.fileName = QFileInfo(windowTitle()).completeBaseName();
    const QSizeF chart = m_charts[0]->size();
    // The image is three times the first chart's width, on the basis of equal chart widths: three
    // 320×300 charts give 960×300.
    request.viewSize = QSizeF(3 * chart.width(), chart.height());
    // The pictures are captured by value at this moment, so a count made while the save is pending
    // does not change the image.
    request.paint = [pictures = QList<ChartPicture>{m_charts[0]->picture(),
                                                    m_charts[1]->picture(),
                                                    m_charts[2]->picture()}](
                        QPainter &painter, const QSizeF &size) {
        paintSideBySide(painter, size, pictures);
    };
    saveChartImage(request);
}

} // namespace tessivar
