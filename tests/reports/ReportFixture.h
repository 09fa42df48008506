/*
 * ReportFixture is a gtest base class. SetUp opens a fresh store file inside a temporary folder,
 * using an environment whose clock always returns the same UTC instant, and wraps that store in
 * one ObjectContext. Every helper inserts its objects into that context, and nothing reaches the
 * store before save(). That is why report() saves first and then hands the store and the sessions'
 * object ids to ActivityReportComputation::compute. TearDown drops the context before the store,
 * and the static helpers pull row labels, column identifiers and headers out of a computed table
 * for comparison.
 */
#pragma once

// A small survey document for the activity report: a temporary store with a pinned zone
// (Europe/Berlin) and locale (English, United States), one main context, and helpers that
// add taxa, locations, sessions and recordings. Tests save, then compute from the store
// as the report's worker does.

#include "mainwindow/groups/SidebarGroups.h"
#include "model/ColorArchive.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "reports/ActivityReportComputation.h"
#include "reports/QtPrinters.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QColor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(m_dir.isValid());
        m_env = std::make_shared<ModelEnvironment>();
        // The clock always returns the same instant, so anything read from it is the same on every
        // run.
        m_env->now = [] { return QDateTime(QDate(2023, 6, 15), QTime(10, 0), QTimeZone::utc()); };
        m_env->timeZone = QTimeZone("Europe/Berlin");
        m_env->locale = QLocale(QLocale::English, QLocale::UnitedStates);
        auto store = ModelSchema::openStore(m_dir.filePath(QStringLiteral("report.tvr3sql")),
                                            Store::OpenMode::CreateOrOpen, m_env);
        ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
        m_store = store.value();
        // This is the one context every helper inserts into; what it holds reaches the store only
        // through save().
        m_context = std::make_unique<ObjectContext>(m_store);
    }
    void TearDown() override
    {
        // The context was built on the store, so it is released first.
        m_context.reset();
        m_store.reset();
    }

    // A local wall-clock time in the fixture's zone.
    QDateTime at(int year, int month, int day, int hour, int minute = 0, int second = 0) const
    {
        // The date and time are read in the pinned zone; for example, at(2023, 6, 15, 22) is 20:00
        // UTC under summer time.
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), m_env->timeZone);
    }

    Taxon *taxon(const QString &abbrev, const QString &genus = {}, const QString &species = {},
                 const QString &group = {})
    {
        // Default arguments leave genus, species and group empty; the name is derived from the
        // abbreviation.
        Taxon *t = Taxon::insert(*m_context);
        t->setAbbrev(abbrev);
        t->setName(abbrev + QStringLiteral(" name"));
        t->setGenus(genus);
        t->setSpecies(species);
        t->setGroup(group);
        return t;
    }

    Location *location(const QString &name, const QString &city)
    {
        Location *l = Location::insert(*m_context);
        l->setLocationName(name);
        l->setCity(city);
        return l;
    }

    // A session of one night: start at `start`, ten hours long, sample date the same day.
    Session *session(const QString &filecode, const QDateTime &start, Location *where = nullptr)
    {
        Session *s = Session::insert(*m_context);
        s->setFilecode(filecode);
        s->setStarttime(start);
        // A start at 20:00 gives a stop at 06:00 on the next day.
        s->setStoptime(start.addSecs(10 * 3600));
        s->setSampledate(start);
        s->setMyLocation(where);
        s->setFlagged(7);
        return s;
    }

    Recording *recording(Session *session, const QDateTime &time, float length,
                         const QList<Taxon *> &species = {}, qint64 calls = 3)
    {
        Recording *r = Recording::insert(*m_context);
        // The counter gives each recording its own file name within a test: r1.raw, r2.raw and so
        // on.
        r->setFilename(QStringLiteral("r%1.raw").arg(++m_recordingNumber));
        r->setRecordingTime(time);
        r->setLength(length);
        r->setCallCount(calls);
        r->setMySession(session);
        // Each taxon in the list becomes one Species row with probability 0.9 and order 0, 1, 2 in
        // list order. An empty list leaves the recording without species.
        qint64 order = 0;
        for (Taxon *t : species) {
            Species *sp = Species::insert(*m_context);
            sp->setMyTaxon(t);
            sp->setProb(0.9f);
            sp->setOrderBy(order++);
            sp->setMyRecording(r);
        }
        return r;
    }

    void save()
    {
        Status s = m_context->save();
        ASSERT_TRUE(s.ok()) << s.errorMessage().toStdString();
    }

    static QList<ObjectId> ids(const QList<Session *> &sessions)
    {
        QList<ObjectId> list;
        for (Session *s : sessions)
            list.append(s->objectId());
        return list;
    }

    // Saves the document and computes the report of `sessions`.
    ActivityReportTable report(const QList<Session *> &sessions,
                               const ActivityReportSettings &settings)
    {
        save();
        // compute reads the store, not the context, which is why save() comes first; sessions are
        // passed by object id.
        auto table = ActivityReportComputation::compute(m_store, ids(sessions), settings);
        EXPECT_TRUE(table.ok()) << table.errorMessage().toStdString();
        // On failure an empty table is returned, so the calling test goes on and fails on the
        // table's content.
        return table.ok() ? table.value() : ActivityReportTable();
    }

    static ActivityReportSettings settings(ReportGrouping grouping, ReportMeasure measure,
                                           ReportLevel level = ReportLevel::Abbrev)
    {
        // Fields not set here keep the defaults of ActivityReportSettings.
        ActivityReportSettings s;
        s.grouping = grouping;
        s.measure = measure;
        s.level = level;
        return s;
    }

    static QStringList labels(const ActivityReportTable &table)
    {
        QStringList list;
        // Labels come in the table's own row order, as computed.
        for (const ActivityReportRow &row : table.tableData)
            list.append(row.taxonCol);
        return list;
    }

    static QStringList identifiers(const ActivityReportTable &table)
    {
        QStringList list;
        for (const ActivityReportColumn &c : table.columns)
            list.append(c.identifier);
        return list;
    }

    static QStringList headers(const ActivityReportTable &table)
    {
        QStringList list;
        for (const ActivityReportColumn &c : table.columns)
            list.append(c.header);
        return list;
    }

    // Declared first, the temporary folder is destroyed after the other members.
    QTemporaryDir m_dir;
    std::shared_ptr<ModelEnvironment> m_env;
    std::shared_ptr<Store> m_store;
    std::unique_ptr<ObjectContext> m_context;
    // Starts at zero for each test, since gtest builds a new fixture per test.
    int m_recordingNumber = 0;
};

} // namespace tessivar::test
