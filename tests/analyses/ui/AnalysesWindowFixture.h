/*
 * Gives the analyses window tests a real document in a temporary home, with preferences, a
 * scripted user interface and the analyses' hooks installed into the neighbour services. SetUp
 * creates the document, attaches the recording window side, then builds settings and preferences
 * before installing the hooks. The helpers add session folders and recordings to the document's
 * object context and build windows by layout name. TearDown detaches the side before destroying
 * the document.
 */
#pragma once

#include "analyses/ui/AnalysesHooks.h"
#include "mainwindow/DocumentFixture.h"
#include "mainwindow/document/NeighbourServices.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/TempHome.h"

#include <QSettings>

namespace tessivar::test {

// A window side that remembers the recordings the document asked it to select.
class SelectingWindowSide : public FakeWindowSide {
public:
    // Only the requested ids are kept; the bool argument is ignored.
    void selectRecordings(const QList<ObjectId> &ids, bool) override { selected = ids; }
    QList<ObjectId> selected;
};

// A real document in a temporary home with session folders, the analyses' window factories,
// a scripted user interface and preferences; GUI thread.
class AnalysesWindowFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        document = create();
        ASSERT_TRUE(document);
        document->setWindowSide(&side);
        settingsStore = home.settings();
        preferences = std::make_unique<Preferences>(settingsStore.get(), home.path(),
                                                    QLocale(QLocale::English));
        // Both services must be set before install passes them to the neighbours.
        services.ui = &ui;
        services.preferences = preferences.get();
        AnalysesHooks::install(neighbours, services);
    }
    void TearDown() override
    {
        document->setWindowSide(nullptr);
        document.reset();
    }

    ObjectContext &context() { return *document->managedObjectContext(); }

    // An invalid default sampledate leaves the session's date unset; a failed setFilelocation
    // fails the test but still returns the session.
    Session *addSession(const QString &folderName, const QDateTime &sampledate = {})
    {
        const QString folder = m_dir.filePath(folderName);
        QDir().mkpath(folder);
        Session *session = Session::insert(context());
        EXPECT_TRUE(session->setFilelocation(folder).ok());
        if (sampledate.isValid())
            session->setSampledate(sampledate);
        return session;
    }

    Recording *addRecording(Session *session, const QString &filename)
    {
        Recording *recording = Recording::insert(context());
        recording->setFilename(filename);
        recording->setMySession(session);
        return recording;
    }

    template <typename Window>
    std::unique_ptr<Window> makeWindow(const QString &layout)
    {
        // qobject_cast gives null when the layout builds another window type, which the EXPECT
        // reports.
        std::unique_ptr<Window> window(
            qobject_cast<Window *>(neighbours.makeWindow(layout, *document)));
        EXPECT_TRUE(window) << layout.toStdString();
        // With delete-on-close off, close() leaves the window alive, owned by the unique_ptr, so
        // tests can still inspect it.
        if (window)
            window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    TempHome home;
    std::unique_ptr<QSettings> settingsStore;
    std::unique_ptr<Preferences> preferences;
    ScriptedUserInterface ui;
    AnalysesServices services;
    NeighbourServices neighbours;
    SelectingWindowSide side;
    std::unique_ptr<EVDocument> document;
};

} // namespace tessivar::test
