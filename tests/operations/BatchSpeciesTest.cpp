// Batch species changes on the selected recordings: add (only below three species), remove,
// replace with and without duplicates, the sheet's choices turned into tasks, and one undo
// step for a whole run.
#include "OperationsFixture.h"

#include "mainwindow/document/DocumentSelection.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "operations/BatchSpecies.h"

#include <QUndoStack>

#include <algorithm>

namespace tessivar::test {
namespace {

using Initial = QList<std::pair<QString, float>>; // abbrev, prob

class BatchSpeciesTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        for (const char *abbrev : {"Xa", "Xb", "Xc", "Xd"}) {
            Taxon *taxon = Taxon::insert(context());
            taxon->setAbbrev(QString::fromLatin1(abbrev));
            m_taxa.insert(taxon->abbrev(), taxon);
        }
        m_session = addSession(QStringLiteral("S1"));
        save();
    }

    Recording *recordingWith(const Initial &species)
    {
        Recording *r = addRecording(m_session, QStringLiteral("r%1.raw").arg(++m_count));
        qint64 order = 0;
        for (const auto &[abbrev, prob] : species) {
            Species *s = Species::insert(context());
            s->setMyTaxon(m_taxa.value(abbrev));
            s->setProb(prob);
            s->setOrderBy(order++);
            s->setMyRecording(r);
        }
        r->updateCaches();
        return r;
    }

    // "abbrev prob preName order", sorted: the species of a recording as a comparable text.
    static QStringList describe(const Recording *r)
    {
        QStringList out;
        for (const Species *s : r->mySpecies())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(s->myTaxon() ? s->myTaxon()->abbrev() : QStringLiteral("?"))
                       .arg(QString::number(double(s->prob().value_or(-1)), 'g', 3))
                       .arg(s->preName().isEmpty() ? QStringLiteral("-") : s->preName())
                       .arg(s->orderBy().value_or(-1));
        std::sort(out.begin(), out.end());
        return out;
    }

    ObjectId id(const char *abbrev) const
    {
        return m_taxa.value(QString::fromLatin1(abbrev))->objectId();
    }

    QHash<QString, Taxon *> m_taxa;
    Session *m_session = nullptr;
    int m_count = 0;
};

