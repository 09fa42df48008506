/*
 * Drives the chart dialog of an activity report. It keeps its own copy of the report table's rows,
 * each with a display flag, and builds an ActivityChart from the reporter's current table and
 * options. It turns that chart into a ChartPicture, which the ChartView, image saving and printing
 * all paint. The reporter's tableShown signal merges the rows again and rescales a chart that is
 * already built. The properties pop-over hands its options back when it hides, and closing the
 * dialog clears the chart, so the next showPlot builds a new one.
 */
#include "reports/ui/ActivityChartPanel.h"

#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/EVDocument.h"
#include "model/ColorArchive.h"
#include "reports/ActivityReportModel.h"
#include "reports/ui/ActivityChartProperties.h"
#include "reports/ui/EVActivityReporter.h"
#include "services/UserInterfaceService.h"
#include "ui/ChartView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Measures label text in a fixed 12-point Helvetica instead of the view's own font. It is passed
// as a callback to setupGraph and setupLabelsForxAxis, so the x-axis label layout is computed with
// this font only.
double labelWidth(const QString &text)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12);
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// The reporter is the parent, so the panel is destroyed with the report window. The constructor
// also puts a Chart button into the reporter and registers printChart as the reporter's chart
// print.
ActivityChartPanel::ActivityChartPanel(EVActivityReporter *reporter, ReportServices services)
    : QDialog(reporter), m_reporter(reporter), m_services(std::move(services))
{
    setWindowTitle(tr("Activity chart"));
    setWindowModality(Qt::WindowModal);
    resize(1000, 640);
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    m_view = new ChartView(split);
    m_rowList = new QListWidget(split);
    m_rowList->setMaximumWidth(220);
    split->addWidget(m_view);
    split->addWidget(m_rowList);
    split->setStretchFactor(0, 1);
    layout->addWidget(split, 1);
    auto *buttons = new QHBoxLayout;
    auto *properties = new QPushButton(tr("Properties…"), this);
    auto *save = new QPushButton(tr("Save as Image…"), this);
    auto *close = new QPushButton(tr("Close"), this);
    buttons->addWidget(properties);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // A child frame with the Qt::Popup flag. When it hides, popoverDidClose applies its options.
    m_properties = new ActivityChartProperties(this);

    // Each resize of the view restarts this single-shot 100 ms timer. Labels are therefore laid
    // out once, after the resizing stops, and not on every resize step.
    m_labelTimer = new QTimer(this);
    m_labelTimer->setSingleShot(true);
    m_labelTimer->setInterval(100);

    connect(properties, &QPushButton::clicked, this, &ActivityChartPanel::showGraphProperties);
    connect(save, &QPushButton::clicked, this, &ActivityChartPanel::saveImage);
    connect(close, &QPushButton::clicked, this, &ActivityChartPanel::closeGraphPanel);
    connect(m_properties, &ActivityChartProperties::closed, this,
            &ActivityChartPanel::popoverDidClose);
    // fillRowList sets check states itself, and that emits itemChanged. m_filling keeps those
    // changes from being taken as user toggles, which would otherwise re-enter toogleDisplayedRow
    // while the list is being rebuilt.
    connect(m_rowList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            toogleDisplayedRow(m_rowList->row(item));
    });
    connect(m_view, &ChartView::resized, m_labelTimer, qOverload<>(&QTimer::start));
    connect(m_labelTimer, &QTimer::timeout, this, [this] {
        layoutLabels();
        refresh();
    });
    // zoomIn reports whether the range changed, and only then is the picture redrawn.
    connect(m_view, &ChartView::zoomInRequested, this, [this](double a, double b) {
        if (m_chart.zoomIn(a, b))
            refresh();
    });
    connect(m_view, &ChartView::zoomOutRequested, this, [this] {
        const ActivityChartSessions sessions = selectedSessions();
        // The chart gets the column count plus one, together with the selected sessions' dates and
        // time zone.
        m_chart.zoomOut(int(table().columns.size()) + 1, sessions.dates, sessions.zone);
        refresh();
    });
    connect(m_view, &ChartView::panRequested, this, [this](double dx) {
        m_chart.pan(dx);
        refresh();
    });
    connect(reporter, &EVActivityReporter::tableShown, this, &ActivityChartPanel::tableChanged);
    // Other columns: the next showing builds a new chart.
    if (reporter->dataSelector())
        connect(reporter->dataSelector(), &QComboBox::activated, this,
                [this] { m_chart.clear(); });

    // The button sits in the reporter's window. If the reporter has no output-button layout, the
    // button is created but not placed in any layout.
    auto *chartButton = new QPushButton(tr("Chart…"), reporter);
    chartButton->setObjectName(QStringLiteral("chartButton"));
    if (reporter->outputButtons())
        reporter->outputButtons()->addWidget(chartButton);
    connect(chartButton, &QPushButton::clicked, this, &ActivityChartPanel::showPlot);
    reporter->setChartPrint([this] { return printChart(); });
    // The starting rows, with their display flags, are taken from the table as it is when the
    // panel is created.
    m_rows = table().tableRows;
}

