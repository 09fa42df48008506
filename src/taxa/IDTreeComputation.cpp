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
    // A cancelled run may still be finishing its chunk when the next one starts.
    m_pool.setMaxThreadCount(2);
}

IDTreeComputation::~IDTreeComputation()
{
    cancel();
    m_pool.waitForDone();
}

quint64 IDTreeComputation::start(const QList<ObjectId> &sessions, IDTreeMeasure measure,
                                 const QTimeZone &zone)
{
    cancel();
    m_source.emplace();
    const quint64 generation = ++m_generation;
    const CancellationToken token = m_source->token();
    ++m_running;
    m_pool.start([this, store = m_store, sessions, measure, zone, token, generation] {
        auto progress = [this, generation](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, done, total] {
                    if (generation == m_generation)
                        Q_EMIT progressChanged(generation, done, total);
                },
                Qt::QueuedConnection);
        };
        Result<IDTree> result = compute(store, sessions, measure, zone, token, progress);
        std::shared_ptr<const IDTree> tree;
        QString message;
        bool cancelled = false;
        if (result.ok())
            tree = std::make_shared<const IDTree>(std::move(*result));
        else if (result.error().code == CancelledError)
            cancelled = true;
        else
            message = result.errorMessage();
        QMetaObject::invokeMethod(
            this,
            [this, generation, tree, message, cancelled] {
                --m_running;
                if (generation != m_generation || cancelled)
                    return;
                if (tree)
                    Q_EMIT finished(generation, tree);
                else
                    Q_EMIT failed(generation, message);
            },
            Qt::QueuedConnection);
    });
    return generation;
}

void IDTreeComputation::cancel()
{
    if (m_source)
        m_source->cancel();
}

bool IDTreeComputation::waitForDone(int msecs)
{
    if (!m_pool.waitForDone(msecs))
        return false;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return m_running == 0;
}

} // namespace tessivar
