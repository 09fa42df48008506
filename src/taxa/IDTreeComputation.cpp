#include "taxa/IDTreeComputation.h"

#include "store/ObjectContext.h"
#include "taxa/TaxaReading.h"

#include <QCoreApplication>

namespace tessivar {

namespace {

// Sessions whose results are read at once: a cancelled run stops within a fraction of a
// second, and each query's cost is spread over many sessions.
constexpr qsizetype SessionsPerChunk = 50;

Error cancelledError()
{
    return Error(QCoreApplication::translate("IDTree", "The identification tree was cancelled."),
                 IDTreeComputation::CancelledError);
}

} // namespace

Result<IDTree> IDTreeComputation::compute(const std::shared_ptr<Store> &store,
                                          const QList<ObjectId> &sessions,
                                          IDTreeMeasure measure, const QTimeZone &zone,
                                          const CancellationToken &token,
                                          const Progress &progress)
{
    if (token.isCancelled())
        return cancelledError();
    ObjectContext context(store);
    context.setUndoRegistrationEnabled(false);
    const QList<qint64> keys = TaxaReading::sessionKeys(context, sessions);
    if (keys.isEmpty())
        return IDTree();
    auto taxa = TaxaReading::taxa(context);
    if (!taxa)
        return taxa.error();
    IDTreeBuilder builder(std::move(*taxa), measure, zone);
    const int total = int(keys.size());
    for (qsizetype start = 0; start < keys.size(); start += SessionsPerChunk) {
        if (token.isCancelled())
            return cancelledError();
        auto rows = TaxaReading::results(context, keys.mid(start, SessionsPerChunk));
        if (!rows)
            return rows.error();
        for (const ResultRow &row : *rows)
            builder.add(row);
        if (progress)
            progress(int(std::min<qsizetype>(keys.size(), start + SessionsPerChunk)), total);
    }
    if (token.isCancelled())
        return cancelledError();
    return builder.finish();
}

IDTreeComputation::IDTreeComputation(std::shared_ptr<Store> store, QObject *parent)
    : QObject(parent), m_store(std::move(store))
{
    connect(&m_run, &LatestRun::progressChanged, this, &IDTreeComputation::progressChanged);
}

quint64 IDTreeComputation::start(const QList<ObjectId> &sessions, IDTreeMeasure measure,
                                 const QTimeZone &zone)
{
    using Answer = std::shared_ptr<Result<IDTree>>;
    return m_run.start<Answer>(
        [store = m_store, sessions, measure, zone](const CancellationToken &token,
                                                   const LatestRun::Progress &progress) {
            return std::make_shared<Result<IDTree>>(
                compute(store, sessions, measure, zone, token, progress));
        },
        [this](quint64 generation, const Answer &answer) {
            if (answer->ok())
                Q_EMIT finished(generation, std::make_shared<const IDTree>(std::move(**answer)));
            else if (answer->error().code != CancelledError)
                Q_EMIT failed(generation, answer->errorMessage());
        });
}

} // namespace tessivar
