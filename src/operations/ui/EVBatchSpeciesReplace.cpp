/*
 * A modal dialog that gathers batch species edits for the selected recordings: add one taxon,
 * remove one, and replace each present taxon with another. When built, it takes a snapshot of all
 * taxa and of the distinct taxa of the selection. Every pop-up stores indexes into one of these
 * lists, and taxonAt maps a pop-up back to its taxon. On Process, tasks turns the widget states
 * into BatchSpecies choices, and processChanges hands the resulting tasks to BatchSpecies for the
 * document.
 */
#include "operations/ui/EVBatchSpeciesReplace.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Taxon.h"
#include "operations/BatchSpecies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The pop-ups hold an index into their list as item data; -1 is "no taxon".
void fillTaxa(QComboBox *box, const QList<Taxon *> &taxa)
{
    for (int i = 0; i < taxa.size(); ++i) {
        const Taxon *taxon = taxa.at(i);
        // The boxes are filled from empty, so item i also sits at combo index i, which setItemData
        // relies on.
        box->addItem(taxon->abbrev(), i);
        if (!taxon->name().isEmpty())
            box->setItemData(i, taxon->name(), Qt::ToolTipRole);
    }
}

} // namespace

EVBatchSpeciesReplace::EVBatchSpeciesReplace(EVDocument *document, QWidget *window)
    : QDialog(window), m_document(document)
{
    setObjectName(QStringLiteral("EVBatchSpeciesReplace"));
    setWindowTitle(tr("Batch Change Species"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Without a document, both lists stay empty: the pop-ups have no items and the table has no
    // rows.
    if (m_document) {
        m_taxa = BatchSpecies::allTaxa(*m_document);
        m_selected = BatchSpecies::distinctTaxa(m_document->selection()->selectedRecordingRecords());
    }

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_addSpecies = new QCheckBox(tr("Add species to every recording:"), this);
    m_addSpecies->setObjectName(QStringLiteral("addSpecies"));
    m_addChoice = new QComboBox(this);
    m_addChoice->setObjectName(QStringLiteral("addChoice"));
    fillTaxa(m_addChoice, m_taxa);
    m_removeSpecies = new QCheckBox(tr("Remove species from every recording:"), this);
    m_removeSpecies->setObjectName(QStringLiteral("removeSpecies"));
    m_removeChoice = new QComboBox(this);
    m_removeChoice->setObjectName(QStringLiteral("removeChoice"));
    // The remove pop-up offers only taxa already on the selected recordings, so its item data
    // index m_selected, not m_taxa.
    fillTaxa(m_removeChoice, m_selected);
    grid->addWidget(m_addSpecies, 0, 0);
    grid->addWidget(m_addChoice, 0, 1);
    grid->addWidget(m_removeSpecies, 1, 0);
    grid->addWidget(m_removeChoice, 1, 1);
    layout->addLayout(grid);
    auto *note = new QLabel(tr("Recordings with three species get no further species."), this);
    note->setEnabled(false);
    layout->addWidget(note);

    m_replaceSpecies = new QCheckBox(tr("Replace species:"), this);
    m_replaceSpecies->setObjectName(QStringLiteral("replaceSpecies"));
    layout->addWidget(m_replaceSpecies);
    m_rows = new QTableWidget(int(m_selected.size()), 2, this);
    m_rows->setObjectName(QStringLiteral("replaceRows"));
    m_rows->setHorizontalHeaderLabels({tr("Species"), tr("Replace by")});
    m_rows->verticalHeader()->hide();
    m_rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < m_selected.size(); ++row) {
        auto *old = new QTableWidgetItem(m_selected.at(row)->abbrev());
        old->setFlags(Qt::ItemIsEnabled);
        m_rows->setItem(row, 0, old);
        auto *replacement = new QComboBox(m_rows);
        fillTaxa(replacement, m_taxa);
        // Each replacement starts at the row's own taxon, so an untouched row maps a taxon to
        // itself. indexOf gives -1 when the taxon is absent from m_taxa, which leaves no current
        // item.
        replacement->setCurrentIndex(int(m_taxa.indexOf(m_selected.at(row))));
        m_rows->setCellWidget(row, 1, replacement);
    }
    m_rows->setMinimumSize(360, 160);
    layout->addWidget(m_rows);
    m_noDupes = new QCheckBox(tr("No duplicates when replacing"), this);
    m_noDupes->setObjectName(QStringLiteral("noDuplicatesWhenReplacing"));
    layout->addWidget(m_noDupes);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *process = buttons->addButton(tr("Process"), QDialogButtonBox::AcceptRole);
    process->setObjectName(QStringLiteral("processButton"));
    process->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &EVBatchSpeciesReplace::processChanges);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

Taxon *EVBatchSpeciesReplace::taxonAt(const QComboBox *box) const
{
    if (!box || box->currentIndex() < 0)
        return nullptr;
    // The list must match the one the box was filled from: m_selected for the remove pop-up,
    // m_taxa for all the others.
    const QList<Taxon *> &list = box == m_removeChoice ? m_selected : m_taxa;
    const int index = box->currentData().toInt();
    // An index outside the list gives null instead of reading past it.
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

BatchTasks EVBatchSpeciesReplace::tasks() const
{
    BatchSpecies::Choices choices;
    choices.addSpecies = m_addSpecies->isChecked();
    choices.addTaxon = taxonAt(m_addChoice);
    choices.removeSpecies = m_removeSpecies->isChecked();
    choices.removeTaxon = taxonAt(m_removeChoice);
    choices.replaceSpecies = m_replaceSpecies->isChecked();
    // Rows pair with m_selected by position, and value() gives null for a row beyond the list.
    for (int row = 0; row < m_rows->rowCount(); ++row)
        choices.rows.append(std::make_pair(
            m_selected.value(row),
            taxonAt(qobject_cast<const QComboBox *>(m_rows->cellWidget(row, 1)))));
    choices.noDuplicatesWhenReplacing = m_noDupes->isChecked();
    return BatchSpecies::tasksFrom(choices);
}

void EVBatchSpeciesReplace::processChanges()
{
    // The choices are read before accept() closes the dialog, which is set to delete itself on
    // close.
    const BatchTasks work = tasks();
    accept();
    if (m_document)
        BatchSpecies::processBatchTasks(*m_document, work);
}

} // namespace tessivar
