/*
 * A document child window that computes a species list in the background and shows it in a tree
 * view, with controls for the data selector, probabilities, expanding and exporting. startRun
 * saves pending changes, starts a SpeciesListComputation run and keeps the generation it returns.
 * Progress, results and failures from any other generation are ignored. The finished table goes
 * into SpeciesListModel, and the CSV, clipboard and HTML outputs are built from it with options
 * read from preferences. The four status pictures are loaded once and handed to the model through
 * a lookup.
 */
#include "taxa/ui/EVSpeciesList.h"

#include "export/ui/EVCSVSaveController.h"
#include "mainwindow/document/DocumentSelection.h"
#include "reports/ui/EVReporterWebView.h"
#include "services/CsvSeparators.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"
#include "taxa/SpeciesListModel.h"
#include "ui/RunProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Used by image and folder() when no template folder is configured.
const QString ResourceFolder = QStringLiteral(":/templates");

} // namespace

// `which` indexes the four file names in order, so the enum's values must stay 0 to 3 in that
// order. A missing file gives a null QImage.
QImage EVSpeciesList::image(SpeciesListImage which, const QString &folder)
{
    static const char *names[] = {"SpeciesList_No.png", "SpeciesList_Yes.png",
                                  "SpeciesList_Improb.png", "SpeciesList_Maybe.png"};
    return QImage(QDir(folder.isEmpty() ? ResourceFolder : folder)
                      .filePath(QString::fromLatin1(names[int(which)])));
}

EVSpeciesList::EVSpeciesList(EVDocument *document, const TaxaServices &services,
                             QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setObjectName(QStringLiteral("EVSpeciesList"));
    setWindowTitle((document ? document->displayName() : QString()) + tr(" - Species list"));
    // Each picture is read once.
    QList<QVariant> pictures;
    for (int i = 0; i < 4; ++i)
        pictures << QVariant(image(SpeciesListImage(i), services.templateFolder));
    m_model = new SpeciesListModel(
        [pictures](SpeciesListImage which) { return pictures.value(int(which)); }, this);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    m_selector = new QComboBox(central);
    m_selector->addItems({tr("Columns"), tr("File code"), tr("Date"), tr("Location"),
                          tr("Project"), tr("Flag")});
    // Item 0 is a disabled heading, so the user cannot pick it.
    if (auto *items = qobject_cast<QStandardItemModel *>(m_selector->model()))
        items->item(0)->setEnabled(false);
    m_selector->setCurrentIndex(1);
    m_includeProbs = new QCheckBox(tr("Include probabilities"), central);
    m_includeProbs->setChecked(true);
    auto *expand = new QPushButton(tr("Expand All"), central);
    auto *collapse = new QPushButton(tr("Collapse All"), central);
    top->addWidget(m_selector);
    top->addWidget(m_includeProbs);
    top->addStretch(1);
    top->addWidget(expand);
    top->addWidget(collapse);
    column->addLayout(top);
    m_view = new QTreeView(central);
    m_view->setModel(m_model);
    m_view->setUniformRowHeights(true);
    m_view->header()->setStretchLastSection(false);
    column->addWidget(m_view, 1);
    auto *bottom = new QHBoxLayout;
    m_comment = new QLineEdit(central);
    m_comment->setPlaceholderText(tr("Comment for the HTML report"));
    auto *csv = new QPushButton(tr("CSV…"), central);
    auto *html = new QPushButton(tr("HTML Report"), central);
    bottom->addWidget(new QLabel(tr("Comment:"), central));
    bottom->addWidget(m_comment, 1);
    bottom->addWidget(csv);
    bottom->addWidget(html);
    column->addLayout(bottom);
    setCentralWidget(central);
    resize(900, 600);

    connect(m_selector, &QComboBox::activated, this, &EVSpeciesList::changeDataSelector);
    connect(m_includeProbs, &QCheckBox::toggled, this, &EVSpeciesList::setIncludeProbs);
    connect(expand, &QPushButton::clicked, this, &EVSpeciesList::expandAll);
    connect(collapse, &QPushButton::clicked, this, &EVSpeciesList::collapseAll);
    connect(csv, &QPushButton::clicked, this, &EVSpeciesList::saveToCSV);
    connect(html, &QPushButton::clicked, this, [this] { generateHTMLReport(); });
    // After each reset, every column from 1 on is set to 80 points converted to pixels with the
    // logical DPI: at 96 dpi, 80 × 96 / 72 = 106 pixels. Column 0 is fitted to its content.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // 80 points a column.
        const int width = int(80.0 * logicalDpiX() / 72.0);
        for (int c = 1; c < m_model->columnCount(); ++c)
            m_view->setColumnWidth(c, width);
        m_view->resizeColumnToContents(0);
    });
    // Without a document no computation exists, and startRun, cancelRun and the destructor then
    // leave it alone.
    if (document) {
        m_computation = new SpeciesListComputation(document->store(), this);
        connect(m_computation, &SpeciesListComputation::finished, this,
                &EVSpeciesList::tableFinished);
        connect(m_computation, &SpeciesListComputation::failed, this, &EVSpeciesList::runFailed);
        connect(m_computation, &SpeciesListComputation::progressChanged, this,
                [this](quint64 generation, int done, int total) {
                    if (generation == m_generation)
                        RunProgress::update(m_progress, done, total);
                });
        // Closing the document cancels the run in progress.
        connect(document, &EVDocument::willClose, this, [this] { m_computation->cancel(); });
    }
    // The first run starts from the constructor.
    startRun();
}

EVSpeciesList::~EVSpeciesList()
{
    if (m_computation)
        m_computation->cancel();
}

