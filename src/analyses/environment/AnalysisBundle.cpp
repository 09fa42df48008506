#include "analyses/environment/AnalysisBundle.h"

#include "model/Location.h"
#include "model/Session.h"

namespace tessivar::HandOff {

Refusal check(HandOffAction action, const TableReading &reading)
{
    if (reading.dateColumn < 0)
        return Refusal::NoDateColumn;
    if (action != HandOffAction::Gaps && reading.valueColumn < 0)
        return Refusal::NoDataColumn;
    return Refusal::None;
}

qsizetype firstRow(HandOffAction action, qsizetype startAt)
{
    return action == HandOffAction::Gaps ? startAt : startAt + 1;
}

AnalysisSite siteOf(const QList<Session *> &sessions)
{
    if (sessions.isEmpty() || !sessions.first())
        return {};
    const Location *location = sessions.first()->myLocation();
    if (!location || location->latitude().trimmed().isEmpty())
        return {};
    return {location->longitude().toDouble(), location->latitude().toDouble()};
}

} // namespace tessivar::HandOff
