#pragma once

#include "reports/ActivityReportSettings.h"
#include "reports/ActivityReportTable.h"

#include <QHash>
#include <QList>

namespace tessivar {

class Session;
struct ModelEnvironment;

// One column of the report as it is planned: its identifier and heading, its description
// text and the sessions it adds up (indices into the session list it was planned from).
struct ReportColumnPlan {
    ActivityReportColumn column;
    QString description;
    QList<int> sessions;
};

// Turns the report's sessions into its columns by the grouping: one per session in the
// given order, or one per distinct value sorted (texts by plain comparison, nights by
// calendar day, locations by display name, flags by number), sessions without the value
// in a last "Null" column. Columns whose identifiers would coincide (two locations of one
// display name) stay apart: the later ones in column order take " (2)", " (3)" ... on
// identifier and heading. Stateless; the thread of the sessions' context.
namespace ActivityReportColumns {

// `flagNames`: the sidebar's flag group names by flag number.
QList<ReportColumnPlan> plan(const QList<Session *> &sessions, ReportGrouping grouping,
                             const QHash<qint64, QString> &flagNames,
                             const ModelEnvironment &environment);

// The identifier of a session column: the last path component of its record's URI.
QString sessionIdentifier(const Session &session);
// A date in the environment's short date style, without the time.
QString shortDate(const QDateTime &date, const ModelEnvironment &environment);

QString nullLabel();       // "Null"
QString unmarkedLabel();   // "Unmarked", localised
QString noDescription();   // "No desc", localised

} // namespace ActivityReportColumns
} // namespace tessivar
