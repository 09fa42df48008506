#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace tessivar {

class EVDocument;
class Taxon;
struct BatchTasks;

// The sheet of batch species changes on the selected recordings: add one taxon, remove one
// of the taxa they have, and replace taxa row by row (each row starts as "old -> old"; the
// user changes the new side), without duplicates if asked. Built once, from the selection
// when it opens; Process hands the tasks to the document's batch run. Window-modal;
// deletes itself when it ends. GUI thread only.
class EVBatchSpeciesReplace : public QDialog {
    Q_OBJECT
public:
    EVBatchSpeciesReplace(EVDocument *document, QWidget *window);

    QCheckBox *addSpecies() const { return m_addSpecies; }
    QCheckBox *removeSpecies() const { return m_removeSpecies; }
    QCheckBox *replaceSpecies() const { return m_replaceSpecies; }
    QCheckBox *noDuplicatesWhenReplacing() const { return m_noDupes; }
    QComboBox *addChoice() const { return m_addChoice; }
    QComboBox *removeChoice() const { return m_removeChoice; }
    QTableWidget *replaceRows() const { return m_rows; }

    // The tasks the current choices make.
    BatchTasks tasks() const;
    // Process: runs the tasks ("Batch replace") and closes.
    void processChanges();

private:
    Taxon *taxonAt(const QComboBox *box) const;

    QPointer<EVDocument> m_document;
    QList<Taxon *> m_taxa;     // every taxon, by abbreviation
    QList<Taxon *> m_selected; // the selection's distinct taxa, by abbreviation
    QCheckBox *m_addSpecies = nullptr;
    QCheckBox *m_removeSpecies = nullptr;
    QCheckBox *m_replaceSpecies = nullptr;
    QCheckBox *m_noDupes = nullptr;
    QComboBox *m_addChoice = nullptr;
    QComboBox *m_removeChoice = nullptr;
    QTableWidget *m_rows = nullptr;
};

} // namespace tessivar
