/*
 * Sets up each call-browser UI test. It opens the fixture survey, adds a session folder with four
 * generated recordings, saves the document, and then builds an EVFileBrowser through the hooks
 * installed into a NeighbourServices. The services count beeps and give each requested audio
 * output a NullAudioOutput, remembered in m_outputs. Tests change what the browser shows through
 * select, and call settle to drain preview work before checking it. TearDown destroys the browser
 * before the document.
 */
#pragma once

// The fixture survey opened as a document with one more session whose recordings are
// generated sound files with call lists written by the call finder; the call browser is
// opened on it through its window factory, with preferences in a temporary home.

#include "browser/NullAudioOutput.h"
#include "browser/ui/BrowserHooks.h"
#include "browser/ui/EVFileBrowser.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "sound/RecordingCallAnalysis.h"
#include "support/FixtureSurveyTest.h"
#include "support/Screenshot.h"
#include "support/SignalGenerator.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace tessivar::test {

class BrowserWindowFixture : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp here if the helper's own assertions failed, so
        // nothing is built on a missing survey.
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        // Tests compare m_beeps before and after an action to see that the browser refused it.
        m_services.beep = [this] { ++m_beeps; };
        // Players play offline; a test may take the sound device away.
        m_services.audioOutput = [this]() -> std::unique_ptr<AudioOutput> {
            // Each output gets m_audioAvailable; the raw pointer is kept so tests can reach
            // outputs that the players own.
            auto output = std::make_unique<NullAudioOutput>(m_audioAvailable);
            m_outputs.push_back(output.get());
            return output;
        };
        m_folder = m_home.file(QStringLiteral("BRW-1"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // The session and its details go into the document's own object context, so saving the
        // document stores them.
        ObjectContext &context = *m_document->managedObjectContext();
        m_session = Session::insert(context);
        m_session->setFilecode(QStringLiteral("BRW-1"));
        ASSERT_TRUE(m_session->setFilelocation(m_folder));
        SessionDetails *details = SessionDetails::insert(context);
        // The session's 500000 sample rate is what the preview and frequency read-outs of the
        // tests are measured against.
        details->setSamplerate(500000);
        m_session->setMyDetails(details);
        // Frequency-modulated calls with a species label on one; constant-frequency calls;
        // a recording without calls; one whose file is gone.
        GeneratedCall fm{0.0, 5.0, 85.0, 38.0, 0.5};
        m_fm = addRecording(QStringLiteral("BRW_fm.raw"), callTrain(14, 20.0, 70.0, fm),
                            QStringLiteral("Ppip 87%"));
        GeneratedCall cf{0.0, 8.0, 41.0, 40.0, 0.5};
        m_cf = addRecording(QStringLiteral("BRW_cf.wav"), callTrain(9, 30.0, 105.0, cf),
                            QStringLiteral("Nnoc 64%"));
        m_silent = addRecording(QStringLiteral("BRW_none.raw"), {}, {});
        m_gone = addRecording(QStringLiteral("BRW_gone.raw"), {}, {});
        // The gone recording is written and analysed like the others, and then its file is
        // removed, so its record exists but its sound file does not.
        ASSERT_TRUE(QFile::remove(QDir(m_folder).filePath(QStringLiteral("BRW_gone.raw"))));
        // Saving has to happen before the loop below, which reads the ids the records have once
        // saved.
        ASSERT_TRUE(m_document->save().ok());
        // Saved records have their lasting ids.
        for (ObjectId *id : {&m_fm, &m_cf, &m_silent, &m_gone})
            *id = m_records.value(id->toString())->objectId();

        NeighbourServices neighbours;
        // The hooks put the browser's window factory, built on these services, into neighbours;
        // makeWindow then builds the window from its layout name.
        BrowserHooks::install(neighbours, m_services);
        // qobject_cast gives null if the window made is not an EVFileBrowser, and the ASSERT below
        // catches that.
        m_browser.reset(qobject_cast<EVFileBrowser *>(
            neighbours.makeWindow(EVFileBrowser::LayoutName, *m_document)));
        ASSERT_TRUE(m_browser);
        m_browser->resize(1100, 560);
        m_browser->show();
        // m_previews counts previewUpdated signals; tests reset it and wait for it to rise.
        QObject::connect(m_browser.get(), &EVFileBrowser::previewUpdated, m_browser.get(),
                         [this] { ++m_previews; });
    }
    void TearDown() override
    {
        // The browser was made on the document, so it is destroyed first.
        m_browser.reset();
        m_document.reset();
    }

    // Generates 1100 ms of the given calls over light noise, writes it, runs call finding on the
    // file so its call list exists, then inserts a Recording in the session; the id it returns is
    // the one from before saving.
    ObjectId addRecording(const QString &name, std::vector<GeneratedCall> calls,
                          const QString &speciesCache)
    {
        SignalPlan plan;
        plan.durationMs = 1100.0;
        plan.calls = std::move(calls);
        plan.noiseLevel = 0.004;
        const QString path = QDir(m_folder).filePath(name);
        const auto samples = generateSignal(plan);
        // A .wav name is written as WAV at the plan's sample rate; any other name is written as
        // raw samples.
        const Status written = name.endsWith(QLatin1String(".wav"))
                                   ? writeWav(path, samples, plan.sampleRate)
                                   : writeRaw(path, toRawSamples(samples));
        EXPECT_TRUE(written) << qPrintable(written.errorMessage());
        // The call list as call finding writes it.
        RecordingAnalysisInput input;
        input.exists = true;
        input.soundPath = path;
        CallAnalysisSettings settings;
        settings.finder = CallFinderSettings::startupDefaults();
        // The result of analyzeFile is not checked; the test relies only on what it writes for the
        // sound file.
        RecordingCallAnalysis::analyzeFile(input, settings);

        Recording *r = Recording::insert(*m_document->managedObjectContext());
        r->setFilename(name);
        r->setMySession(m_session);
        r->setSpeciesCache(speciesCache);
        // The key lets SetUp find this record again after saving has given it a different id.
        m_records.insert(r->objectId().toString(), r);
        return r->objectId();
    }
    void select(const QList<ObjectId> &recordings)
    {
        // The session is selected first and the recordings after it.
        m_document->selection()->setSelectedSessions({m_session->objectId()});
        m_document->selection()->setSelectedRecordings(recordings);
    }
    // Waits for the worker and the answers it posted.
    void settle()
    {
        m_browser->previewer()->waitForDone();
        QCoreApplication::processEvents();
        // A second pass runs events that were posted while the first pass was being handled.
        QCoreApplication::processEvents();
    }

    void screenshot(const QString &name) { saveScreenshot(m_browser.get(), name); }

    QString m_folder;
    ScriptedUserInterface m_ui;
    BrowserServices m_services;
    int m_beeps = 0;
    bool m_audioAvailable = true;
    // These pointers are not owned here and are not cleared when the browser and its players go
    // away.
    std::vector<NullAudioOutput *> m_outputs; // owned by the players
    int m_previews = 0;
    Session *m_session = nullptr;
    // Filled by SetUp: calls with the Ppip label, calls with the Nnoc label, no calls, and a
    // missing sound file.
    ObjectId m_fm, m_cf, m_silent, m_gone;
    QHash<QString, Recording *> m_records;
    std::unique_ptr<EVFileBrowser> m_browser;
};

} // namespace tessivar::test
