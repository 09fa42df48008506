/*
 * Reports and toggles the marked, audited and unsafe flags of selected recordings. state() builds
 * an SQL condition from attribute() and counts the matching rows through countWhere, which splits
 * the keys into IN lists. toggle() changes the loaded objects inside one undo group named by
 * actionName().
 */
#include "browser/RecordingFlags.h"

#include "model/Recording.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

namespace tessivar::RecordingFlags {

namespace {

// Keeps each statement well below SQLite's length limit for very large selections.
constexpr int KeysPerStatement = 20000;

Result<qint64> countWhere(ObjectContext &context, const QList<ObjectId> &recordings,
                          const QString &condition)
{
    qint64 total = 0;
    // Example: 45000 recordings make three counts over 20000, 20000 and 5000 keys, summed into
    // total.
    for (qsizetype from = 0; from < recordings.size(); from += KeysPerStatement) {
        QStringList keys;
        const qsizetype to = std::min<qsizetype>(recordings.size(), from + KeysPerStatement);
        keys.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            if (!recordings[i].isTemporary())
                keys.append(QString::number(recordings[i].primaryKey()));
        if (keys.isEmpty())
            continue;
        FetchRequest request(Recording::EntityName);
        request.whereSql = QStringLiteral("t0.\"Z_PK\" IN (%1)").arg(keys.join(u','));
        if (!condition.isEmpty())
            request.whereSql += QStringLiteral(" AND ") + condition;
        const Result<qint64> n = context.count(request);
        // The first failed count ends the loop with its error, and any partial total is dropped.
        if (!n)
            return n.error();
        total += n.value();
    }
    return total;
}

} // namespace

QString attribute(Flag flag)
{
    switch (flag) {
    case Flag::Marked:
        return QStringLiteral("marked");
    case Flag::Audited:
        return QStringLiteral("audited");
    case Flag::Unsafe:
        return QStringLiteral("unsafe");
    }
    return {};
}

QString actionName(Flag flag)
{
    switch (flag) {
    case Flag::Marked:
        return QCoreApplication::translate("RecordingFlags", "Set Marked");
    case Flag::Audited:
        return QCoreApplication::translate("RecordingFlags", "Set Audited");
    case Flag::Unsafe:
        return QCoreApplication::translate("RecordingFlags", "Set Unsafe");
    }
    return {};
}

double opacity(State state)
{
    switch (state) {
    case State::All:
        return 1.0;
    case State::None:
        return 0.6;
    case State::Some:
        return 0.5;
    }
    // Returned only for a value outside the three states.
    return 0.6;
}

Result<State> state(ObjectContext &context, const QList<ObjectId> &recordings, Flag flag)
{
    // One count per flag: the selection holds existing records, so its size is the whole.
    const Result<qint64> set =
        countWhere(context, recordings, QStringLiteral("t0.\"%1\" = 1").arg(attribute(flag)));
    if (!set)
        return set.error();
    if (set.value() == 0)
        return State::None;
    // Example: with 3 recordings, 3 set is All and 1 set is Some. Temporary or duplicate ids in
    // the list make the count fall short of the size, which gives Some.
    return set.value() >= recordings.size() ? State::All : State::Some;
}

Result<State> toggle(ObjectContext &context, const QList<ObjectId> &recordings, Flag flag,
                     State current)
{
    // Some counts as not set, so a mixed selection is set on every recording rather than cleared.
    const bool value = current != State::All;
    context.beginUndoGroup(actionName(flag));
    for (const ObjectId &id : recordings) {
        auto *recording = dynamic_cast<Recording *>(context.objectWithId(id));
        if (!recording || recording->isDeleted())
            continue;
        switch (flag) {
        case Flag::Marked:
            recording->setMarked(value);
            break;
        case Flag::Audited:
            recording->setAudited(value);
            break;
        case Flag::Unsafe:
            recording->setUnsafe(value);
            break;
        }
    }
    context.endUndoGroup();
    // The answer follows `value` even when records were skipped.
    return value ? State::All : State::None;
}

} // namespace tessivar::RecordingFlags
