#pragma once

#include <QObject>
#include <QString>

namespace tessivar {

// What one progress row of the activity pane shows: an indicator (maximum, value,
// animation), a caption greyed while idle and a button enabled only while its queue works.
// Owned by DocumentWorkQueues; the row widget reads it and follows changed(). GUI thread
// only.
class ProgressRowModel : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Working };

    explicit ProgressRowModel(const QString &caption, QObject *parent = nullptr);

    // The row's caption; it stays the same in both states, only its colour changes.
    QString caption() const { return m_caption; }

    State state() const { return m_state; }
    bool isWorking() const { return m_state == State::Working; }
    bool isAnimating() const { return isWorking(); }
    bool isButtonEnabled() const { return isWorking(); }
    // true: the normal control text colour; false: the disabled one.
    bool isCaptionEnabled() const { return isWorking(); }

    // Recordings queued since the row last went idle.
    quint64 counter() const { return m_counter; }
    // The indicator's range is 0..maximum(); the value counts finished recordings.
    quint64 maximum() const { return m_maximum; }
    quint64 value() const { return m_value; }

    // Called by whoever queues work, before it adds the batches.
    void addToCounter(quint64 recordings);
    // Called when a batch has finished.
    void advance(quint64 recordings);

    // Enters or stays in Working and takes the counter as the indicator's maximum.
    void enterWorking();
    // Idle: indicator stopped at 0, button disabled, caption greyed, counter 0.
    void resetToIdle();

Q_SIGNALS:
    void changed();

private:
    QString m_caption;
    State m_state = State::Idle;
    quint64 m_counter = 0;
    quint64 m_maximum = 0;
    quint64 m_value = 0;
};

} // namespace tessivar
