#pragma once

#include "base/Result.h"
#include "store/ObjectId.h"

#include <QList>
#include <QString>

namespace tessivar {

class ObjectContext;

// The three recording flags the call browser's buttons show and set: whether all, none or
// some of the selected recordings carry a flag, found by counting in the store rather than
// loading the records, and setting a flag on every selected recording as one undo step.
// GUI thread (the document's main context).
namespace RecordingFlags {

enum class Flag { Marked = 1, Audited = 2, Unsafe = 3 };
enum class State { None, Some, All };

QString attribute(Flag flag); // "marked", "audited", "unsafe"
// A button's opacity: 1.0 all set, 0.6 none, 0.5 mixed.
double opacity(State state);

// Whether all, none or some of `recordings` (existing records) carry the flag, as stored:
// one count. Unsaved changes of the records are not seen: callers keep the state a toggle
// answers.
Result<State> state(ObjectContext &context, const QList<ObjectId> &recordings, Flag flag);

// Sets the flag on every recording when `current` is None or Some, clears it when All, in
// one undo step named after the flag; answers the new state (All or None). Records that no
// longer exist are skipped.
Result<State> toggle(ObjectContext &context, const QList<ObjectId> &recordings, Flag flag,
                     State current);

// The undo step's name ("Set Marked", ...).
QString actionName(Flag flag);

} // namespace RecordingFlags
} // namespace tessivar
