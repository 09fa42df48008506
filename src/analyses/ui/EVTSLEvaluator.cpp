/*
 * Measures the microphone test recordings of chosen sessions and plots their RMS over time, with
 * bands around a level the user clicks. evaluateTSLForSessions resolves object ids to sessions,
 * gathers their folders and hands the measurement to a GraphReadRun worker. When the run finishes,
 * readFinished either alerts and closes on an empty result, or shows the plot, makes the window
 * application modal and lists any skipped recordings. picture builds the whole chart from the
 * entries, so every redraw starts from scratch.
 */
#include "analyses/ui/EVTSLEvaluator.h"

#include "graphs/ui/GraphReadRun.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Session.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "ui/ChartView.h"

#include <QTimer>

namespace tessivar {

namespace {

// Both bands are half transparent, so the RMS line and the other band stay visible beneath them.
const QColor OuterBand = QColor::fromRgbF(1.0f, 0.502f, 0.0f, 0.5f);
const QColor InnerBand = QColor::fromRgbF(0.381f, 0.555f, 0.065f, 0.5f);

} // namespace

EVTSLEvaluator::EVTSLEvaluator(EVDocument *document, AnalysesServices services,
                               QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(Layout);
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    m_view = new ChartView(this);
    m_view->setObjectName(QStringLiteral("hostingView"));
    setCentralWidget(m_view);
    // Only the vertical plot position of a press is used, as the level to mark.
    connect(m_view, &ChartView::plotPressed, this,
            [this](const QPointF &plot) { markLevel(plot.y()); });
    m_read = new GraphReadRun(document, m_services.ui, this, tr("TSL-Evaluation"),
                              tr("The microphone tests could not be measured"));
    // The recordings are files in the session folders: nothing needs saving first.
    m_read->setSavesFirst(false);
    connect(m_read, &GraphReadRun::finished, this, &EVTSLEvaluator::readFinished);
    resize(900, 520);
}

QString EVTSLEvaluator::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - TSL Evaluation");
}

void EVTSLEvaluator::evaluateTSLForSessions(const QList<ObjectId> &ids)
{
    QList<Session *> sessions;
    // Ids that no longer resolve, or that resolve to something other than a Session, are skipped
    // silently. Without a document or context the list stays empty.
    if (EVDocument *doc = document(); doc && doc->managedObjectContext()) {
        for (const ObjectId &id : ids) {
            const auto object = doc->managedObjectContext()->existingObject(id);
            if (object)
                if (auto *session = dynamic_cast<Session *>(*object))
                    sessions.append(session);
        }
    }
    // Folders are gathered here on the GUI thread and captured by value, so the worker uses only
    // them. The worker ignores the Store argument.
    const QList<MicTestSession> folders = MicTestEvaluation::gather(sessions);
    m_read->start([folders](const Store &, const CancellationToken &token,
                            const GraphReader::Progress &progress) -> Result<QVariant> {
        return QVariant::fromValue(MicTestEvaluation::evaluate(folders, token, progress));
    });
    // Cancelling the measurement leaves nothing to show.
    if (QProgressDialog *sheet = m_read->progressSheet())
        connect(sheet, &QProgressDialog::canceled, this, &QWidget::close,
                Qt::UniqueConnection);
}

void EVTSLEvaluator::readFinished(const QVariant &value)
{
    // A variant holding no MicTestRun yields a default run with no entries, which ends in
    // noRecordings.
    const MicTestRun run = value.value<MicTestRun>();
    m_entries = run.entries;
    if (m_entries.isEmpty()) {
        noRecordings();
        return;
    }
    showPlot();
    // Measured: the other windows wait until this one is closed.
    const bool shown = isVisible();
    // The window is hidden and shown again around setWindowModality, because a modality change on
    // a visible window takes effect only once it is shown anew.
    if (shown)
        hide();
    setWindowModality(Qt::ApplicationModal);
    if (shown)
        show();
    if (!run.skipped.isEmpty() && m_services.ui) {
        m_services.ui->alert(simpleAlert(
            AlertStyle::Warning, tr("Some microphone test recordings were not measured"),
            tr("These recordings are too short for the measured window or are no readable "
               "sound files:\n%1")
                .arg(run.skipped.join(QLatin1Char('\n'))),
            this));
    }
}

