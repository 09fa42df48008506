#pragma once

#include "analyses/environment/AnalysisRows.h"
#include "analyses/environment/RowClock.h"

#include <QList>
#include <QString>

namespace tessivar {

class Session;

// What the environment window hands to the table analyses and the wind plausibility check:
// the table itself (shared, so that closing the environment window keeps the rows), how its
// rows are read, the header row and the place of the first selected session (0/0 without
// one). A plain value; GUI thread (the table may be read on any).
struct AnalysisBundle {
    EnvironmentTablePtr table;
    TableReading reading;       // date and data columns, pattern, zone, separators
    qsizetype startAt = 0;      // index of the header row
    QString dataTitle;          // the data column's header
    AnalysisSite site;

    bool hasTable() const { return table != nullptr; }
    AnalysisRows rows() const { return AnalysisRows(table, reading); }
};

// The five analyses the environment window hands its table to.
enum class HandOffAction { Gaps, NightlyTable, Statistics, Tether, Plausibility };

// The checks and numbers of the hand-offs. Pure; any thread.
namespace HandOff {

enum class Refusal { None, NoDateColumn, NoDataColumn };

// A date column is needed by every analysis and checked first; a data column by all but the
// gap search.
Refusal check(HandOffAction action, const TableReading &reading);
// The gap search starts at the header row, the others at the first data row.
qsizetype firstRow(HandOffAction action, qsizetype startAt);
// The location of the first of `sessions` that has one with a latitude; 0/0 otherwise.
AnalysisSite siteOf(const QList<Session *> &sessions);

} // namespace HandOff
} // namespace tessivar
