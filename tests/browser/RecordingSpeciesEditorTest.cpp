// The recording-details pane's logic on the fixture survey: the species rows of the selected
// recording and when adding by hand is allowed; the species-add panel's buttons over the
// number of selected recordings, their species and the selected row; removing with its
// save; undo and redo of both edits.
#include "browser/RecordingSpeciesEditor.h"
#include "browser/RecordingSpeciesModel.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// One row as the test reads it: the taxon's abbreviation and the order.
struct Row {
    // The taxon's abbreviation, empty when the species has no taxon.
    QString abbrev;
    // The value is -1 when the species has no orderBy (see rowsOf).
    qint64 orderBy = -1;
    // Field-wise equality lets whole row lists be compared with EXPECT_EQ.
    bool operator==(const Row &) const = default;
};

// This lets gtest print rows as abbrev@order in failure messages.
std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << row.abbrev.toStdString() << "@" << row.orderBy;
}

class RecordingSpeciesEditorTest : public ::testing::Test {
protected:
    // Opens a fresh fixture survey for each test. It keeps the first three recordings across
    // sessions and the first four taxa that have an abbreviation.
    void SetUp() override
    {
        m_path = m_home.file(QStringLiteral("Survey.tvr3sql"));
        auto opened = test::FixtureDocument::writeAndOpen(m_path, m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_document = std::move(opened->document);
        for (const auto &session : opened->contents.sessions)
            for (const ObjectId &id : session.recordings)
                if (m_recordings.size() < 3)
                    m_recordings.append(id);
        ASSERT_EQ(m_recordings.size(), 3);
        auto taxa = context().fetch(FetchRequest(Taxon::EntityName));
        ASSERT_TRUE(taxa.ok());
        for (ManagedObject *object : *taxa) {
            auto *taxon = dynamic_cast<Taxon *>(object);
            // Only taxa with an abbreviation are kept, because rows and species caches are
            // compared through it.
            if (taxon && !taxon->abbrev().isEmpty() && m_taxa.size() < 4)
                m_taxa.append(taxon);
        }
        ASSERT_EQ(m_taxa.size(), 4);
    }

    ObjectContext &context() { return *m_document->managedObjectContext(); }
    QUndoStack &undo() { return *m_document->undoManager(); }
    Recording *recording(int i)
    {
        return dynamic_cast<Recording *>(context().existingObject(m_recordings[i]).value());
    }
    QString abbrev(int t) const { return m_taxa[t]->abbrev(); }
    // The taxa the panel chooses from; 3 is the one the tests pick.
    Taxon *chosen() const { return m_taxa[3]; }

    // Gives each of the first recordings `count` species (taxa 0, 1, 2 at orders 0, 1, 2),
    // saved, outside the undo history.
    void giveSpecies(int recordings, int count)
    {
        // Existing species are deleted first, so repeated calls, as in the rule-table loop,
        // replace rather than add. Probabilities are 0.5 + 0.1k, so taxa 0, 1 and 2 read 50%, 60%
        // and 70%. The save and the cleared undo stack leave no changes and no steps behind.
        context().setUndoRegistrationEnabled(false);
        for (int i = 0; i < recordings; ++i) {
            Recording *r = recording(i);
            for (Species *s : r->mySpecies())
                ASSERT_TRUE(context().deleteObject(s).ok());
            for (int k = 0; k < count; ++k) {
                Species *s = Species::insert(context());
                s->setMyTaxon(m_taxa[k]);
                s->setProb(0.5f + 0.1f * float(k));
                s->setPreName(QStringLiteral("identify-calls"));
                s->setPreProb(0.9f);
                s->setOrderBy(k);
                s->setMyRecording(r);
            }
            // The caches are refreshed here so speciesCache and speciesCount match the new species
            // before the save.
            r->updateCaches();
        }
        context().setUndoRegistrationEnabled(true);
        ASSERT_TRUE(m_document->save().ok());
        undo().clear();
    }
    void select(int count)
    {
        // Selects the first count recordings. The third recording is selected only when count is
        // 3, and no test does that.
        m_document->selection()->setSelectedRecordings(m_recordings.mid(0, count));
    }
    QList<Row> rowsOf(int i)
    {
        QList<Row> rows;
        // Rows come in the model's order, by orderBy.
        for (const Species *s : RecordingSpeciesModel::orderedSpecies(*recording(i)))
            rows.append({s->myTaxon() ? s->myTaxon()->abbrev() : QString(),
                         s->orderBy().value_or(-1)});
        return rows;
    }
    // These are the rows giveSpecies creates for one recording: taxon k at order k.
    QList<Row> startRows(int count) const
    {
        QList<Row> rows;
        for (int k = 0; k < count; ++k)
            rows.append({abbrev(k), k});
        return rows;
    }
    // The SHA-256 of the file's bytes, used to show the file on disk is unchanged. The result is
    // empty when the file cannot be opened.
    QByteArray fileHash() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }

    test::TempHome m_home;
    QString m_path;
    std::unique_ptr<EVDocument> m_document;
    QList<ObjectId> m_recordings;
    QList<Taxon *> m_taxa;
};

// Every panel button over the selection: n recordings selected (each with the same species),
// tag 0 (Add), 1 (Replace) or another, 0, 2 or 3 species rows, and the second row selected
// or none. The third recording is never selected and never changes.
TEST_F(RecordingSpeciesEditorTest, PanelButtonsFollowTheRuleTable)
{
    // The loop covers 3 selection sizes × 3 tags × 3 row counts × 2 row choices, minus the three
    // cases with no rows and a row selected: 51 cases.
    for (int n : {0, 1, 2}) {
        for (int tag : {0, 1, 2}) {
            for (int count : {0, 2, 3}) {
                for (bool rowSelected : {false, true}) {
                    // With no species there is no second row to select.
                    if (rowSelected && count == 0)
                        continue;
                    SCOPED_TRACE(testing::Message() << "n " << n << ", tag " << tag << ", rows "
                                                    << count << ", row selected " << rowSelected);
                    // All three recordings are reset each case, so no case sees an earlier case's
                    // edits.
                    giveSpecies(3, count);
                    select(n);
                    // The row a table would offer: the second species of the first recording.
                    Species *row = rowSelected
                                       ? RecordingSpeciesModel::orderedSpecies(*recording(0))[1]
                                       : nullptr;
                    // Kept to check that a change recomputes the first recording's cache.
                    const QString cacheBefore = recording(0)->speciesCache();

                    RecordingSpeciesEditor editor(*m_document);
                    const auto outcome = editor.applyPanelButton(tag, chosen(), row);

                    const QList<Row> before = startRows(count);
                    QList<Row> expected = before;
                    bool beep = false;
                    int changed = 0;
                    // Add beeps unless exactly one recording is selected.
                    if (tag == 0 && n != 1) {
                        beep = true;
                    } else if (tag == 1 && n != 1) {
                        expected = {{abbrev(3), 0}};
                        changed = n;
                    } else if (n == 1 && (tag == 0 || (tag == 1 && count == 0))) {
                        if (count >= 3) {
                            beep = true;
                        } else {
                            expected.append({abbrev(3), count});
                            changed = 1;
                        }
                    } else if (n == 1 && tag == 1) {
                        if (rowSelected) {
                            expected[1].abbrev = abbrev(3);
                            changed = 1;
                        } else {
                            beep = true;
                        }
                    }
                    EXPECT_EQ(outcome.beep, beep);
                    EXPECT_EQ(outcome.changedRecordings, changed);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_EQ(rowsOf(i), i < n ? expected : before) << "recording " << i;
                    // One named step for a change, none otherwise; nothing saved.
                    if (changed > 0) {
                        ASSERT_EQ(undo().count(), 1);
                        // A Replace is also named "Add species".
                        EXPECT_EQ(undo().text(0), QStringLiteral("Add species"));
                        EXPECT_TRUE(context().hasChanges());
                        EXPECT_NE(recording(0)->speciesCache(), cacheBefore);
                        EXPECT_EQ(recording(0)->speciesCount(), expected.size());
                    } else {
                        EXPECT_EQ(undo().count(), 0);
                        EXPECT_FALSE(context().hasChanges());
                    }
                    // Dropping the unsaved edit and the undo step returns the context to the saved
                    // state for the next case.
                    context().rollback();
                    undo().clear();
                }
            }
        }
    }
}