// Only indexes 1 to 5 map onto SpeciesListSelector. Any other index keeps the previous value, and
// the combo box is set back to it. A new run starts even when the value did not change.
void EVSpeciesList::changeDataSelector(int index)
{
    if (index >= 1 && index <= 5)
        m_selectorValue = SpeciesListSelector(index);
    m_selector->setCurrentIndex(int(m_selectorValue));
    startRun();
}

bool EVSpeciesList::includeProbs() const
{
    return m_model->includeProbs();
}

// Updates both the checkbox and the model. If setChecked changes the state, toggled calls this
// method again, and that second setChecked changes nothing, so no further signal follows.
void EVSpeciesList::setIncludeProbs(bool on)
{
    m_includeProbs->setChecked(on);
    m_model->setIncludeProbs(on);
}

void EVSpeciesList::expandAll()
{
    m_view->expandAll();
}

void EVSpeciesList::collapseAll()
{
    m_view->collapseAll();
}

// The worker reads the saved store, so pending changes are saved first. Each start replaces
// m_generation, so a result from an earlier run that arrives later is ignored.
void EVSpeciesList::startRun()
{
    EVDocument *doc = document();
    if (!doc || !m_computation)
        return;
    // The worker reads what is saved.
    if (doc->managedObjectContext() && doc->managedObjectContext()->hasChanges())
        doc->save();
    m_generation = m_computation->start(doc->selectedSessions(), m_selectorValue);
    ++m_runs;
    RunProgress::begin(m_progress, this, tr("Computing the species list…"),
                       [this] { cancelRun(); });
}

// Only the current generation's table ends the progress and reaches the model.
void EVSpeciesList::tableFinished(quint64 generation, const SpeciesListComputation::Table &table)
{
    if (generation != m_generation)
        return;
    RunProgress::end(m_progress);
    m_model->setTable(table);
    Q_EMIT tableShown();
}

// Without a UI service a failure only closes the progress display.
void EVSpeciesList::runFailed(quint64 generation, const QString &message)
{
    if (generation != m_generation)
        return;
    RunProgress::end(m_progress);
    if (!m_services.ui)
        return;
    m_services.ui->alert(
        simpleAlert(AlertStyle::Critical, tr("The species list could not be computed"),
                    message, this));
}

void EVSpeciesList::cancelRun()
{
    if (m_computation)
        m_computation->cancel();
    RunProgress::end(m_progress);
}

// Without preferences only includeProbs is set, and the other options keep the defaults of
// SpeciesListTextOptions.
SpeciesListTextOptions EVSpeciesList::textOptions() const
{
    SpeciesListTextOptions options;
    options.includeProbs = includeProbs();
    if (const Preferences *p = m_services.preferences) {
        options.transpose = p->boolValue(QStringLiteral("TransposeReport"));
        options.decimalComma = p->boolValue(QStringLiteral("CSVDecimalSeparator"));
        options.columnSeparator =
            csvColumnSeparator(p->value(QStringLiteral("CSVColumnSeparator")).toInt());
        options.lineSeparator =
            csvLineSeparator(p->value(QStringLiteral("CSVLineSeparator")).toInt());
    }
    return options;
}

// Needs both a UI service and a computed table. File writes the row form through
// EVCSVSaveController, Clipboard copies the export string, and any other answer does nothing.
void EVSpeciesList::saveToCSV()
{
    if (!m_services.ui || !m_model->table())
        return;
    switch (EVCSVSaveController::askDestination(
        *m_services.ui,
        tr("Save the species report to a CSV file or send a copy to the clipboard?"), this)) {
    case EVCSVSaveController::File: {
        // The save controller reports its own failures.
        EVCSVSaveController saver(*m_services.ui, m_services.preferences);
        saver.saveToFileFromData(SpeciesListOutputs::rowForm(*m_model->table(), textOptions()),
                                 this);
        break;
    }
    case EVCSVSaveController::Clipboard:
        QApplication::clipboard()->setText(
            SpeciesListOutputs::exportString(*m_model->table(), textOptions()));
        break;
    default:
        break;
    }
}

QString EVSpeciesList::folder() const
{
    return m_services.templateFolder.isEmpty() ? ResourceFolder : m_services.templateFolder;
}

// Returns the new viewer, or null when no table exists yet or the report cannot be written (with
// an alert when a UI service is present). The template and images come from folder(), and
// temporary files go under the configured root or the system temporary folder, which the viewer
// also receives. The viewer is parented to this window.
EVReporterWebView *EVSpeciesList::generateHTMLReport()
{
    if (!m_model->table())
        return nullptr;
    SpeciesListOutputs::ReportSources sources;
    sources.templatePath = QDir(folder()).filePath(QStringLiteral("SpeciesListTemplate.html"));
    sources.imageFolder = folder();
    sources.temporaryRoot =
        m_services.temporaryRoot.isEmpty() ? QDir::tempPath() : m_services.temporaryRoot;
    const Result<QString> path = SpeciesListOutputs::writeReport(
        *m_model->table(), textOptions(), m_comment->text(), sources);
    if (!path) {
        if (m_services.ui) {
            m_services.ui->alert(
                simpleAlert(AlertStyle::Critical, tr("Species list"), path.errorMessage(), this));
        }
        return nullptr;
    }
    ReportServices reportServices;
    reportServices.ui = m_services.ui;
    reportServices.preferences = m_services.preferences;
    reportServices.temporaryRoot = sources.temporaryRoot;
    auto *viewer = new EVReporterWebView(QUrl::fromLocalFile(*path), reportServices, this);
    viewer->setWindowTitle(windowTitle());
    viewer->open();
    viewer->prepareWindow();
    return viewer;
}

} // namespace tessivar
