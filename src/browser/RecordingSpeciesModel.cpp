/*
 * Keeps a table model of the species rows of the one selected recording. `refresh` is the only
 * place rows are read; it runs on a selection change and on both context signals. It compares the
 * new recording and row pointers with the held ones and either resets the model or only emits
 * `dataChanged`. The rows are raw pointers read again on each refresh, so `data` also skips a
 * species marked deleted since then. `canAddSpeciesChanged` fires only when the add permission
 * flips, while `refreshed` fires after every pass.
 */
#include "browser/RecordingSpeciesModel.h"

#include "base/Percent.h"
#include "browser/BrowserRecordings.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include <algorithm>
#include <limits>

namespace tessivar {

RecordingSpeciesModel::RecordingSpeciesModel(DocumentSelection &selection,
                                             ObjectContext &context, QObject *parent)
    : QAbstractTableModel(parent), m_selection(selection), m_context(&context)
{
    connect(&selection, &DocumentSelection::selectedRecordingsChanged, this,
            &RecordingSpeciesModel::refresh);
    // Saves, merges, undo and redo arrive at once; plain edits at the end of their turn.
    connect(&context, &ObjectContext::objectsDidChange, this, &RecordingSpeciesModel::refresh);
    connect(&context, &ObjectContext::changesMade, this, &RecordingSpeciesModel::refresh);
    // Fills the rows for the selection present at construction, since the signals only report
    // later changes.
    refresh();
}

QList<Species *> RecordingSpeciesModel::orderedSpecies(const Recording &recording)
{
    QList<Species *> species = recording.mySpecies();
    // Null and deleted species are dropped before sorting, so a fresh row list never holds them.
    species.removeIf([](const Species *s) { return !s || s->isDeleted(); });
    const auto order = [](const Species *s) {
        // A species without orderBy sorts as the largest qint64, after every ordered one; e.g.
        // orders 2, none, 0 come out as 0, 2, none.
        return s->orderBy().value_or(std::numeric_limits<qint64>::max());
    };
    // stable_sort keeps equal orders, all the missing ones among them, in the order mySpecies gave
    // them.
    std::stable_sort(species.begin(), species.end(),
                     [&order](const Species *a, const Species *b) { return order(a) < order(b); });
    return species;
}

void RecordingSpeciesModel::refresh()
{
    m_selectedCount = m_selection.selectedRecordings().size();
    Recording *recording = nullptr;
    QList<Species *> rows;
    // No or several selected recordings skip the lookup entirely; m_context is a QPointer, so once
    // the context is destroyed no rows are read either.
    if (m_selectedCount == 1 && m_context) {
        recording = BrowserRecordings::single(m_selection);
        // A deleted recording counts as none, so the pane shows no rows for it.
        if (recording && recording->isDeleted())
            recording = nullptr;
        if (recording)
            rows = orderedSpecies(*recording);
    }
    // Pointer comparison: another recording, or species added, removed or reordered, means a
    // reset; otherwise the rows are the same objects.
    if (recording != m_recording || rows != m_rows) {
        beginResetModel();
        m_recording = recording;
        m_rows = rows;
        endResetModel();
    } else if (!m_rows.isEmpty()) {
        // Same rows, perhaps other values: keeps the view's selected row.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
    // False with no single recording, and false once the recording has MaxSpecies rows or more.
    const bool canAdd = m_recording && m_rows.size() < MaxSpecies;
    if (canAdd != m_canAdd) {
        m_canAdd = canAdd;
        Q_EMIT canAddSpeciesChanged(canAdd);
    }
    Q_EMIT refreshed();
}

int RecordingSpeciesModel::rowOf(const Species *species) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i) == species)
            return int(i);
    return -1;
}

int RecordingSpeciesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordingSpeciesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordingSpeciesModel::data(const QModelIndex &index, int role) const
{
    // QList::value gives null for an out-of-range row, so a bad index yields an empty variant.
    const Species *species = m_rows.value(index.row());
    if (!species || species->isDeleted())
        return {};
    const Taxon *taxon = species->myTaxon();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case AbbrevColumn:
            return taxon ? taxon->abbrev() : QString();
        case NameColumn:
            return taxon ? taxon->name() : QString();
        case ProbColumn:
            // Shown as a whole percent followed by "%", empty when the species has no probability.
            return species->prob() ? QStringLiteral("%1%").arg(wholePercent(*species->prob()))
                                   : QString();
        case PreNameColumn:
            return species->preName();
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == ProbColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant RecordingSpeciesModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case AbbrevColumn:
        return tr("Abbreviation");
    case NameColumn:
        return tr("Species");
    case ProbColumn:
        return tr("Probability");
    case PreNameColumn:
        return tr("Identified as");
    default:
        return {};
    }
}

} // namespace tessivar
