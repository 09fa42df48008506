/*
 * Runs the activity report window. Its combo boxes edit an ActivityReportChoices, each change
 * starts a background ActivityReportComputation, and a finished table goes into the model and is
 * announced through tableShown. Each run gets a generation number, and progress, results and
 * failures from any run but the latest are dropped. m_syncing silences the slots while code sets
 * the controls. m_shownChoices keeps the choices of the table on screen, so cancelling can put the
 * controls back.
 */
#include "reports/ui/EVActivityReporter.h"

#include "mainwindow/document/DocumentSelection.h"
#include "reports/ActivityReportComputation.h"
#include "reports/ActivityReportDates.h"
#include "reports/ActivityReportModel.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "store/ObjectContext.h"
#include "ui/RunProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The first table row is taller than the others.
constexpr int DescriptionRowHeight = 36;
constexpr int RowHeight = 19;

// Returns nullopt when there are no preferences, the key is missing or the value is not an
// integer.
std::optional<qint64> preference(const Preferences *preferences, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (!preferences || !preferences->contains(name))
        return std::nullopt;
    bool ok = false;
    const qint64 value = preferences->value(name).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

EVActivityReporter::EVActivityReporter(EVDocument *document, ReportServices services,
                                       QWidget *parent)
    : ChildWindowController(document, parent), m_services(std::move(services)),
      m_choices(ActivityReportChoices::firstShowing(
          preference(m_services.preferences, "ReportSpecies"))),
      m_shownChoices(m_choices)
{
    setObjectName(QStringLiteral("ActivityReport"));
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
    m_model = new ActivityReportModel(this);
    // Without a document no computation exists, and startRun then does nothing.
    if (document) {
        m_computation = new ActivityReportComputation(document->store(), this);
        connect(m_computation, &ActivityReportComputation::finished, this,
                &EVActivityReporter::runFinished);
        connect(m_computation, &ActivityReportComputation::failed, this,
                &EVActivityReporter::runFailed);
        connect(m_computation, &ActivityReportComputation::progressChanged, this,
                [this](quint64 generation, int done, int total) {
                    // Progress is shown only for the run started last.
                    if (generation == m_runningGeneration)
                        RunProgress::update(m_progress, done, total);
                });
        // Save As renames the document.
        connect(document, &EVDocument::filePathChanged, this, [this] {
            if (EVDocument *doc = this->document())
                setWindowTitle(windowTitleForDocumentDisplayName(doc->displayName()));
        });
        connect(document->selection(), &DocumentSelection::selectedSessionsChanged, this,
                [this] {
                    // A selection change starts a run only after the first show, and never while
                    // the window is closing.
                    if (m_setUp && !controllerIsClosing())
                        startRun(true);
                });
    }
    buildWindow();
    syncControls();
    resize(760, 520);
}

EVActivityReporter::~EVActivityReporter()
{
    // The worker must not answer into a window that is going.
    if (m_computation)
        m_computation->cancel();
}

QString EVActivityReporter::windowTitleForDocumentDisplayName(const QString &displayName)
{
    // For example, "Survey" gives "Survey - Activity report".
    return displayName + tr(" - Activity report");
}

void EVActivityReporter::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *choices = new QHBoxLayout;
    m_speciesSelector = new QComboBox(central);
    m_speciesSelector->setObjectName(QStringLiteral("speciesSelector"));
    m_speciesSelector->addItems({tr("Abbreviation"), tr("Scientific name"), tr("Name"),
                                 tr("Genus"), tr("Group")});
    m_dataSelector = new QComboBox(central);
    m_dataSelector->setObjectName(QStringLiteral("dataSelector"));
    m_dataSelector->addItems({tr("Each session"), tr("File code"), tr("Night (sample date)"),
                              tr("Location"), tr("Project"), tr("Flag")});
    m_measureSelector = new QComboBox(central);
    m_measureSelector->setObjectName(QStringLiteral("displayedParameterSelector"));
    // Separators take the two no-measure positions, so every combo index matches an
    // ActivityReportChoices entry number up to TimeBaseEntry.
    for (int entry = 0; entry <= ActivityReportChoices::TimeBaseEntry; ++entry) {
        if (entry == ActivityReportChoices::NoMeasureEntry1
            || entry == ActivityReportChoices::NoMeasureEntry2)
            m_measureSelector->insertSeparator(entry);
        else
            m_measureSelector->addItem(m_choices.measureEntryTitle(entry));
    }
    m_averagingSelector = new QComboBox(central);
    m_averagingSelector->setObjectName(QStringLiteral("averagingSelector"));
    m_averagingSelector->addItems(
        {tr("No averaging"), tr("Per hour (night)"), tr("Per hour (sample time)")});
    m_timeLine = new QCheckBox(tr("Time line"), central);
    m_timeLine->setToolTip(tr("Places the nights of the chart on a time line."));
    choices->addWidget(new QLabel(tr("Rows:"), central));
    choices->addWidget(m_speciesSelector);
    choices->addWidget(new QLabel(tr("Columns:"), central));
    choices->addWidget(m_dataSelector);
    choices->addWidget(new QLabel(tr("Measure:"), central));
    choices->addWidget(m_measureSelector);
    choices->addWidget(m_averagingSelector);
    choices->addWidget(m_timeLine);
    choices->addStretch(1);
    layout->addLayout(choices);

    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("resultsTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(RowHeight);
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->horizontalHeader()->setDefaultSectionSize(80);
    m_table->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(m_table, 1);

    auto *bottom = new QHBoxLayout;
    m_comment = new QLineEdit(central);
    m_comment->setObjectName(QStringLiteral("HTMLcomment"));
    m_comment->setPlaceholderText(tr("Comment for the HTML report"));
    bottom->addWidget(m_comment, 1);
    m_buttons = new QHBoxLayout;
    auto *csv = new QPushButton(tr("Save CSV…"), central);
    auto *print = new QPushButton(tr("Print…"), central);
    auto *html = new QPushButton(tr("HTML Report…"), central);
    csv->setObjectName(QStringLiteral("saveToCSV"));
    print->setObjectName(QStringLiteral("printDocument"));
    html->setObjectName(QStringLiteral("generateHTMLReport"));
    m_buttons->addWidget(csv);
    m_buttons->addWidget(print);
    m_buttons->addWidget(html);
    bottom->addLayout(m_buttons);
    layout->addLayout(bottom);
    setCentralWidget(central);

    connect(m_speciesSelector, &QComboBox::activated, this,
            &EVActivityReporter::changeSpeciesSelector);
    connect(m_dataSelector, &QComboBox::activated, this,
            &EVActivityReporter::changeDataSelector);
    connect(m_measureSelector, &QComboBox::activated, this,
            &EVActivityReporter::changeDisplayedParameter);
    connect(m_averagingSelector, &QComboBox::activated, this,
            &EVActivityReporter::changeDisplayedParameter);
    connect(m_timeLine, &QCheckBox::toggled, this, [this](bool on) {
        // Only user toggles that really change the state count. m_timeLineChange flips on each
        // one, so two toggles leave it as it was.
        if (m_syncing || on == m_isTimeLine)
            return;
        m_isTimeLine = on;
        m_timeLineChange = !m_timeLineChange;
    });
    connect(csv, &QPushButton::clicked, this, &EVActivityReporter::saveToCSV);
    connect(print, &QPushButton::clicked, this, &EVActivityReporter::printDocument);
    connect(html, &QPushButton::clicked, this, [this] { generateHTMLReport(); });
    // After each model reset the first row is given the tall height and the first column is fitted
    // to its contents.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_table->setRowHeight(0, DescriptionRowHeight);
        m_table->resizeColumnToContents(0);
    });
}

