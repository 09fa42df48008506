#pragma once

#include "base/CancellationToken.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace tessivar {

// The background run behind a window that recomputes what it shows: each start cancels the
// run before and tags the new one with a generation; only the latest run's progress and
// answer come back, on this object's thread. Owned by the window's side (its computation
// object); start, cancel and the answers belong to the GUI thread.
class LatestRun : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(int done, int total)>;

    explicit LatestRun(QObject *parent = nullptr) : QObject(parent)
    {
        // A cancelled run may still be finishing its step when the next one starts.
        m_pool.setMaxThreadCount(2);
    }
    // Cancels a running job and waits for it to return.
    ~LatestRun() override
    {
        cancel();
        m_pool.waitForDone();
    }

    // Runs `work` on the pool and hands its answer to `deliver` here, unless a later start
    // came first. Answers the run's generation.
    template <typename T>
    quint64 start(std::function<T(const CancellationToken &, const Progress &)> work,
                  std::function<void(quint64 generation, T answer)> deliver)
    {
        cancel();
        m_source.emplace();
        const quint64 generation = ++m_generation;
        const CancellationToken token = m_source->token();
        ++m_running;
        m_pool.start([this, work = std::move(work), deliver = std::move(deliver), token,
                      generation] {
            const Progress progress = [this, generation](int done, int total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, done, total] {
                        if (generation == m_generation)
                            Q_EMIT progressChanged(generation, done, total);
                    },
                    Qt::QueuedConnection);
            };
            T answer = work(token, progress);
            QMetaObject::invokeMethod(
                this,
                [this, generation, deliver, answer = std::move(answer)]() mutable {
                    --m_running;
                    if (generation == m_generation)
                        deliver(generation, std::move(answer));
                },
                Qt::QueuedConnection);
        });
        return generation;
    }

    // Cancels the latest run: it ends without an answer.
    void cancel()
    {
        if (m_source)
            m_source->cancel();
    }
    bool isRunning() const { return m_running > 0; }
    quint64 generation() const { return m_generation; }
    // Blocks until no run is left and the answers posted so far are delivered; false when
    // `msecs` passed first (-1: no limit).
    bool waitForDone(int msecs = -1)
    {
        if (!m_pool.waitForDone(msecs))
            return false;
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return m_running == 0;
    }

Q_SIGNALS:
    void progressChanged(quint64 generation, int done, int total);

private:
    QThreadPool m_pool;
    quint64 m_generation = 0;
    std::optional<CancellationSource> m_source;
    int m_running = 0;
};

} // namespace tessivar
