#pragma once

#include "operations/RecordingAddition.h"
#include "store/ObjectId.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tessivar {

class EVDocument;
class UserInterfaceService;

// One run of adding sound files to a session (a drop, or the files chosen in the panel):
// checks the folder rule with the user, reads the files on a worker of the global pool
// (only file sizes and times, and the first WAV file's sample rate), where it also makes
// and saves the records in a context of its own, so the window never waits for them; the
// undo step is registered when the document's context has merged that save.
// While the worker runs the document counts a running file operation and will not close.
// Made on the GUI thread as a child of the document; deletes itself after finished().
class RecordingAdder : public QObject {
    Q_OBJECT
public:
    struct Options {
        int delayFactor = 10;                 // "DelayFactor"
        bool daylightSavingAdjustment = false; // "DaylightSavingAdjustment"
        QTimeZone zone = QTimeZone::systemTimeZone();
        QDateTime now;                        // invalid: the current time
    };

    RecordingAdder(EVDocument &document, UserInterfaceService &ui, Options options,
                   QObject *window = nullptr);

    // Starts adding `paths` (files, or one folder) to `session`. False when nothing is
    // going to happen (an alert told why, or the user cancelled); the adder is then
    // deleted later. True when the worker started; finished() follows.
    bool addRecordingsFromArray(const QStringList &paths, const ObjectId &session);

Q_SIGNALS:
    // The records are made and saved (`added` of them) or the run failed (-1; the user was
    // told). `session` is the session's id after any save.
    void finished(int added, const tessivar::ObjectId &session);

private:
    struct WorkerResult {
        Result<RecordingAddition::Batch> batch = Error();
        Result<RecordingAddition::Made> made = Error();
    };
    void workerDone(const WorkerResult &result);
    void finish(int added);
    void alert(const Alert &alert);

    QPointer<EVDocument> m_document;
    UserInterfaceService &m_ui;
    Options m_options;
    QPointer<QObject> m_window;
    ObjectId m_session;
    RecordingAddition::Plan m_plan;
    bool m_counted = false;
};

} // namespace tessivar
