/*
 * Builds documents A and B in one temporary home, each with its own FakeWindow and
 * DocumentPasteboard, all boards sharing one Pasteboards, one ScriptedUserInterface and hook
 * lambdas that write into the fixture. FakeWindow reports whatever focus and group a test puts in
 * it and keeps the last path passed to selectGroup. The beep, copyPreset and exportString hooks
 * capture the fixture, so tests read the beep count, change the preset between copies and inspect
 * the recorded ExportCall entries. addSession makes a session with a real folder, an optional
 * location and one species per recording.
 */
#pragma once

// Two databases open in one process, each with a stand-in window that says which list has
// the focus and which sidebar group is selected, and one set of pasteboards between them.

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/DocumentPasteboard.h"
#include "operations/Pasteboards.h"
#include "operations/SessionTemperatures.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class FakeWindow : public DocumentWindowSide {
public:
    // Group and session index selections are always empty; only the selected group and the focus
    // come from the fields below.
    IndexPath groupSelectionIndexPath() const override { return {}; }
    QList<int> sessionSelectionIndexes() const override { return {}; }
    Group *selectedGroup() const override { return group; }
    void selectGroup(const IndexPath &path) override { selectedPath = path; }
    FocusedList focusedList() const override { return focus; }

    FocusedList focus = FocusedList::Sessions;
    Group *group = nullptr;
    // The last path given to selectGroup, for tests to compare.
    IndexPath selectedPath;
};

struct OpenDocument {
    std::unique_ptr<EVDocument> document;
    FakeWindow window;
    // Set by open(), which creates the board with new.
    DocumentPasteboard *board = nullptr;

    ObjectContext &context() const { return *document->managedObjectContext(); }
    void selectSessions(const QList<Session *> &sessions)
    {
        QList<ObjectId> ids;
        for (Session *s : sessions)
            ids << s->objectId();
        // Sessions are selected by ObjectId through the document's selection object.
        document->selection()->setSelectedSessions(ids);
    }
    void selectRecordings(const QList<Recording *> &recordings)
    {
        QList<ObjectId> ids;
        for (Recording *r : recordings)
            ids << r->objectId();
        document->selection()->setSelectedRecordings(ids);
    }
    template <typename T>
    QList<T *> all() const
    {
        auto found = document->managedObjectContext()->fetch(FetchRequest(T::EntityName));
        // An empty list when the fetch fails.
        return found ? recordsOf<T>(found.value()) : QList<T *>();
    }
};

class PasteboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        open(a, QStringLiteral("A.tvr3sql"));
        open(b, QStringLiteral("B.tvr3sql"));
    }

    void open(OpenDocument &doc, const QString &name)
    {
        DocumentSettings s;
        s.documentsFolder = m_home.path();
        auto created = EVDocument::createNew(m_home.file(name), s);
        ASSERT_TRUE(created.ok()) << qPrintable(created.errorMessage());
        doc.document = std::move(created.value());
        // The window's address stays valid because each OpenDocument is a fixture member that
        // lives for the whole test.
        doc.document->setWindowSide(&doc.window);
        DocumentPasteboard::Services services;
        services.pasteboards = &pasteboards;
        services.ui = &ui;
        // Counts beeps so tests can compare the count before and after a copy.
        services.beep = [this] { ++beeps; };
        // Returns the preset as it is when the copy runs, so a test can change it between copies.
        services.copyPreset = [this] { return preset; };
        services.exportString = [this](EVDocument &document, const QStringList &fields,
                                       bool withRecordings) {
            // Records each call and returns "text of " plus the fields joined by spaces, which
            // tests compare with the text on the general pasteboard.
            exports.append({document.displayName(), fields, withRecordings});
            return QStringLiteral("text of %1").arg(fields.join(QLatin1Char(' ')));
        };
        doc.board = new DocumentPasteboard(*doc.document, services);
    }

    Taxon *addTaxon(OpenDocument &doc, const QString &abbrev)
    {
        Taxon *taxon = Taxon::insert(doc.context());
        taxon->setAbbrev(abbrev);
        return taxon;
    }

    // A session with a location (when `place` is given) and recordings with one species
    // each of the taxon `abbrev` (none for "").
    Session *addSession(OpenDocument &doc, const QString &filecode, const QString &place,
                        const QString &city, const QStringList &files,
                        const QString &abbrev = QString())
    {
        ObjectContext &context = doc.context();
        Session *session = Session::insert(context);
        session->setFilecode(filecode);
        session->setSampledate(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
        const QString folder = m_home.file(QStringLiteral("rec/") + filecode);
        QDir().mkpath(folder);
        EXPECT_TRUE(session->setFilelocation(folder).ok());
        // A null `place` makes no location, while "" would still make one with an empty name.
        if (!place.isNull()) {
            Location *location = Location::insert(context);
            location->setLocationName(place);
            location->setCity(city);
            session->setMyLocation(location);
        }
        Taxon *taxon = nullptr;
        // Takes the last taxon whose abbreviation matches, or nullptr when none does, so species
        // of an unknown abbreviation get no taxon.
        for (Taxon *t : doc.all<Taxon>())
            if (t->abbrev() == abbrev)
                taxon = t;
        for (const QString &file : files) {
            Recording *recording = Recording::insert(context);
            recording->setFilename(file);
            recording->setMySession(session);
            // A null `abbrev` adds no species; any other value adds one species per recording,
            // even when no taxon matched.
            if (!abbrev.isNull()) {
                Species *species = Species::insert(context);
                species->setProb(0.75f);
                species->setMyTaxon(taxon);
                species->setMyRecording(recording);
            }
        }
        return session;
    }

    static void settle() { QCoreApplication::processEvents(); }

    TempHome m_home;
    Pasteboards pasteboards;
    ScriptedUserInterface ui;
    int beeps = 0;
    QVariant preset;
    struct ExportCall {
        QString document;
        QStringList fields;
        bool withRecordings = false;
    };
    QList<ExportCall> exports;
    // a and b are declared after pasteboards and ui, so they are destroyed first, while the shared
    // objects their boards use still exist.
    OpenDocument a;
    OpenDocument b;
};

} // namespace tessivar::test
