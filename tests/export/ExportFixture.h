/*
 * A Google Test fixture that, before each test, writes the fixture survey into a temporary home,
 * opens it as a document and adds one edge-case session to it. SetUp drives this: the temporary
 * home supplies the file path, FixtureDocument writes and opens the file, and addEdgeSession
 * inserts objects through the document's object context and then saves. taxon finds existing taxa
 * by abbreviation so that addRecording can attach species to a recording. m_session and
 * m_recordings keep what was added, so tests can pass them on by object id. options fixes the
 * separator, locale and time zone, so results do not vary with the machine's settings.
 */
#pragma once

// The fixture survey, opened as a document, with one more session whose values show the
// export's edge cases: a comment holding a separator and a quote, a location with a
// ten-digit latitude, and recordings with none, one, three and four species.

#include "export/EVData2CSVExport.h"
#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_home.file(QStringLiteral("Survey.tvr3sql"));
        auto opened = FixtureDocument::writeAndOpen(m_path, m_home.path());
        // A fatal failure here ends SetUp, and Google Test then does not run the test body, so
        // later members are never used unset.
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_contents = opened->contents;
        m_document = std::move(opened->document);
        // This runs last because it inserts through m_document's context, which exists only after
        // the move above.
        addEdgeSession();
    }

    ObjectContext &context() { return *m_document->managedObjectContext(); }

    Taxon *taxon(const QString &abbrev)
    {
        FetchRequest request(Taxon::EntityName);
        // The condition uses the query's t0 alias and a ? placeholder that is filled from
        // bindings. An unknown abbreviation or a failed fetch gives nullptr, and of duplicate
        // matches only the first is used.
        request.whereSql = QStringLiteral("t0.\"abbrev\" = ?");
        request.bindings = {abbrev};
        auto found = context().fetch(request);
        return found && !found->isEmpty() ? dynamic_cast<Taxon *>(found->constFirst()) : nullptr;
    }

    // Each (abbreviation, probability) pair becomes one Species linked to the new recording. An
    // empty list gives a recording with no species. Recordings join m_recordings in the order they
    // are added, and m_session must already be set.
    Recording *addRecording(const QString &name, const QList<QPair<QString, float>> &species)
    {
        Recording *recording = Recording::insert(context());
        recording->setFilename(name);
        recording->setMySession(m_session);
        for (const auto &[abbrev, prob] : species) {
            Species *s = Species::insert(context());
            s->setMyRecording(recording);
            s->setMyTaxon(taxon(abbrev));
            s->setProb(prob);
        }
        m_recordings << recording;
        return recording;
    }

    void addEdgeSession()
    {
        const QDateTime day(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        Location *location = Location::insert(context());
        location->setLocationName(QStringLiteral("Edge"));
        // Latitude and longitude are stored as strings, so every digit given here is kept for the
        // export to format.
        location->setLatitude(QStringLiteral("49.0123456789"));
        location->setLongitude(QStringLiteral("-11.000000000000005"));
        location->setHeight(1.23456);
        m_session = Session::insert(context());
        m_session->setFilecode(QStringLiteral("EDGE-01"));
        m_session->setComment(QStringLiteral("say \"hi\"; ok"));
        m_session->setSampledate(day);
        // The count is set by hand to match the four addRecording calls below; nothing derives it
        // from them.
        m_session->setRecordingsCount(4);
        m_session->setMyLocation(location);
        Recording *one = addRecording(QStringLiteral("e1.raw"), {{QStringLiteral("Ppip"), 0.29f},
                                                                 {QStringLiteral("Pnat"), 0.96f},
                                                                 {QStringLiteral("Nnoc"), 0.5f}});
        // Only e1 gets a time, length, temperature and mark; e2 to e4 keep whatever defaults those
        // fields have.
        one->setRecordingTime(QDateTime(QDate(2026, 12, 8), QTime(20, 5, 9), Qt::UTC));
        one->setLength(1.5f);
        one->setTemperature(12.345678f);
        one->setMarked(true);
        addRecording(QStringLiteral("e2.raw"), {{QStringLiteral("Eser"), 0.53f}});
        addRecording(QStringLiteral("e3.raw"),
                     {{QStringLiteral("Ppip"), 0.4f}, {QStringLiteral("Pnat"), 0.3f},
                      {QStringLiteral("Nnoc"), 0.2f}, {QStringLiteral("Eser"), 0.1f}});
        Recording *four = addRecording(QStringLiteral("e4.raw"), {});
        four->setComment(QStringLiteral("plain"));
        // Saving writes the edge session to the file. A failed save ends this helper with a fatal
        // failure, which also stops the test body.
        ASSERT_TRUE(m_document->save().ok());
    }

    // The separator defaults to a semicolon. The US English locale and a fixed time zone make
    // number and time output the same on every machine.
    ExportOptions options(const QString &separator = QStringLiteral(";")) const
    {
        ExportOptions o;
        o.columnSeparator = separator;
        o.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        o.timeZone = QTimeZone("Europe/Berlin");
        return o;
    }

    // The ids come out in the same order as the recordings passed in.
    QList<ObjectId> ids(const QList<Recording *> &recordings) const
    {
        QList<ObjectId> out;
        for (const Recording *r : recordings)
            out << r->objectId();
        return out;
    }

    TempHome m_home;
    QString m_path;
    FixtureContents m_contents;
    // m_session and m_recordings hold raw pointers taken from this document's context; the
    // document is kept here for the whole test.
    std::unique_ptr<EVDocument> m_document;
    // This stays null until addEdgeSession sets it, and addRecording links every new recording to
    // it.
    Session *m_session = nullptr;
    QList<Recording *> m_recordings;
};

} // namespace tessivar::test
