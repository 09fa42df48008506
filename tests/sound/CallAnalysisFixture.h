/*
 * Builds a real, saved document whose sessions and recordings point at sound files generated on
 * disk, and attaches a CallAnalysisController to it. SetUp must run first: it creates the
 * document, takes the start-up finder values and turns off cleaning before finding. The controller
 * reads `settings` through a lambda that returns the fixture's current value, so a test may change
 * `settings` after SetUp. The helpers are used in order: addSession, then addRecording or
 * addRecordingRecord, then select, then a controller call, then waitForRun on a spy of
 * runFinished. TearDown deletes the controller before releasing the document it points to.
 */
#pragma once

#include "mainwindow/DocumentFixture.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/ScriptedUserInterface.h"
#include "sound/CallAnalysisController.h"
#include "store/ObjectContext.h"
#include "support/SignalGenerator.h"

#include <QSignalSpy>

namespace tessivar::test {

// A real document with sessions whose folders hold generated recordings: `calls` sweeps
// of 5 ms from 80 to 30 kHz, one every 100 ms, over faint noise; the controller runs on it
// with the start-up finder settings and a scripted user interface.
class CallAnalysisFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        document = create();
        ASSERT_TRUE(document);
        settings.finder = CallFinderSettings::startupDefaults();
        settings.cleanCallsBeforeCallFinder = false;
        // The lambda captures `this` and returns `settings` by value each time it is called.
        controller = new CallAnalysisController(document.get(), &ui, [this] { return settings; });
    }

    void TearDown() override
    {
        // The controller holds a raw pointer to the document, so it goes first.
        delete controller;
        document.reset();
    }

    ObjectContext &context() { return *document->managedObjectContext(); }

    // Passing std::nullopt leaves the threshold or rate unset on the details.
    Session *addSession(const QString &folderName, std::optional<qint64> threshold = -27,
                        std::optional<qint64> samplerate = 500000)
    {
        // Each session gets its own folder under m_dir, made before the session points at it.
        const QString folder = m_dir.filePath(folderName);
        QDir().mkpath(folder);
        Session *session = Session::insert(context());
        EXPECT_TRUE(session->setFilelocation(folder).ok());
        SessionDetails *details = SessionDetails::insert(context());
        details->setThreshold(threshold);
        details->setSamplerate(samplerate);
        session->setMyDetails(details);
        return session;
    }

    static std::vector<float> signal(int calls, double durationMs = 0.0)
    {
        SignalPlan plan;
        // Unless a duration is given, the signal lasts 80 ms plus 100 ms per call, and at least
        // one slot: 4 calls give 480 ms, and 0 calls still give 180 ms of noise alone.
        plan.durationMs = durationMs > 0 ? durationMs : 80.0 + 100.0 * std::max(calls, 1);
        plan.noiseLevel = 0.0003;
        plan.calls = callTrain(calls, 30.0, 100.0, GeneratedCall{0, 5.0, 80.0, 30.0, 0.5});
        return generateSignal(plan);
    }

    // A recording of `session` with a generated file: raw unless the name ends otherwise.
    Recording *addRecording(Session *session, const QString &filename, int calls)
    {
        const QString path = QDir(session->filelocation()).filePath(filename);
        // The extension test ignores case, so "c.WAV" becomes a wav file at 500000 Hz, while
        // "b.RAW" or any other name gets raw samples.
        const Status written = filename.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)
                                   ? writeWav(path, signal(calls), 500000)
                                   : writeRaw(path, toRawSamples(signal(calls)));
        EXPECT_TRUE(written.ok()) << written.errorMessage().toStdString();
        return addRecordingRecord(session, filename);
    }

    Recording *addRecordingRecord(Session *session, const QString &filename)
    {
        Recording *recording = Recording::insert(context());
        recording->setFilename(filename);
        recording->setMySession(session);
        return recording;
    }

    // Saves and selects the sessions and recordings, in this order.
    void select(const QList<Session *> &sessions, const QList<Recording *> &recordings)
    {
        // A failed save returns from select at once, so nothing is selected.
        ASSERT_TRUE(document->save().ok());
        QList<ObjectId> s, r;
        for (Session *session : sessions)
            s << session->objectId();
        for (Recording *recording : recordings)
            r << recording->objectId();
        document->selection()->setSelectedSessions(s);
        document->selection()->setSelectedRecordings(r);
    }

    // Waits for the end of the next run.
    CallFindingReport waitForRun(QSignalSpy &spy)
    {
        // A report that already arrived is taken without waiting; otherwise the wait lasts at most
        // 60 s.
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(60000));
        }
        // On a timeout the caller gets a default-constructed report.
        if (spy.isEmpty())
            return {};
        // takeFirst removes the report, so the next call waits for the next run.
        return spy.takeFirst().at(0).value<CallFindingReport>();
    }

    // The path of a file with this name in the session's folder, where the analysis writes its
    // lists and tables beside the recording.
    static QString companion(Session *session, const QString &name)
    {
        return QDir(session->filelocation()).filePath(name);
    }

    std::unique_ptr<EVDocument> document;
    ScriptedUserInterface ui;
    CallAnalysisSettings settings;
    CallAnalysisController *controller = nullptr;
};

} // namespace tessivar::test
