#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace tessivar {

class ObjectContext;

// The calendar-day ordering of the report's night columns and the normalisation of the
// sessions' sample dates that the night grouping relies on.

// Orders two instants by their calendar day in `zone`: -1 when `a` lies on an earlier day,
// 0 on the same day, 1 on a later day. Formed as the source did: `a`'s time of day is
// moved onto `b`'s day, and less than 5 s between the two counts as equal.
int compareDate(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);

// Moves the sample date of each of the sessions to 12:00:00 of its own local day
// (Session::fixSampleDate) in `context`, outside undo: the night grouping needs one value
// per day, and the user made no edit. Dates already at noon are left alone, so nothing
// changes for them. Answers how many sessions moved; ids of other entities are skipped, a
// session that cannot be read is an error (the sessions before it stay moved; the caller
// saves or rolls back). GUI thread, on the document's main context; the caller saves it
// before a worker reads the dates.
Result<int> normaliseSampleDates(ObjectContext &context, const QList<ObjectId> &sessions);

} // namespace tessivar
