#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tessivar {

class Store;

// The database check: which of the listed sessions look inconsistent. A sample date more
// than a day from the start or stop time, no location, and (when asked) recordings more
// than 10 s before the start or after the stop. Reads the store file with one query on a
// worker's own connection, so the window stays responsive; changes nothing. The check
// object is owned by its window and answers on the thread that started it.
class ConsistencyCheck : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool includeRecordingCheck = false;
        bool ignoreMissingLocation = false;
    };

    // One listed session with at least one problem.
    struct Row {
        ObjectId session;
        QString filecode;
        QDateTime startdate; // the sample date
        QDateTime starttime;
        QDateTime endtime;
        std::optional<qint64> sessionType;
        bool timeProblem = false;
        bool locationProblem = false;
        bool recProblem = false;
    };

    // What the rules look at of one session; times in seconds since 1970, none when unset.
    struct Facts {
        std::optional<double> sampledate, starttime, stoptime;
        bool hasLocation = false;
        // The session's earliest and latest recording times; none without recordings.
        std::optional<double> earliestRecording, latestRecording;
    };
    static constexpr double DayTolerance = 86400;  // s, a day exactly is no problem
    static constexpr double RecordingTolerance = 10; // s
    // Fills the three problems of `row` from `facts`; a time that is not set is not judged.
    static void judge(const Facts &facts, const Options &options, Row &row);

    // The rows of the sessions among `sessions` (the listed ones, in list order) that have
    // a problem, in that order. Any thread: opens its own connection to the store's file.
    static Result<QList<Row>> diagnose(const Store &store, const QList<ObjectId> &sessions,
                                       const Options &options,
                                       const CancellationToken &token = {});

    explicit ConsistencyCheck(QObject *parent = nullptr);
    ~ConsistencyCheck() override;

    // Runs diagnose() on a worker; a run already under way is cancelled and its answer
    // dropped.
    void start(std::shared_ptr<Store> store, const QList<ObjectId> &sessions,
               const Options &options);
    bool isRunning() const;

Q_SIGNALS:
    // The rows sorted by filecode, then sample date; or the error that stopped the check.
    void finished(const QList<tessivar::ConsistencyCheck::Row> &rows, const QString &error);

private:
    void stop();

    class QThread *m_worker = nullptr;
    std::unique_ptr<CancellationSource> m_cancel;
    quint64 m_generation = 0;
};

} // namespace tessivar
