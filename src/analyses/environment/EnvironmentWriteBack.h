#pragma once

#include "analyses/environment/EnvironmentCorrelation.h"
#include "store/ObjectId.h"

#include <QList>

namespace tessivar {

class ObjectContext;

// Writes the table values a correlation matched into the recordings: the chosen attribute
// (wind speed or temperature) of every selected recording is cleared and the matched
// values are set, as one undoable step. Only after a complete run, so a cancelled one
// writes nothing. GUI thread (the document's context).
namespace EnvironmentWriteBack {

// `selected` are the recordings the run was given; `written` (primary key, value) those
// it matched. Answers how many values were set.
qsizetype write(ObjectContext &context, EnvironmentCorrelation::WriteBack what,
                const QList<ObjectId> &selected,
                const std::vector<std::pair<qint64, float>> &written);

} // namespace EnvironmentWriteBack
} // namespace tessivar