TEST_F(RecordingSpeciesEditorTest, HandEnteredSpeciesCarryManualValuesAndFillTheCaches)
{
    giveSpecies(2, 2);
    select(1);
    RecordingSpeciesEditor editor(*m_document);
    Species *second = RecordingSpeciesModel::orderedSpecies(*recording(0))[1];
    // This replaces the second row with taxon 3, then adds taxon 2, leaving rows taxon 0, taxon 3,
    // taxon 2.
    ASSERT_FALSE(editor.applyPanelButton(RecordingSpeciesEditor::ReplaceButton, chosen(),
                                         second).beep);
    ASSERT_FALSE(editor.applyPanelButton(RecordingSpeciesEditor::AddButton, m_taxa[2],
                                         nullptr).beep);
    const QList<Species *> rows = RecordingSpeciesModel::orderedSpecies(*recording(0));
    ASSERT_EQ(rows.size(), 3);
    for (const Species *s : {rows[1], rows[2]}) {
        EXPECT_EQ(s->prob(), 0.0f);
        EXPECT_EQ(s->preProb(), 0.0f);
        EXPECT_EQ(s->preName(), SpeciesKeyAssigner::manualIdName());
    }
    // The untouched row keeps its identification.
    EXPECT_EQ(rows[0]->preName(), QStringLiteral("identify-calls"));
    // Only the untouched row keeps its 50%. Both hand-entered rows show 0% because their prob is
    // 0.
    EXPECT_EQ(recording(0)->speciesCache(),
              QStringLiteral("%1 50%, %2 0%, %3 0%").arg(abbrev(0), abbrev(3), abbrev(2)));
    EXPECT_EQ(recording(0)->speciesCount(), 3);

    // Replacing on two recordings: each holds the taxon alone.
    select(2);
    // Recording 1 had two species and recording 0 had three. Both end with taxon 3 alone.
    ASSERT_FALSE(editor.applyPanelButton(RecordingSpeciesEditor::ReplaceButton, chosen(),
                                         nullptr).beep);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(recording(i)->speciesCache(), QStringLiteral("%1 0%").arg(abbrev(3)));
        EXPECT_EQ(recording(i)->speciesCount(), 1);
    }
}

TEST_F(RecordingSpeciesEditorTest, WithoutATaxonNoButtonChangesAnything)
{
    giveSpecies(2, 2);
    RecordingSpeciesEditor editor(*m_document);
    for (int n : {1, 2}) {
        select(n);
        Species *row = RecordingSpeciesModel::orderedSpecies(*recording(0))[0];
        for (int tag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", tag " << tag);
            // With no taxon, neither Add nor Replace beeps, even where a taxon would have caused a
            // beep.
            const auto outcome = editor.applyPanelButton(tag, nullptr, row);
            EXPECT_FALSE(outcome.beep);
            EXPECT_EQ(outcome.changedRecordings, 0);
            EXPECT_FALSE(context().hasChanges());
            EXPECT_EQ(undo().count(), 0);
        }
    }
}

