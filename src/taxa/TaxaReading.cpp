/*
 * Turns store reads into plain row structs for the identification tree and the species list.
 * taxa() copies each taxon that ActivityReportReading::taxa returns into a TaxonRow, with the
 * parent pointer replaced by its primary key. results() builds one Species fetch whose SQL
 * condition picks the results of recordings in the given sessions. It fetches only the columns the
 * chosen detail needs and converts each value list by column position. Only the full detail is
 * then sorted into the order of the session list; sessionKeys simply forwards to
 * ActivityReportReading.
 */
#include "taxa/TaxaReading.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "reports/ActivityReportReading.h"
#include "store/ObjectContext.h"

#include <QHash>

#include <algorithm>

namespace tessivar::TaxaReading {

namespace {

// A null relationship column comes back as an invalid QVariant and maps to key 0, the same "none"
// value the row structs use by default.
qint64 keyOf(const QVariant &value)
{
    return value.isValid() ? value.value<ObjectId>().primaryKey() : 0;
}

} // namespace

QList<qint64> sessionKeys(const ObjectContext &context, const QList<ObjectId> &ids)
{
    return ActivityReportReading::sessionKeys(context, ids);
}

Result<std::vector<TaxonRow>> taxa(ObjectContext &context)
{
    // A failed fetch is passed on unchanged, so its error text is the one the report reader built.
    auto fetched = ActivityReportReading::taxa(context);
    if (!fetched)
        return fetched.error();
    std::vector<TaxonRow> rows;
    rows.reserve(std::size_t(fetched->size()));
    for (const Taxon *taxon : std::as_const(*fetched)) {
        TaxonRow row;
        row.key = taxon->objectId().primaryKey();
        row.abbrev = taxon->abbrev();
        row.name = taxon->name();
        row.group = taxon->group();
        row.steps = {taxon->IDStep1(), taxon->IDStep2(), taxon->IDStep3(), taxon->IDStep4()};
        row.speciesColor = taxon->speciesColor();
        row.genusColor = taxon->genusColor();
        row.groupColor = taxon->groupColor();
        // Taxa without a parent keep parent 0, which readers treat as a top-level taxon.
        if (const Taxon *parent = taxon->parent())
            row.parent = parent->objectId().primaryKey();
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<ResultRow>> results(ObjectContext &context, const QList<qint64> &sessions,
                                       ResultDetail detail)
{
    std::vector<ResultRow> rows;
    // An empty session list returns an empty result without querying; an empty "IN ()" would not
    // be valid SQL.
    if (sessions.isEmpty())
        return rows;
    QStringList keys;
    keys.reserve(sessions.size());
    QHash<qint64, int> position;
    // position maps each session key to its index in `sessions`, for example {7, 3} gives 7→0 and
    // 3→1; the full sort below orders by it.
    for (qint64 key : sessions) {
        position.insert(key, int(position.size()));
        // Primary keys are integers: writing them into the statement is safe.
        keys.append(QString::number(key));
    }
    FetchRequest request(Species::EntityName);
    // The subquery limits results to recordings of the listed sessions, and the IS NOT NULL test
    // drops results that name no taxon.
    request.whereSql = QStringLiteral("t0.\"myRecording\" IN (SELECT \"Z_PK\" FROM \"Recording\" "
                                      "WHERE \"mySession\" IN (%1)) AND t0.\"myTaxon\" IS NOT NULL")
                           .arg(keys.join(QLatin1Char(',')));
    // Sorted below into counting order; the database's own order costs a sort of every row.
    request.unordered = true;
    const bool full = detail == ResultDetail::Full;
    // The value indexes read below must follow these column lists exactly: Full reads indexes 0 to
    // 7, Presence reads indexes 0 to 2.
    const QStringList columns =
        full ? QStringList{QStringLiteral("myRecording.mySession"), QStringLiteral("myRecording"),
                           QStringLiteral("myTaxon"), QStringLiteral("myRecording.recordingTime"),
                           QStringLiteral("myRecording.length"), QStringLiteral("prob"),
                           QStringLiteral("preName"), QStringLiteral("preProb")}
             : QStringList{QStringLiteral("myRecording.mySession"), QStringLiteral("myTaxon"),
                           QStringLiteral("prob")};
    auto fetched = context.fetchValues(request, columns);
    if (!fetched)
        return fetched.error();
    rows.reserve(std::size_t(fetched->size()));
    // Presence rows are returned in fetch order, with no sort.
    if (!full) {
        for (const QVariantList &values : std::as_const(*fetched)) {
            ResultRow row;
            row.session = keyOf(values.at(0));
            row.taxon = keyOf(values.at(1));
            row.prob = values.at(2).toFloat();
            rows.push_back(std::move(row));
        }
        return rows;
    }
    for (const QVariantList &values : std::as_const(*fetched)) {
        ResultRow row;
        row.session = keyOf(values.at(0));
        row.recording = keyOf(values.at(1));
        row.taxon = keyOf(values.at(2));
        // A missing recording time gives an invalid QDateTime, so hasTime is false and timeMs
        // stays 0. The sort compares hasTime before timeMs, so untimed rows stay apart from rows
        // timed at the epoch itself.
        const QDateTime time = values.at(3).toDateTime();
        row.hasTime = time.isValid();
        row.timeMs = row.hasTime ? time.toMSecsSinceEpoch() : 0;
        row.length = values.at(4).toFloat();
        row.prob = values.at(5).toFloat();
        row.preName = values.at(6).toString();
        row.preProb = values.at(7).toFloat();
        rows.push_back(std::move(row));
    }
    // A stable sort keeps the fetch order among several results of the same recording. Example in
    // one session: an untimed recording comes first, then the recordings at 1000 ms and 2000 ms;
    // two recordings with equal times are ordered by primary key.
    std::stable_sort(rows.begin(), rows.end(),
                     [&position](const ResultRow &a, const ResultRow &b) {
                         if (a.session != b.session)
                             return position.value(a.session) < position.value(b.session);
                         if (a.hasTime != b.hasTime)
                             return !a.hasTime;
                         if (a.timeMs != b.timeMs)
                             return a.timeMs < b.timeMs;
                         return a.recording < b.recording;
                     });
    return rows;
}

} // namespace tessivar::TaxaReading
