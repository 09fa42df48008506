#pragma once

#include "mainwindow/tables/SpeciesKeyAssigner.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace tessivar {

class DocumentSelection;
class ObjectContext;
class Recording;
class Species;

// The species rows of the document's one selected recording, in their order (`orderBy`),
// for the recording-details pane: abbreviation, name, probability and pre-name. It follows
// the selection and every change of the context (edits, undo, saves and merges); with no
// or several recordings selected it holds no rows and loads nothing, so a large selection
// costs only its count. Owned by the pane; GUI thread (the context's).
class RecordingSpeciesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { AbbrevColumn, NameColumn, ProbColumn, PreNameColumn, ColumnCount };
    // A recording may get a species by hand while it has fewer.
    static constexpr int MaxSpecies = SpeciesKeyAssigner::MaxAddedSpecies;

    RecordingSpeciesModel(DocumentSelection &selection, ObjectContext &context,
                          QObject *parent = nullptr);

    // Reads the rows again; resets the model only when they are other rows than before.
    void refresh();

    qsizetype selectedRecordingCount() const { return m_selectedCount; }
    // The one selected recording; null unless exactly one is selected.
    Recording *recording() const { return m_recording; }
    Species *species(int row) const { return m_rows.value(row); }
    const QList<Species *> &rows() const { return m_rows; }
    int rowOf(const Species *species) const;
    // Adding by hand: exactly one recording selected and fewer than MaxSpecies rows.
    bool canAddSpecies() const { return m_canAdd; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A recording's species in their order (no `orderBy` last); ties keep the stored order.
    static QList<Species *> orderedSpecies(const Recording &recording);

Q_SIGNALS:
    void canAddSpeciesChanged(bool canAdd);
    // After every refresh, whether or not the rows changed.
    void refreshed();

private:
    DocumentSelection &m_selection;
    QPointer<ObjectContext> m_context;
    qsizetype m_selectedCount = 0;
    Recording *m_recording = nullptr;
    QList<Species *> m_rows;
    bool m_canAdd = false;
};

} // namespace tessivar