TEST_F(RecordingSpeciesEditorTest, RowsFollowTheSelectionInTheirOrder)
{
    giveSpecies(2, 3);
    // Stored out of order: the rows come by orderBy.
    context().setUndoRegistrationEnabled(false);
    const QList<Species *> stored = RecordingSpeciesModel::orderedSpecies(*recording(0));
    // Swapping the orders of the first and third species puts taxon 2 first and taxon 0 last.
    stored[0]->setOrderBy(2);
    stored[2]->setOrderBy(0);
    context().setUndoRegistrationEnabled(true);
    ASSERT_TRUE(m_document->save().ok());

    RecordingSpeciesModel model(*m_document->selection(), context());
    // With nothing selected the model has no rows.
    EXPECT_EQ(model.rowCount(), 0);
    select(1);
    ASSERT_EQ(model.rowCount(), 3);
    const auto cell = [&model](int row, int column) {
        return model.data(model.index(row, column)).toString();
    };
    EXPECT_EQ(cell(0, RecordingSpeciesModel::AbbrevColumn), abbrev(2));
    EXPECT_EQ(cell(2, RecordingSpeciesModel::AbbrevColumn), abbrev(0));
    EXPECT_EQ(cell(0, RecordingSpeciesModel::NameColumn), m_taxa[2]->name());
    // Taxon 2 was given prob 0.7, shown as 70%.
    EXPECT_EQ(cell(0, RecordingSpeciesModel::ProbColumn), QStringLiteral("70%"));
    EXPECT_EQ(cell(0, RecordingSpeciesModel::PreNameColumn), QStringLiteral("identify-calls"));
    EXPECT_EQ(model.recording(), recording(0));

    // Several recordings: no rows, and none of them loaded for it.
    select(2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.selectedRecordingCount(), 2);
    EXPECT_EQ(model.recording(), nullptr);
}

// Adding by hand: one recording with fewer than three rows. The flag follows the selection,
// the panel's edits and their undo.
TEST_F(RecordingSpeciesEditorTest, CanAddSpeciesFollowsRowsSelectionAndUndo)
{
    giveSpecies(2, 3);
    RecordingSpeciesModel model(*m_document->selection(), context());
    QSignalSpy changed(&model, &RecordingSpeciesModel::canAddSpeciesChanged);
    for (int n : {0, 1, 2}) {
        select(n);
        // With three rows, adding stays refused at every selection size. The flag never leaves
        // false, so no change signal is emitted.
        EXPECT_FALSE(model.canAddSpecies()) << "3 rows, " << n << " recordings";
    }
    EXPECT_EQ(changed.count(), 0);

    giveSpecies(2, 2);
    select(1);
    EXPECT_TRUE(model.canAddSpecies()) << "2 rows, one recording";
    select(2);
    EXPECT_FALSE(model.canAddSpecies()) << "2 rows, 2 recordings";
    select(1);
    ASSERT_TRUE(model.canAddSpecies());

    RecordingSpeciesEditor editor(*m_document);
    ASSERT_EQ(editor.applyPanelButton(0, chosen(), nullptr).changedRecordings, 1);
    // Pending events are run before the model is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.canAddSpecies());
    // Undoing the add brings back two rows and allows adding again. Redoing it refuses again.
    undo().undo();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.canAddSpecies());
    undo().redo();
    EXPECT_FALSE(model.canAddSpecies());
}

// Undo and redo of both edits give back the same rows and the same species cache.
TEST_F(RecordingSpeciesEditorTest, UndoAndRedoRestoreRowsAndCache)
{
    giveSpecies(1, 2);
    select(1);
    RecordingSpeciesEditor editor(*m_document);
    const QList<Row> start = rowsOf(0);
    const QString startCache = recording(0)->speciesCache();

    // The add leaves three rows: taxa 0 and 1, then taxon 3.
    ASSERT_EQ(editor.applyPanelButton(0, chosen(), nullptr).changedRecordings, 1);
    const QList<Row> added = rowsOf(0);
    const QString addedCache = recording(0)->speciesCache();
    ASSERT_EQ(added.size(), 3);

    Species *first = RecordingSpeciesModel::orderedSpecies(*recording(0))[0];
    // The removal also saves, and its saveStatus reports the result.
    const auto removed = editor.removeSpecies(first);
    ASSERT_TRUE(removed.saveStatus.ok()) << qPrintable(removed.saveStatus.errorMessage());
    const QList<Row> afterRemove = rowsOf(0);
    const QString removedCache = recording(0)->speciesCache();
    // Removing the first row leaves the rest in their stored orders.
    EXPECT_EQ(afterRemove, added.mid(1));
    ASSERT_EQ(undo().count(), 2);
    EXPECT_EQ(undo().text(0), QStringLiteral("Add species"));
    EXPECT_EQ(undo().text(1), QStringLiteral("Remove species"));

    // Each undo and redo step restores both the rows and the cache recorded at that point.
    undo().undo();
    EXPECT_EQ(rowsOf(0), added);
    EXPECT_EQ(recording(0)->speciesCache(), addedCache);
    undo().undo();
    EXPECT_EQ(rowsOf(0), start);
    EXPECT_EQ(recording(0)->speciesCache(), startCache);
    undo().redo();
    EXPECT_EQ(rowsOf(0), added);
    EXPECT_EQ(recording(0)->speciesCache(), addedCache);
    undo().redo();
    EXPECT_EQ(rowsOf(0), afterRemove);
    EXPECT_EQ(recording(0)->speciesCache(), removedCache);
}

