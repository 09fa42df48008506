/*
 * A details pane for the selected recordings: a bold title, a table of the species assigned to
 * them, and a column of buttons to add or remove species, reveal or open the files and show the
 * call browser. The table reads a RecordingSpeciesModel built over the document's selection and
 * managed object context; the model's refreshed signal and the table's selection changes both run
 * updateControls, which retitles the pane and enables the buttons. Adding species goes through a
 * SpeciesAddPanel made on first use, whose chosen button is applied by a RecordingSpeciesEditor
 * before the model is refreshed and the main recordings table repainted. Without a document or
 * managed object context no model is built, and the pane stays in its "No recording selected"
 * state.
 */
#include "browser/ui/EVRecDetails.h"

#include "browser/RecordingSpeciesEditor.h"
#include "browser/RecordingSpeciesModel.h"
#include "browser/ui/RecordingFileLinks.h"
#include "browser/ui/SpeciesAddPanel.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "model/Recording.h"
#include "services/ApplicationServices.h"
#include "services/UserInterfaceService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessivar {

// buildButtons must run after the outer QHBoxLayout is set, because it casts layout() to that
// type. It must also run before the tooltip connection and updateControls, which both use the
// buttons.
EVRecDetails::EVRecDetails(EVDocument *document, const BrowserServices &services,
                           QWidget *parent)
    : QWidget(parent), m_document(document), m_services(services)
{
    setObjectName(LayoutName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *left = new QVBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("recordingTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    left->addWidget(m_title);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("speciesTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(m_table, 1);
    layout->addLayout(left, 1);
    buildButtons();

    // Without a managed object context the table has no model, and updateControls treats the
    // selection count as zero.
    if (document && document->managedObjectContext()) {
        m_model = new RecordingSpeciesModel(*document->selection(),
                                            *document->managedObjectContext(), this);
        m_table->setModel(m_model);
        m_table->setColumnWidth(RecordingSpeciesModel::AbbrevColumn, 90);
        m_table->setColumnWidth(RecordingSpeciesModel::NameColumn, 220);
        m_table->setColumnWidth(RecordingSpeciesModel::ProbColumn, 80);
        connect(m_model, &RecordingSpeciesModel::refreshed, this, &EVRecDetails::updateControls);
        connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &EVRecDetails::updateControls);
    }
    // The Open button's tooltip follows the application's current "open with" title.
    if (m_services.application)
        connect(m_services.application, &ApplicationServices::openWithMenuTitleChanged,
                m_openWith, &QPushButton::setToolTip);
    updateControls();
}

EVRecDetails::~EVRecDetails() = default;

// Each button is added to a right-hand column and wired to its slot. autoDefault is off so that no
// button acts as the default button.
void EVRecDetails::buildButtons()
{
    auto *column = new QVBoxLayout;
    const auto make = [this, column](const QString &name, const QString &text,
                                     void (EVRecDetails::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        column->addWidget(button);
        return button;
    };
    m_add = make(QStringLiteral("addSpeciesButton"), tr("Add Species…"),
                 &EVRecDetails::addSpecies);
    m_remove = make(QStringLiteral("removeSpeciesButton"), tr("Remove Species"),
                    &EVRecDetails::removeSelectedSpecies);
    column->addSpacing(10);
    m_reveal = make(QStringLiteral("showInFinderButton"), tr("Show in File Manager"),
                    &EVRecDetails::showInFinder);
    m_openWith = make(QStringLiteral("openWithButton"), tr("Open"),
                      &EVRecDetails::openWithQuorrin);
    m_openWith->setToolTip(RecordingFileLinks::openWithTitle(m_services));
    m_callView = make(QStringLiteral("showCallViewButton"), tr("Call Browser"),
                      &EVRecDetails::showCallView);
    column->addStretch(1);
    // This relies on the constructor having made a QHBoxLayout for this widget before this call.
    static_cast<QHBoxLayout *>(layout())->addLayout(column);
}

bool EVRecDetails::canAddSpecies() const
{
    return m_model && m_model->canAddSpecies();
}

// The table allows a single selected row, so the first selected row is the only one; with none
// selected the result is null.
Species *EVRecDetails::selectedSpecies() const
{
    if (!m_model)
        return nullptr;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->species(rows.first().row());
}

// The title is "No recording selected" for zero recordings, the file name when the model has a
// single recording, and otherwise a count, such as "3 recordings selected". Reveal also needs the
// files service.
void EVRecDetails::updateControls()
{
    const qsizetype selected = m_model ? m_model->selectedRecordingCount() : 0;
    if (selected == 0)
        m_title->setText(tr("No recording selected"));
    else if (m_model->recording())
        m_title->setText(m_model->recording()->filename());
    else
        m_title->setText(tr("%n recordings selected", nullptr, int(selected)));
    // Several recordings still open the panel: their species can be replaced all at once.
    m_add->setEnabled(selected > 0);
    m_remove->setEnabled(selectedSpecies() != nullptr);
    m_reveal->setEnabled(selected > 0 && m_services.files);
    m_openWith->setEnabled(selected > 0);
    m_callView->setEnabled(selected > 0);
    if (m_panel)
        m_panel->setCanAdd(canAddSpecies());
}

// The panel is made on first use and reused afterwards. A second press while it is open does
// nothing, and each opening prepares it afresh.
void EVRecDetails::addSpecies()
{
    if (!m_document || !m_model)
        return;
    if (!m_panel) {
        m_panel = new SpeciesAddPanel(*m_document->managedObjectContext(), this);
        connect(m_panel, &SpeciesAddPanel::buttonChosen, this, &EVRecDetails::panelButton);
    }
    if (m_panel->isVisible())
        return;
    m_panel->setCanAdd(canAddSpecies());
    m_panel->prepare();
    m_panel->open();
}

// Only the Add and Replace tags change species; any other tag just closes the panel. After an
// edit, the model and the recordings table are both brought up to date.
void EVRecDetails::panelButton(int tag)
{
    if (m_document && m_panel && (tag == RecordingSpeciesEditor::AddButton
                                  || tag == RecordingSpeciesEditor::ReplaceButton)) {
        RecordingSpeciesEditor editor(*m_document);
        const auto outcome = editor.applyPanelButton(tag, m_panel->selectedTaxon(),
                                                     selectedSpecies());
        if (outcome.beep)
            m_services.refusalBeep();
        m_model->refresh();
        forceTableRedisplay();
    }
    closePanel();
}

void EVRecDetails::forceTableRedisplay()
{
    // The recordings table reads its cells from the records: a repaint shows the new
    // species caches before any save announces them.
    auto *window = m_document ? dynamic_cast<EVDocumentWindow *>(m_document->windowSide())
                              : nullptr;
    // Nothing is repainted when the document's window side is not an EVDocumentWindow or has no
    // recordings table.
    if (window && window->recordingTable())
        window->recordingTable()->viewport()->update();
}

// The panel is closed as accepted only while it is visible, so repeated calls close it just once.
void EVRecDetails::closePanel()
{
    if (m_panel && m_panel->isVisible())
        m_panel->done(QDialog::Accepted);
}

// The model and table are refreshed even when saving fails, since the removal stays in effect.
// Only then, and only with a UI service, does a warning explain that the next save will write it.
void EVRecDetails::removeSelectedSpecies()
{
    Species *row = selectedSpecies();
    if (!m_document || !row)
        return;
    RecordingSpeciesEditor editor(*m_document);
    const auto outcome = editor.removeSpecies(row);
    m_model->refresh();
    forceTableRedisplay();
    if (!outcome.saveStatus && m_services.ui) {
        Alert alert;
        alert.style = AlertStyle::Warning;
        alert.title = tr("The removal could not be saved");
        alert.text = outcome.saveStatus.errorMessage() + QLatin1Char('\n')
                     + tr("The species stays removed; the next save will write it.");
        alert.window = window();
        m_services.ui->alert(alert);
    }
}

// Beeps when there is no document or when the file links cannot reveal the selected files.
void EVRecDetails::showInFinder()
{
    if (!m_document || !RecordingFileLinks::reveal(*m_document, m_services))
        m_services.refusalBeep();
}

// Beeps when there is no document or when the selected recordings could not be opened.
void EVRecDetails::openWithQuorrin()
{
    if (!m_document || !RecordingFileLinks::open(*m_document))
        m_services.refusalBeep();
}

// Beeps when there is no document or when the document refuses to show the call browser window.
void EVRecDetails::showCallView()
{
    if (!m_document || !m_document->showChildWindow(CallViewAction))
        m_services.refusalBeep();
}

} // namespace tessivar