TEST_F(BatchSpeciesTest, TasksChangeTheSelectedRecordingsAsOneUndoStep)
{
    const QString manual = BatchSpecies::manualIdName();
    EXPECT_EQ(manual, QStringLiteral("Manual ID"));
    struct Case {
        const char *name;
        BatchTasks tasks;
        QList<Initial> before;
        QList<QStringList> after;
    } cases[] = {
        {"add below three",
         {id("Xc"), {}, {}, false},
         {{{"Xa", 0.9f}, {"Xb", 0.5f}}, {{"Xa", 0.9f}, {"Xb", 0.5f}, {"Xd", 0.2f}}},
         {{"Xa 0.9 - 0", "Xb 0.5 - 1", "Xc 0 Manual ID 2"},
          {"Xa 0.9 - 0", "Xb 0.5 - 1", "Xd 0.2 - 2"}}},
        {"add and remove the same",
         {id("Xc"), id("Xc"), {}, false},
         {{{"Xa", 0.9f}}, {}},
         {{"Xa 0.9 - 0"}, {}}},
        {"remove",
         {{}, id("Xa"), {}, false},
         {{{"Xa", 0.9f}, {"Xb", 0.5f}}, {{"Xb", 0.5f}}},
         {{"Xb 0.5 - 1"}, {"Xb 0.5 - 0"}}},
        {"replace keeps duplicates",
         {{}, {}, {{id("Xa"), id("Xb")}}, false},
         {{{"Xa", 0.9f}, {"Xb", 0.5f}}, {{"Xc", 0.4f}}},
         {{"Xb 0 Manual ID 0", "Xb 0.5 - 1"}, {"Xc 0.4 - 0"}}},
        {"replace without duplicates",
         {{}, {}, {{id("Xa"), id("Xb")}}, true},
         {{{"Xa", 0.9f}, {"Xb", 0.5f}}, {{"Xa", 0.7f}}},
         {{"Xb 0.5 - 1"}, {"Xb 0 Manual ID 0"}}},
        {"replace in order",
         {{}, {}, {{id("Xa"), id("Xb")}, {id("Xb"), id("Xc")}}, false},
         {{{"Xa", 0.9f}}},
         {{"Xc 0 Manual ID 0"}}},
        {"nothing ticked", {}, {{{"Xa", 0.9f}}}, {{"Xa 0.9 - 0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Recording *> recordings;
        QList<ObjectId> ids;
        for (const Initial &species : c.before)
            recordings << recordingWith(species);
        save();
        for (const Recording *r : recordings)
            ids << r->objectId();
        m_document->selection()->setSelectedRecordings(ids);
        settleUndo();
        QList<QStringList> original;
        for (const Recording *r : recordings)
            original << describe(r);
        QUndoStack *undo = m_document->undoManager();
        const int steps = undo->count();

        BatchSpecies::processBatchTasks(*m_document, c.tasks);
        for (int i = 0; i < recordings.size(); ++i)
            EXPECT_EQ(describe(recordings[i]), c.after[i]) << "recording " << i;
        if (c.tasks.isEmpty()) {
            // Nothing changed: no step to undo.
            EXPECT_EQ(undo->count(), steps);
            continue;
        }
        ASSERT_EQ(undo->count(), steps + 1);
        EXPECT_EQ(undo->undoText(), QStringLiteral("Batch replace"));
        // The caches follow the species.
        EXPECT_EQ(*recordings.first()->speciesCount(), c.after.first().size());
        undo->undo();
        for (int i = 0; i < recordings.size(); ++i)
            EXPECT_EQ(describe(recordings[i]), original[i]) << "undone " << i;
        undo->redo();
        for (int i = 0; i < recordings.size(); ++i)
            EXPECT_EQ(describe(recordings[i]), c.after[i]) << "redone " << i;
        save();
    }
}

TEST_F(BatchSpeciesTest, ChoicesBecomeTasksOnlyWhenTickedAndComplete)
{
    Taxon *a = m_taxa.value("Xa");
    Taxon *b = m_taxa.value("Xb");
    BatchSpecies::Choices choices;
    choices.addTaxon = a;                 // not ticked
    choices.removeSpecies = true;         // ticked without a taxon
    choices.replaceSpecies = true;
    choices.rows = {{a, a}, {a, nullptr}, {nullptr, b}, {a, b}};
    choices.noDuplicatesWhenReplacing = true;
    save();
    const BatchTasks tasks = BatchSpecies::tasksFrom(choices);
    EXPECT_FALSE(tasks.add);
    EXPECT_FALSE(tasks.remove);
    ASSERT_EQ(tasks.replace.size(), 1);
    EXPECT_EQ(tasks.replace.first().oldTaxon, a->objectId());
    EXPECT_EQ(tasks.replace.first().newTaxon, b->objectId());
    EXPECT_TRUE(tasks.noDupes);

    choices.rows = {{a, a}};
    EXPECT_FALSE(BatchSpecies::tasksFrom(choices).noDupes);
    EXPECT_TRUE(BatchSpecies::tasksFrom(choices).isEmpty());
}

TEST_F(BatchSpeciesTest, TheSheetListsTheSelectionsDistinctTaxaByAbbreviation)
{
    Recording *one = recordingWith({{"Xc", 0.5f}, {"Xa", 0.5f}});
    Recording *two = recordingWith({{"Xa", 0.5f}});
    const QList<Taxon *> taxa = BatchSpecies::distinctTaxa({one, two});
    ASSERT_EQ(taxa.size(), 2);
    EXPECT_EQ(taxa[0]->abbrev(), QStringLiteral("Xa"));
    EXPECT_EQ(taxa[1]->abbrev(), QStringLiteral("Xc"));
    save();
    const QList<Taxon *> all = BatchSpecies::allTaxa(*m_document);
    EXPECT_GE(all.size(), 4);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Taxon *x, const Taxon *y) {
        return x->abbrev() < y->abbrev();
    }));
}

} // namespace
} // namespace tessivar::test