TEST_F(RecordingSpeciesEditorTest, RemovingSavesAndWithoutARowDoesNothing)
{
    giveSpecies(1, 2);
    select(1);
    RecordingSpeciesEditor editor(*m_document);
    // A null row changes nothing and adds no undo step.
    EXPECT_EQ(editor.removeSpecies(nullptr).changedRecordings, 0);
    EXPECT_EQ(undo().count(), 0);

    Species *second = RecordingSpeciesModel::orderedSpecies(*recording(0))[1];
    const auto outcome = editor.removeSpecies(second);
    EXPECT_EQ(outcome.changedRecordings, 1);
    ASSERT_TRUE(outcome.saveStatus.ok());
    // The removal was saved, so the context has no unsaved changes left.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(rowsOf(0), (QList<Row>{{abbrev(0), 0}}));
    EXPECT_EQ(recording(0)->speciesCache(), QStringLiteral("%1 50%").arg(abbrev(0)));

    // What was saved is what a fresh look at the file finds.
    ObjectContext fresh(m_document->store());
    auto stored = fresh.existingObject(m_recordings[0]);
    ASSERT_TRUE(stored.ok());
    auto *r = dynamic_cast<Recording *>(stored.value());
    EXPECT_EQ(r->mySpecies().size(), 1);
    EXPECT_EQ(r->speciesCache(), QStringLiteral("%1 50%").arg(abbrev(0)));
}

// A database that cannot be written (here the rollback journal's place is taken, which holds
// even for a privileged user): the save's error names the file, the file is unchanged and the
// removal stays in memory, unsaved.
TEST_F(RecordingSpeciesEditorTest, AFailedSaveKeepsTheRemovalInMemoryAndTheFileAsItWas)
{
    giveSpecies(1, 2);
    select(1);
    const QByteArray before = fileHash();
    const QString journal = m_path + QStringLiteral("-journal");
    // A directory at the rollback journal's path stops SQLite from creating the journal, so the
    // write fails.
    ASSERT_TRUE(QDir().mkpath(journal));

    RecordingSpeciesEditor editor(*m_document);
    const auto outcome =
        editor.removeSpecies(RecordingSpeciesModel::orderedSpecies(*recording(0))[0]);
    ASSERT_FALSE(outcome.saveStatus.ok());
    EXPECT_TRUE(outcome.saveStatus.errorMessage().contains(m_path))
        << qPrintable(outcome.saveStatus.errorMessage());
    EXPECT_EQ(fileHash(), before);
    EXPECT_TRUE(context().hasChanges());
    // In memory the removal stands. The remaining row keeps order 1, and the step stays on the
    // undo stack.
    EXPECT_EQ(rowsOf(0), (QList<Row>{{abbrev(1), 1}}));
    EXPECT_EQ(undo().count(), 1);

    // Once the directory is gone, the same unsaved removal saves normally.
    ASSERT_TRUE(QDir(journal).removeRecursively());
    EXPECT_TRUE(m_document->save().ok());
}

} // namespace