void EVActivityReporter::syncControls()
{
    m_syncing = true;
    const ActivityReportSettings &s = m_choices.settings();
    m_speciesSelector->setCurrentIndex(ActivityReportChoices::levelEntry(s.level));
    m_dataSelector->setCurrentIndex(ActivityReportChoices::groupingEntry(s.grouping));
    const auto [measureEntry, averagingEntry] = ActivityReportChoices::entriesFor(s.measure);
    m_measureSelector->setCurrentIndex(measureEntry);
    // For the five-second entry, the averaging selector keeps its index.
    if (measureEntry != ActivityReportChoices::FiveSecondEntry)
        m_averagingSelector->setCurrentIndex(averagingEntry);
    m_averagingSelector->setEnabled(m_choices.averagingEnabled());
    m_measureSelector->setItemText(ActivityReportChoices::TimeBaseEntry,
                                   m_choices.timeBaseTitle());
    m_timeLine->setEnabled(m_choices.timeLineEnabled());
    // When the time line is not offered it is forced off, under m_syncing, so the toggle handler
    // ignores it.
    if (!m_choices.timeLineEnabled()) {
        // Switched off directly: this is no change of the time line.
        m_isTimeLine = false;
        m_timeLine->setChecked(false);
    }
    m_syncing = false;
}

void EVActivityReporter::showEvent(QShowEvent *event)
{
    ChildWindowController::showEvent(event);
    // Setup and the first run happen on the first show only.
    if (m_setUp)
        return;
    m_setUp = true;
    takeTimeBase();
    generateTableData();
}

