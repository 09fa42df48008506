#pragma once

// The identification tree benchmarks' copy of the 1,000,000-recording survey, its taxa given
// paths of one to four steps; made once into /tmp and shared with the species list
// benchmarks.

#include "store/ObjectId.h"
#include "support/BenchProcess.h"

#include <QList>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace tessivar {

class Store;

// Where the copy lives.
QString treeSurveyPath();
// Texts are measured and drawn: their benchmarks start with the bench support's
// ensureGuiApplication(), before any other application object.
// The copy, opened once per process; null (and the benchmark skipped) when it cannot be
// made, as before the large survey is built.
std::shared_ptr<Store> treeSurvey(benchmark::State &state);
// The first `count` sessions by primary key.
QList<ObjectId> treeSurveySessions(const std::shared_ptr<Store> &store, int count);
// The floor of a rebuild: the species rows of `sessions` with their recordings' times,
// read through sqlite3 alone.
QString treeSurveyFloorSql(const QList<ObjectId> &sessions);

// From Cancel to the worker's return, 200 ms into a run over all sessions of the copy:
// `start(computation, sessions)` begins the run on a fresh `Computation` of the store.
template <typename Computation, typename Start>
void measureCancelOfAllSessions(benchmark::State &state, const Start &start)
{
    const std::shared_ptr<Store> store = treeSurvey(state);
    if (!store)
        return;
    const QList<ObjectId> sessions = treeSurveySessions(store, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        Computation computation(store);
        start(computation, sessions);
        QThread::msleep(200);
        state.ResumeTiming();
        computation.cancel();
        computation.waitForDone();
    }
}

} // namespace tessivar
