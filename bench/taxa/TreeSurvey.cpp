// The identification tree's copy of the large survey, shared by the tree and species list
// benchmarks.
#include "TreeSurvey.h"

#include "model/ModelSchema.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/Store.h"
#include "support/BenchProcess.h"
#include "support/BenchStore.h"
#include "support/RawSqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>

namespace tessivar {
namespace {

// Taxon t gets a path of 1 + t % 4 steps under three groups, six genera and twelve species
// groups, ending in its own abbreviation.
QString pathSql()
{
    QStringList updates;
    for (int t = 0; t < 30; ++t) {
        QStringList steps{QStringLiteral("G%1").arg(t % 3), QStringLiteral("g%1").arg(t % 6),
                          QStringLiteral("s%1").arg(t % 12)};
        const int depth = 1 + t % 4;
        steps = steps.mid(0, depth - 1);
        steps.append(QStringLiteral("Tx%1").arg(t));
        while (steps.size() < 4)
            steps.append(QString());
        QStringList values;
        for (const QString &step : steps)
            values << (step.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + step + '\'');
        updates << QStringLiteral("UPDATE \"Taxon\" SET \"IDStep1\" = %1, \"IDStep2\" = %2, "
                                  "\"IDStep3\" = %3, \"IDStep4\" = %4 WHERE \"abbrev\" = 'Tx%5';")
                       .arg(values[0], values[1], values[2], values[3])
                       .arg(t);
    }
    return updates.join(QLatin1Char('\n'));
}

Result<std::shared_ptr<Store>> openTreeSurvey()
{
    if (!QFile::exists(treeSurveyPath()) || isBenchRebuildRequested()) {
        const QString source = surveyStorePath(largeSurveySize);
        if (!isCompleteBenchStore(source))
            return Error(
                QStringLiteral("the large survey is not built yet: run bench_model first"));
        const QString temp = treeSurveyPath() + QStringLiteral(".part");
        QFile::remove(temp);
        if (!QFile::copy(source, temp))
            return Error(QStringLiteral("cannot copy the survey to %1").arg(temp));
        {
            RawSqlite raw(temp);
            if (!raw.exec(pathSql()))
                return Error(raw.errorMessage());
        }
        QFile::remove(treeSurveyPath());
        QFile::rename(temp, treeSurveyPath());
    }
    return ModelSchema::openStore(treeSurveyPath(), Store::OpenMode::OpenExisting);
}

} // namespace

QString treeSurveyPath()
{
    return QStringLiteral("/tmp/tessivar-idtree-5000x200.tvr3sql");
}

// The survey's copy with paths; made once per process. The static is initialised only when
// the store is open, so that it goes before the store's own statics at exit.
std::shared_ptr<Store> treeSurvey(benchmark::State &state)
{
    ensureGuiApplication();
    static QString error;
    static const std::shared_ptr<Store> store = [] {
        auto opened = openTreeSurvey();
        if (!opened) {
            error = opened.errorMessage();
            return std::shared_ptr<Store>();
        }
        return *opened;
    }();
    if (!store)
        skipWithError(state, error);
    return store;
}

QList<ObjectId> treeSurveySessions(const std::shared_ptr<Store> &store, int count)
{
    ObjectContext context(store);
    auto ids = context.fetchIds(FetchRequest(Session::EntityName));
    if (!ids)
        return {};
    QList<ObjectId> sorted = *ids;
    std::sort(sorted.begin(), sorted.end(), [](const ObjectId &a, const ObjectId &b) {
        return a.primaryKey() < b.primaryKey();
    });
    return sorted.mid(0, count);
}

QString treeSurveyFloorSql(const QList<ObjectId> &sessions)
{
    QStringList keys;
    for (const ObjectId &id : sessions)
        keys << QString::number(id.primaryKey());
    return QStringLiteral(
               "SELECT r.\"mySession\", s.\"myRecording\", s.\"myTaxon\", r.\"recordingTime\", "
               "r.\"length\", s.\"prob\", s.\"preName\", s.\"preProb\" FROM \"Species\" s "
               "JOIN \"Recording\" r ON r.\"Z_PK\" = s.\"myRecording\" WHERE r.\"mySession\" IN "
               "(%1) AND s.\"myTaxon\" IS NOT NULL")
        .arg(keys.join(QLatin1Char(',')));
}

} // namespace tessivar