const ActivityReportTable &ActivityChartPanel::table() const
{
    return m_reporter->model()->table();
}

ActivityChartSessions ActivityChartPanel::selectedSessions() const
{
    EVDocument *document = m_reporter->document();
    // Without a document or an object context, an empty ActivityChartSessions is returned.
    if (!document || !document->managedObjectContext())
        return {};
    return sessionSampleDates(*document->managedObjectContext(),
                              document->selectedSessions());
}

void ActivityChartPanel::build()
{
    m_options.isTimeLine = m_reporter->isTimeLine();
    // Only rows whose display flag is set are plotted.
    const QList<int> displayed = ActivityChartGeometry::displayedIndices(m_rows);
    // A time-line chart places the selected sessions' sample dates on the x axis. Otherwise the
    // bar chart is laid out for the view's current width, using labelWidth.
    if (m_options.isTimeLine) {
        const ActivityChartSessions sessions = selectedSessions();
        m_chart.setupTimelineGraph(table(), m_options, sessions.dates, sessions.zone,
                                   displayed);
    } else {
        m_chart.setupGraph(table(), m_options, m_view->width(), labelWidth, displayed);
    }
}

void ActivityChartPanel::showPlot()
{
    // A chart that is still built is reused, so zoom and pan survive a call that only re-shows the
    // dialog.
    if (!m_chart.isBuilt())
        build();
    fillRowList();
    refresh();
    open();
}

void ActivityChartPanel::closeGraphPanel()
{
    m_properties->hide();
    hide();
    // Clearing the chart makes the next showPlot build from the current table.
    m_chart.clear();
}

void ActivityChartPanel::showGraphProperties()
{
    // Fills the maximum field with the current y range length, written with no decimals. For
    // example, a length of 42.7 shows as "43".
    m_options.yAxisMaximum = QString::number(m_chart.yRange().length, 'f', 0);
    m_properties->setOptions(m_options, m_reporter->choices().timeLineEnabled());
    m_properties->adjustSize();
    // Puts the pop-over's top-right corner at the view's top-right corner, in global coordinates.
    const QPoint rightEdge = m_view->mapToGlobal(QPoint(m_view->width(), 0));
    m_properties->move(rightEdge - QPoint(m_properties->width(), 0));
    m_properties->show();
}

void ActivityChartPanel::popoverDidClose()
{
    const bool wasTimeLine = m_options.isTimeLine;
    m_options = m_properties->options();
    // The pop-over's time-line tick reaches the reporter's checkbox only while the reporter offers
    // the time line. The option is then read back from the reporter, so the reporter's state
    // decides.
    if (m_reporter->timeLineCheckbox() && m_reporter->choices().timeLineEnabled())
        m_reporter->timeLineCheckbox()->setChecked(m_options.isTimeLine);
    m_options.isTimeLine = m_reporter->isTimeLine();
    const QList<int> displayed = ActivityChartGeometry::displayedIndices(m_rows);
    // The value scale of the displayed rows first, then a new chart when the form changed,
    // given the same scale and axis title (a new chart starts from the "Sum s" row's).
    const QString measure = m_reporter->choices().measureTitle();
    m_chart.applyValueScale(table(), displayed, m_options, measure);
    // A new chart is built when the choice changed, or when the built chart's form disagrees with
    // it. The scale is applied once more to that fresh chart.
    if (m_options.isTimeLine != wasTimeLine || m_chart.isTimeLine() != m_options.isTimeLine) {
        build();
        m_chart.applyValueScale(table(), displayed, m_options, measure);
    }
    m_chart.rebuildPlots(table(), displayed, m_options);
    refresh();
}

void ActivityChartPanel::toogleDisplayedRow(int row)
{
    // Row indices outside the panel's row list are ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].display = m_rowList->item(row)->checkState() == Qt::Checked;
    // Refilling the list shows whatever flags ActivityChartGeometry::toogleDisplayedRow leaves in
    // m_rows.
    ActivityChartGeometry::toogleDisplayedRow(m_rows, row);
    fillRowList();
}

