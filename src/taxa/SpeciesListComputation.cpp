/*
 * Computes a species list table for a set of sessions. compute() reads the sessions and groups
 * them into columns via columns(), which follows the activity report's column plan but merges
 * sessions whose keys match. It then feeds result rows into a SpeciesListBuilder chunk by chunk,
 * checking the cancellation token between steps and reporting progress. start() runs compute()
 * through m_run and turns the answer into a finished or failed signal carrying the generation; a
 * cancelled run emits neither.
 */
#include "taxa/SpeciesListComputation.h"

#include "export/ExportFormat.h"
#include "model/Location.h"
#include "model/ModelEnvironment.h"
#include "model/Session.h"
#include "reports/ActivityReportColumns.h"
#include "reports/ActivityReportReading.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>

namespace tessivar {

namespace {

// Result rows are read 50 sessions at a time, with a cancellation check before each chunk and
// progress reported after it.
constexpr qsizetype SessionsPerChunk = 50;

Error cancelledError()
{
    return Error(QCoreApplication::translate("SpeciesList", "The species list was cancelled."),
                 SpeciesListComputation::CancelledError);
}

ReportGrouping groupingOf(SpeciesListSelector selector)
{
    switch (selector) {
    case SpeciesListSelector::Filecode:
        return ReportGrouping::Filecode;
    case SpeciesListSelector::SampleDate:
        return ReportGrouping::Night;
    case SpeciesListSelector::Location:
        return ReportGrouping::Location;
    case SpeciesListSelector::Project:
        return ReportGrouping::Project;
    case SpeciesListSelector::Flag:
        return ReportGrouping::Flag;
    }
    // Reached only for a value outside the enumerators; it falls back to the file code.
    return ReportGrouping::Filecode;
}

// The text a session's column is keyed by; null without the value.
QString keyOf(const Session &session, SpeciesListSelector selector,
              const ModelEnvironment &environment)
{
    QString text;
    switch (selector) {
    case SpeciesListSelector::Filecode:
        text = session.filecode();
        break;
    case SpeciesListSelector::SampleDate:
        text = ExportFormat::mediumDate(session.sampledate(), environment.locale,
                                        environment.timeZone);
        break;
    case SpeciesListSelector::Location:
        if (const Location *location = session.myLocation())
            text = location->displayName();
        break;
    case SpeciesListSelector::Project:
        text = session.project();
        break;
    case SpeciesListSelector::Flag:
        if (const auto flag = session.flagged())
            text = QString::number(*flag);
        break;
    }
    // An empty text becomes null, so a blank project and a missing location both count as missing.
    return text.isEmpty() ? QString() : text;
}

} // namespace

QList<SpeciesListColumn> SpeciesListComputation::columns(const QList<Session *> &sessions,
                                                         SpeciesListSelector selector,
                                                         const QHash<qint64, QString> &flagNames,
                                                         const ModelEnvironment &environment)
{
    // The activity report's plan gives the order and the headings; sessions whose texts
    // coincide share one column here.
    const QList<ReportColumnPlan> plans = ActivityReportColumns::plan(
        sessions, groupingOf(selector), flagNames, environment);
    QList<SpeciesListColumn> columns;
    QHash<QString, int> columnOfKey;
    for (const ReportColumnPlan &plan : plans) {
        for (int index : plan.sessions) {
            const Session &session = *sessions.at(index);
            QString key = keyOf(session, selector, environment);
            // Missing keys all share one column under the report's null label.
            const bool missing = key.isNull();
            if (missing)
                key = ActivityReportColumns::nullLabel();
            auto found = columnOfKey.constFind(key);
            if (found == columnOfKey.cend()) {
                SpeciesListColumn column;
                column.key = key;
                // Flag columns keep the plan's header, because their key is only the flag number;
                // the other columns are titled by their key text.
                column.title = missing ? ActivityReportColumns::nullLabel() : plan.column.header;
                if (selector != SpeciesListSelector::Flag && !missing)
                    column.title = key;
                // Columns appear in the order of their first session in the plan. A later session
                // with the same key, even from another plan, joins the existing column by primary
                // key.
                found = columnOfKey.insert(key, int(columns.size()));
                columns.append(column);
            }
            columns[*found].sessions.insert(session.objectId().primaryKey());
        }
    }
    return columns;
}

Result<SpeciesListTable> SpeciesListComputation::compute(const std::shared_ptr<Store> &store,
                                                         const QList<ObjectId> &sessionIds,
                                                         SpeciesListSelector selector,
                                                         const CancellationToken &token,
                                                         const LatestRun::Progress &progress)
{
    if (token.isCancelled())
        return cancelledError();
    ObjectContext context(store);
    // The reads register no undo steps.
    context.setUndoRegistrationEnabled(false);
    auto sessions = ActivityReportReading::sessions(context, sessionIds, token);
    if (!sessions)
        return sessions.error();
    if (token.isCancelled())
        return cancelledError();
    // No sessions gives an empty table without reading taxa or results.
    if (sessions->isEmpty())
        return SpeciesListTable::build({}, {}, {});
    // The first session's shared environment, or else the system one, formats the dates of every
    // column.
    const auto environment = sessions->first()->sharedEnvironment()
                                 ? sessions->first()->sharedEnvironment()
                                 : ModelEnvironment::system();
    QHash<qint64, QString> flagNames;
    // Flag names are read only for the flag selector, where the column plan receives them.
    if (selector == SpeciesListSelector::Flag) {
        auto names = ActivityReportReading::flagNames(context);
        if (!names)
            return names.error();
        flagNames = *names;
    }
    QList<SpeciesListColumn> columnList = columns(*sessions, selector, flagNames, *environment);
    auto taxa = TaxaReading::taxa(context);
    if (!taxa)
        return taxa.error();
    QList<qint64> keys;
    for (const Session *session : std::as_const(*sessions))
        keys.append(session->objectId().primaryKey());
    SpeciesListBuilder builder(std::move(*taxa), std::move(columnList));
    for (qsizetype start = 0; start < keys.size(); start += SessionsPerChunk) {
        if (token.isCancelled())
            return cancelledError();
        auto rows = TaxaReading::results(context, keys.mid(start, SessionsPerChunk),
                                         TaxaReading::ResultDetail::Presence);
        if (!rows)
            return rows.error();
        for (const ResultRow &row : *rows)
            builder.add(row);
        // With 120 sessions, progress reports 50/120, 100/120 and 120/120.
        if (progress)
            progress(int(std::min<qsizetype>(keys.size(), start + SessionsPerChunk)),
                     int(keys.size()));
    }
    // A cancellation during the last chunk still yields the cancelled error rather than a table.
    if (token.isCancelled())
        return cancelledError();
    return builder.finish();
}

SpeciesListComputation::SpeciesListComputation(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    connect(&m_run, &LatestRun::progressChanged, this, &SpeciesListComputation::progressChanged);
}

quint64 SpeciesListComputation::start(const QList<ObjectId> &sessions,
                                      SpeciesListSelector selector)
{
    using Answer = std::shared_ptr<Result<SpeciesListTable>>;
    // The worker captures the store, ids and selector by value, not this. The answer is a shared
    // pointer so that the callback can move the table out of it.
    return m_run.start<Answer>(
        [store = m_store, sessions, selector](const CancellationToken &token,
                                              const LatestRun::Progress &progress) {
            return std::make_shared<Result<SpeciesListTable>>(
                compute(store, sessions, selector, token, progress));
        },
        [this](quint64 generation, const Answer &answer) {
            // On success the table is moved into a shared const table and handed on with the
            // generation.
            if (answer->ok())
                Q_EMIT finished(generation,
                                std::make_shared<const SpeciesListTable>(std::move(**answer)));
            else if (answer->error().code != CancelledError)
                Q_EMIT failed(generation, answer->errorMessage());
        });
}

} // namespace tessivar
