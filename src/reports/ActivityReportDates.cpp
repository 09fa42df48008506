/*
 * Compares calendar days for the night columns and moves session sample dates to local noon. Both
 * work in a session's own time zone. The normalisation writes to the given context with undo
 * registration suspended for the whole loop.
 */
#include "reports/ActivityReportDates.h"

#include "model/Session.h"
#include "store/ObjectContext.h"

#include <cmath>

namespace tessivar {

// Example: `a` is 23:00 on the 3rd and `b` is 01:00 on the 4th, both local. Then `c` is 23:00 on
// the 4th, and `a` lies 24 h before it, so the answer is -1.
int compareDate(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    const QDateTime localA = a.toTimeZone(zone);
    const QDateTime localB = b.toTimeZone(zone);
    const QDateTime c(localB.date(), localA.time(), zone);
    const qint64 difference = c.msecsTo(a);
    if (std::llabs(difference) < 5000)
        return 0;
    return difference < 0 ? -1 : 1;
}

Result<int> normaliseSampleDates(ObjectContext &context, const QList<ObjectId> &sessions)
{
    const bool undoWasOn = context.isUndoRegistrationEnabled();
    context.setUndoRegistrationEnabled(false);
    int moved = 0;
    Result<int> result = 0;
    for (const ObjectId &id : sessions) {
        if (id.entityName() != Session::EntityName)
            continue;
        auto object = context.existingObject(id);
        if (!object) {
            result = object.error();
            break;
        }
        auto *session = dynamic_cast<Session *>(*object);
        if (!session || session->isDeleted())
            continue;
        const QDateTime date = session->sampledate();
        if (!date.isValid())
            continue;
        const QDateTime local = date.toTimeZone(session->environment().timeZone);
        if (local.time() == QTime(12, 0))
            continue;
        session->fixSampleDate();
        ++moved;
    }
    // Runs after both a normal end and the break on a read error, so undo registration always
    // returns to the state it had on entry.
    context.setUndoRegistrationEnabled(undoWasOn);
    if (!result)
        return result;
    return moved;
}

} // namespace tessivar