bool EVActivityReporter::event(QEvent *event)
{
    // The time base is read again on every activation, so a changed preference appears when the
    // user comes back to the window.
    if (event->type() == QEvent::WindowActivate)
        takeTimeBase();
    return ChildWindowController::event(event);
}

void EVActivityReporter::takeTimeBase()
{
    m_choices.takeTimeBase(preference(m_services.preferences, "ActivityReportTimeBase"));
    m_measureSelector->setItemText(ActivityReportChoices::TimeBaseEntry,
                                   m_choices.timeBaseTitle());
}

void EVActivityReporter::changeSpeciesSelector()
{
    if (m_syncing)
        return;
    // changeLevel reports whether the columns must be rebuilt.
    startRun(m_choices.changeLevel(m_speciesSelector->currentIndex()));
}

void EVActivityReporter::changeDataSelector()
{
    if (m_syncing)
        return;
    m_choices.changeGrouping(m_dataSelector->currentIndex());
    // Every new grouping starts without the time line; this is no change of the time line.
    m_syncing = true;
    m_isTimeLine = false;
    m_timeLine->setChecked(false);
    m_syncing = false;
    syncControls();
    startRun(true);
}

void EVActivityReporter::changeDisplayedParameter()
{
    if (m_syncing)
        return;
    m_choices.changeMeasure(m_measureSelector->currentIndex(),
                            m_averagingSelector->currentIndex());
    m_averagingSelector->setEnabled(m_choices.averagingEnabled());
    // A change of measure keeps the existing columns.
    startRun(false);
}

void EVActivityReporter::generateTableData()
{
    startRun(true);
}

void EVActivityReporter::startRun(bool rebuildColumns)
{
    EVDocument *doc = document();
    if (!doc || !m_computation)
        return;
    const QList<ObjectId> sessions = doc->selectedSessions();
    ObjectContext *context = doc->managedObjectContext();
    // Night grouping needs every sample date moved to noon of its day. A failure is logged and the
    // run goes on.
    if (m_choices.settings().grouping == ReportGrouping::Night) {
        // One column per day needs every sample date at noon of its day.
        const Result<int> moved = normaliseSampleDates(*context, sessions);
        if (!moved)
            qCWarning(lcReports).noquote() << moved.errorMessage();
    }
    // The worker reads what is saved.
    if (context->hasChanges()) {
        const Status saved = doc->save();
        if (!saved)
            qCWarning(lcReports).noquote() << saved.errorMessage();
    }
    const quint64 generation = m_computation->start(sessions, m_choices.settings());
    // Stored per generation, so runFinished knows whether that run should rebuild the model's
    // columns.
    m_rebuildOfRun.insert(generation, rebuildColumns);
    m_runningGeneration = generation;
    ++m_runCount;
    RunProgress::begin(m_progress, this, tr("Computing the activity report…"),
                       [this] { cancelComputation(); });
}

void EVActivityReporter::runFinished(quint64 generation, const ActivityReportTable &table)
{
    // The entry is taken before the generation check, so results from old runs also remove their
    // own entries.
    const bool rebuild = m_rebuildOfRun.take(generation);
    if (generation != m_runningGeneration)
        return;
    m_runningGeneration = 0;
    m_rebuildOfRun.clear();
    // The finished run's choices become the choices of the table now shown.
    m_shownChoices = m_choices;
    m_model->setTable(table, m_choices.settings().measure, rebuild);
    if (m_model->rowCount() > 0)
        m_table->setRowHeight(0, DescriptionRowHeight);
    endProgress();
    Q_EMIT tableShown();
}

void EVActivityReporter::runFailed(quint64 generation, const QString &message)
{
    // Failures of runs that were replaced or cancelled are ignored.
    if (generation != m_runningGeneration)
        return;
    m_runningGeneration = 0;
    m_rebuildOfRun.clear();
    endProgress();
    qCWarning(lcReports).noquote() << message;
    if (m_services.ui) {
        m_services.ui->alert(
            simpleAlert(AlertStyle::Warning, tr("Activity report"), message, this));
    }
}

void EVActivityReporter::cancelComputation()
{
    if (m_computation)
        m_computation->cancel();
    // Setting the generation to zero makes any later result or failure of the cancelled run look
    // stale.
    m_runningGeneration = 0;
    m_rebuildOfRun.clear();
    endProgress();
    // The pop-ups go back to the choices of the table that stays.
    m_choices = m_shownChoices;
    // takeTimeBase and syncControls put the combo boxes back to the kept table's settings.
    takeTimeBase();
    syncControls();
}

void EVActivityReporter::endProgress()
{
    RunProgress::end(m_progress);
}

} // namespace tessivar