void ActivityChartPanel::fillRowList()
{
    m_filling = true;
    // Items are recreated only when the count differs. Otherwise the existing items get their text
    // and check state updated in place.
    if (m_rowList->count() != m_rows.size()) {
        m_rowList->clear();
        for (const ActivityReportTableRow &r : m_rows) {
            auto *item = new QListWidgetItem(r.taxonCol, m_rowList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        QListWidgetItem *item = m_rowList->item(i);
        item->setText(m_rows[i].taxonCol);
        item->setCheckState(m_rows[i].display ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void ActivityChartPanel::tableChanged()
{
    // The user's ticks stay with the rows of the same name.
    QHash<QString, bool> ticked;
    for (const ActivityReportTableRow &r : m_rows)
        ticked.insert(r.taxonCol, r.display);
    const QList<ActivityReportTableRow> fresh = table().tableRows;
    // On the first fill the table's own display flags are kept. After that, a row name that was
    // not listed before starts unticked, for example a new row "X" gets display false.
    if (!m_rows.isEmpty()) {
        m_rows.clear();
        for (ActivityReportTableRow r : fresh) {
            r.display = ticked.value(r.taxonCol, false);
            m_rows.append(r);
        }
    } else {
        m_rows = fresh;
    }
    fillRowList();
    // With no chart built, only the list is updated.
    if (!m_chart.isBuilt())
        return;
    m_chart.applyValueScale(table(), ActivityChartGeometry::displayedIndices(m_rows),
                            m_options, m_reporter->choices().measureTitle());
    layoutLabels();
    refresh();
}

void ActivityChartPanel::layoutLabels()
{
    m_chart.setupLabelsForxAxis(table(), m_view->width(), labelWidth);
}

void ActivityChartPanel::refresh()
{
    m_view->setPicture(picture());
}

ChartPicture ActivityChartPanel::picture() const
{
    ChartPicture p;
    // A ChartPicture is returned empty while no chart is built.
    if (!m_chart.isBuilt())
        return p;
    const ActivityReportTable &t = table();
    p.padding = QMarginsF(m_chart.paddingLeft(), m_chart.paddingTop(), m_chart.paddingRight(),
                          m_chart.paddingBottom());
    p.x = {m_chart.xRange().location, m_chart.xRange().length};
    p.y = {m_chart.yRange().location, m_chart.yRange().length};
    // A yMajor of 0 leaves the y labels to automatic spacing.
    p.yMajor = m_chart.yAutomaticLabels() ? 0 : m_chart.yMajorInterval();
    p.yTitle = m_chart.yTitle().value_or(QString());
    p.legendVisible = m_chart.legendVisible();
    p.legendRight = m_chart.legendRight();
    if (m_chart.isTimeLine()) {
        const auto &line = m_chart.timeLine();
        p.xMajor = line.majorInterval;
        p.xMinorTicks = line.minorTicks;
        p.xLabelsTurned = line.turned;
        // X values are seconds after the first session date. With no valid date, the labels are
        // empty. For example, 86400 seconds after a reference gives the following day as "dd.MM.".
        const QDateTime reference = line.sessionDates.value(0);
        p.xText = [reference](double seconds) {
            if (!reference.isValid())
                return QString();
            return reference.addSecs(qint64(seconds)).toString(QStringLiteral("dd.MM."));
        };
        for (const auto &band : line.bands)
            p.bands.append({{band.location, band.length}, QColor(255, 0, 0, 51)});
    } else {
        for (const auto &label : m_chart.labels().labels)
            p.xLabels.append({label.tick, label.text});
        p.xMajor = m_chart.labels().majorInterval;
        p.xLabelsTurned = m_chart.labels().turned;
    }
    const QStringList &plots = m_chart.plots();
    for (int s = 0; s < plots.size(); ++s) {
        ChartPicture::Series series;
        series.name = plots[s];
        // The colour comes from the table's colour table, with black as the fallback.
        series.color = ColorArchive::colorOr(t.colorTable.value(plots[s]), QColor(Qt::black));
        series.width = m_chart.bars().width;
        series.offset = m_chart.bars().offsets.value(s);
        for (int c = 0; c < t.columns.size(); ++c) {
            const auto location = m_chart.location(c);
            // Columns that the chart gives no location are left out of every series.
            if (!location)
                continue;
            // Base and tip depend on whether the bars are stacked, so stacking shifts each bar's
            // base.
            const auto extent = ActivityChartGeometry::barExtent(
                t, plots, s, t.columns[c].identifier, m_chart.stacked());
            series.bars.append({*location, extent.base, extent.tip});
        }
        p.series.append(series);
    }
    return p;
}

void ActivityChartPanel::saveImage()
{
    const ChartPicture drawing = picture();
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    // completeBaseName cuts at the last dot. For example, "Survey.db - Activity report" becomes
    // "Survey".
    request.fileName = QFileInfo(m_reporter->windowTitle()).completeBaseName();
    request.viewSize = m_view->size();
    // The lambda captures the picture by value, so painting does not depend on the chart after
    // this point.
    request.paint = [drawing](QPainter &painter, const QSizeF &size) {
        ChartPainter::paint(painter, size, drawing);
    };
    saveChartImage(request);
}

bool ActivityChartPanel::printChart()
{
    // Returns false when the dialog is hidden or has no chart, and the caller then prints the
    // table.
    if (!isVisible() || !m_chart.isBuilt())
        return false;
    // The picture is taken before closeGraphPanel clears the chart. Taken afterwards, it would be
    // empty.
    const ChartPicture drawing = picture();
    ChartImageRequest request;
    request.window = m_reporter;
    request.fileName = m_reporter->windowTitle();
    request.viewSize = m_view->size();
    request.paint = [drawing](QPainter &painter, const QSizeF &size) {
        ChartPainter::paint(painter, size, drawing);
    };
    closeGraphPanel();
    // chartPrintReady is emitted from the print callback, before the preview shows.
    printChartImage(request, m_reporter->document(), [this] { Q_EMIT chartPrintReady(); });
    return true;
}

} // namespace tessivar
