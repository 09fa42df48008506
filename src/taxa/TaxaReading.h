#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace tessivar {

class ObjectContext;

// A taxon as the summaries of identification results read it: its path, group and the
// three stored colours (undecoded), and its parent's primary key (0: none).
struct TaxonRow {
    qint64 key = 0;
    QString abbrev;
    QString name;
    QString group;
    std::array<QString, 4> steps;  // IDStep1 to IDStep4; absent steps empty
    QByteArray speciesColor;
    QByteArray genusColor;
    QByteArray groupColor;
    qint64 parent = 0;
};

// One identification result of a selected session with what the summaries read of its
// recording. `prob` and `preProb` are 0 when absent.
struct ResultRow {
    qint64 session = 0;  // primary keys
    qint64 recording = 0;
    qint64 taxon = 0;
    qint64 timeMs = 0;  // recording time, ms since the epoch
    bool hasTime = false;
    float length = 0;   // s
    float prob = 0;
    QString preName;
    float preProb = 0;
};

// The reads of the identification tree and the species list, from what is saved: every
// taxon, and the results of a few sessions at a time in one joined query each. Errors name
// the store and what failed. Stateless; the thread of `context`.
namespace TaxaReading {

// The primary keys of the sessions of `ids` that belong to the context's store, in order,
// without repeats (other entities, stores and unsaved ids are left out).
QList<qint64> sessionKeys(const ObjectContext &context, const QList<ObjectId> &ids);
Result<std::vector<TaxonRow>> taxa(ObjectContext &context);
// How much of a result is read: everything, or only its session, taxon and probability (in
// no particular order; the species list needs no more).
enum class ResultDetail { Full, Presence };
// The results that name a taxon, of the recordings of these sessions; in full, ordered by
// the position of their session in `sessions`, then recording time (recordings without one
// first), then recording.
Result<std::vector<ResultRow>> results(ObjectContext &context, const QList<qint64> &sessions,
                                       ResultDetail detail = ResultDetail::Full);

} // namespace TaxaReading
} // namespace tessivar
