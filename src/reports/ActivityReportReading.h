#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QHash>
#include <QList>

#include <vector>

namespace tessivar {

class ObjectContext;
class Session;
class Taxon;

// One recording of a chunk of sessions, for the summary rows.
struct SummaryRecording {
    qint64 session = 0;  // primary key
    float length = 0;
    float callCount = 0;
};

// One species of a recording of a chunk of sessions, with what the measures read of its
// recording.
struct SpeciesHit {
    qint64 session = 0;    // primary keys
    qint64 recording = 0;
    qint64 taxon = 0;
    qint64 timeMs = 0;
    bool hasTime = false;
    float length = 0;
};

struct RecordingChunk {
    std::vector<SummaryRecording> recordings;
    std::vector<SpeciesHit> species;
};

// The reads of the activity report, all from what is saved: the sessions with their
// details and locations, the taxa, the sidebar's flag names, and the recordings and
// species of a few sessions at a time. Errors name the store and what failed. Stateless;
// the thread of `context`.
namespace ActivityReportReading {

// The primary keys of the sessions of `ids` in that order, without repeats; ids of other
// entities or stores and unsaved ids are left out.
QList<qint64> sessionKeys(const ObjectContext &context, const QList<ObjectId> &ids);
// The sessions of `ids` in that order; ids of other entities or stores, unsaved ids,
// repeated ids and sessions no longer stored are left out. Their details and locations are
// loaded with them. An empty list when cancelled.
Result<QList<Session *>> sessions(ObjectContext &context, const QList<ObjectId> &ids,
                                  const CancellationToken &token);
// Every taxon, by primary key.
Result<QList<Taxon *>> taxa(ObjectContext &context);
// Flag number to the name of its group under the sidebar's flag folder (the first group
// of a number, in sidebar order).
Result<QHash<qint64, QString>> flagNames(ObjectContext &context);
// The recordings and species of the sessions with these primary keys.
Result<RecordingChunk> recordings(ObjectContext &context, const QList<qint64> &sessions);

} // namespace ActivityReportReading
} // namespace tessivar