void EVTSLEvaluator::noRecordings()
{
    hide();
    // The window hides at once, while the alert and close run from the event loop 100 ms later
    // instead of inside readFinished. Without a UI service, the window still closes.
    QTimer::singleShot(100, this, [this] {
        if (m_services.ui) {
            Alert alert = simpleAlert(
                AlertStyle::Warning, tr("No microphone test recordings"),
                tr("The selected sessions had no microphone test recordings located at their "
                   "filepath. These recordings are only available if you use box or wind "
                   "turbine extensions and if you have added the sessions via the logfile "
                   "import from sdhc card."));
            alert.buttons = {tr("OK")};
            m_services.ui->alert(alert);
        }
        close();
    });
}

void EVTSLEvaluator::showPlot()
{
    m_view->setPicture(picture(m_entries, m_marked, locale()));
}

void EVTSLEvaluator::markLevel(double level)
{
    // Presses before any measurement are ignored, so no band appears on an empty chart.
    if (m_entries.isEmpty())
        return;
    m_marked = level;
    showPlot();
}

ChartPicture EVTSLEvaluator::picture(const QList<MicTestEntry> &entries,
                                     std::optional<double> marked, const QLocale &locale,
                                     const QTimeZone &zone)
{
    ChartPicture picture;
    const MicTestAxis axis = MicTestEvaluation::axis(entries);
    // Turned date labels need 65 units of bottom padding instead of 60.
    picture.padding = QMarginsF(65, 10, 15, axis.labelsTurned ? 65 : 60);
    picture.x = {axis.location, axis.length};
    picture.xMajor = axis.major;
    picture.xMinorTicks = axis.minorTicks;
    picture.xLabelsTurned = axis.labelsTurned;
    // Day labels are measured from the first entry's sample date, or from an invalid date when
    // there are no entries.
    const QDateTime reference = entries.isEmpty() ? QDateTime() : entries.first().sampledate;
    picture.xText = [reference, zone](double seconds) {
        return MicTestEvaluation::dayLabel(seconds, reference, zone);
    };
    picture.xTitle = MicTestEvaluation::axisTitle(entries, locale, zone);
    picture.xAxisAtBottom = true;
    // RMS runs from 0 to 1 with majors every 0.1 and four minor ticks, which puts a minor line
    // every 0.02.
    picture.y = {0, 1};
    picture.yMajor = 0.1;
    picture.yMinorTicks = 4;
    picture.yTitle = tr("RMS");
    picture.yText = [locale](double v) { return MicTestEvaluation::percentLabel(v, locale); };
    picture.majorGrid = ChartPicture::Grid{Qt::gray, 0.5, {5, 5}};
    picture.minorGrid = ChartPicture::Grid{Qt::lightGray, 0.5, {5, 5}};
    picture.legendVisible = false;
    // Each band is stored as its low edge and its height. An outer band from 0.3 to 0.5 becomes
    // {0.3, 0.2}. The outer band is appended first, so the inner band is drawn over it.
    if (marked) {
        const MicTestBands bands = MicTestEvaluation::bands(*marked);
        picture.yBands.append(
            {{bands.outerLow, bands.outerHigh - bands.outerLow}, OuterBand});
        picture.yBands.append(
            {{bands.innerLow, bands.innerHigh - bands.innerLow}, InnerBand});
    }
    picture.lines.append({QStringLiteral("RMSplot"), Qt::blue, 2.0,
                          MicTestEvaluation::points(entries), false});
    return picture;
}

} // namespace tessivar
