// The editor's edits as named undo steps: new taxa refused on a used abbreviation, name or
// species epithet; colour wells by tag; undo and redo of add, delete, recolour and import;
// abbreviation edits; the outline model over the tree and the editor's tints.
#include "taxa/TaxonEditing.h"

#include "model/Species.h"
#include "taxa/NewTaxonForm.h"
#include "taxa/TaxonColors.h"
#include "taxa/TaxonTints.h"
#include "taxa/TaxonTreeModel.h"

#include "taxa/TaxaFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace tessivar::test {
namespace {

// The fixture supplies one set of fields for a new taxon. Each test changes a single field to make
// it clash.
class TaxonEditingTest : public TaxaFixture {
protected:
    TaxonTree::NewTaxonFields fresh() const
    {
        // The fields are, in order: abbreviation, common name, genus, species epithet and species
        // colour.
        return {"Nlas", "Giant noctule", "Nyctalus", "lasiopterus", QColor(Qt::blue)};
    }
};

TEST_F(TaxonEditingTest, SheetDefaultsFollowTheReference)
{
    // The genus and the species colour are taken from the reference taxon, Nnoc.
    const TaxonTree::NewTaxonFields fields = NewTaxonForm::defaults(*taxon("Nnoc"));
    EXPECT_EQ(fields.name, "New entry");
    EXPECT_EQ(fields.species, "spec.");
    EXPECT_EQ(fields.genus, "Nyctalus");
    EXPECT_EQ(fields.abbrev, "Nabc");
    EXPECT_EQ(fields.speciesColor, QColor("#d62728"));
}

TEST_F(TaxonEditingTest, AUsedAbbreviationNameOrEpithetIsRefusedAndNothingIsMade)
{
    // Each case names the field and gives a change that makes it collide.
    struct Case {
        const char *what;
        std::function<void(TaxonTree::NewTaxonFields &)> change;
    };
    const QList<Case> cases{
        {"abbreviation", [](auto &f) { f.abbrev = "Nnoc"; }},
        {"common name", [](auto &f) { f.name = "Common noctule"; }},
        {"species epithet", [](auto &f) { f.species = "spec."; }},
    };
    // The taxon count is taken once, and every refused case must leave it as it was.
    const qint64 before = count(Taxon::EntityName);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaxonTree::NewTaxonFields fields = fresh();
        c.change(fields);
        // With Nnoc as the reference, the new taxon goes under Nnoc's parent, Nyctalus.
        auto made = TaxonEditing::addTaxon(*m_context, *taxon("Nnoc"), fields);
        ASSERT_FALSE(made.ok());
        // A refusal carries DuplicateCode and leaves no taxon and no undo step.
        EXPECT_EQ(made.error().code, TaxonEditing::DuplicateCode);
        EXPECT_EQ(count(Taxon::EntityName), before);
        EXPECT_EQ(m_undo.count(), 0);
    }
}

TEST_F(TaxonEditingTest, AddAndDeleteAreUndoneAndRedoneWithTheirLinks)
{
    auto made = TaxonEditing::addTaxon(*m_context, *taxon("Nnoc"), fresh());
    ASSERT_TRUE(made.ok()) << made.errorMessage().toStdString();
    ASSERT_EQ(m_undo.count(), 1);
    EXPECT_EQ(m_undo.undoText(), "Add Taxon");
    EXPECT_TRUE(taxon("Nyctalus")->children().contains(*made));
    // Undo removes both the taxon and its link from Nyctalus, and redo brings them back.
    m_undo.undo();
    EXPECT_EQ(taxon("Nlas"), nullptr);
    EXPECT_FALSE(taxon("Nyctalus")->children().contains(*made));
    m_undo.redo();
    EXPECT_NE(taxon("Nlas"), nullptr);

    // Deleting a taxon with children and results: the links come back with the undo.
    Taxon *nyctalus = taxon("Nyctalus");
    // The result is made with undo registration off and then saved, so it belongs to the starting
    // state rather than being a step of its own.
    m_context->setUndoRegistrationEnabled(false);
    Species *result = Species::insert(*m_context);
    result->setMyTaxon(nyctalus);
    m_context->setUndoRegistrationEnabled(true);
    save();
    const qsizetype steps = m_undo.count();
    // Deleting Nyctalus unlinks its children and its results in one step: Nnoc loses its parent
    // and the species record loses its taxon.
    ASSERT_TRUE(TaxonEditing::deleteTaxon(*m_context, *nyctalus).ok());
    EXPECT_EQ(m_undo.count(), steps + 1);
    EXPECT_EQ(m_undo.undoText(), "Delete Taxon");
    EXPECT_EQ(taxon("Nnoc")->parent(), nullptr);
    EXPECT_EQ(result->myTaxon(), nullptr);
    m_undo.undo();
    // Undo restores the same object, with both links.
    ASSERT_EQ(taxon("Nyctalus"), nyctalus);
    EXPECT_EQ(taxon("Nnoc")->parent(), nyctalus);
    EXPECT_EQ(result->myTaxon(), nyctalus);
    m_undo.redo();
    EXPECT_EQ(taxon("Nyctalus"), nullptr);
    save();
    EXPECT_EQ(count(Taxon::EntityName), 9);  // 9 seeded + Nlas - Nyctalus
}

TEST_F(TaxonEditingTest, ColourWellsActByTagAsOneStepEach)
{
    const QByteArray genusBefore = taxon("Nnoc")->genusColor();
    const QByteArray groupBefore = taxon("Eser")->groupColor();
    // A tag other than the genus and group tags is accepted, but changes nothing and records no
    // step.
    ASSERT_TRUE(TaxonEditing::recolour(*m_context, 2, *taxon("Nnoc"), Qt::yellow).ok());
    EXPECT_EQ(m_undo.count(), 0);
    EXPECT_FALSE(m_context->hasChanges());

    // The genus tag recolours every taxon of Nnoc's genus, Nlei included. The group tag recolours
    // every taxon of Nnoc's group, Eser included. Eser's genus colour stays as it was.
    ASSERT_TRUE(TaxonEditing::recolour(*m_context, TaxonEditing::GenusColorTag, *taxon("Nnoc"),
                                       Qt::yellow)
                    .ok());
    ASSERT_TRUE(TaxonEditing::recolour(*m_context, TaxonEditing::GroupColorTag, *taxon("Nnoc"),
                                       Qt::magenta)
                    .ok());
    ASSERT_EQ(m_undo.count(), 2);
    EXPECT_EQ(TaxonColors::read(taxon("Nlei")->genusColor()), QColor(Qt::yellow));
    EXPECT_EQ(TaxonColors::read(taxon("Eser")->groupColor()), QColor(Qt::magenta));
    EXPECT_NE(TaxonColors::read(taxon("Eser")->genusColor()), QColor(Qt::yellow));
    // Undo runs in reverse order: the group colour first, then the genus colour.
    m_undo.undo();
    EXPECT_EQ(taxon("Eser")->groupColor(), groupBefore);
    EXPECT_EQ(TaxonColors::read(taxon("Nlei")->genusColor()), QColor(Qt::yellow));
    m_undo.undo();
    EXPECT_EQ(taxon("Nnoc")->genusColor(), genusBefore);
    m_undo.redo();
    EXPECT_EQ(TaxonColors::read(taxon("Nnoc")->genusColor()), QColor(Qt::yellow));
}

TEST_F(TaxonEditingTest, FieldEditsAndTheAbbreviationKeepTheTree)
{
    // A field edit is one step, named after its field.
    ASSERT_TRUE(TaxonEditing::setField(*m_context, *taxon("Nnoc"), "name", "Noctule").ok());
    EXPECT_EQ(m_undo.undoText(), "Set Name");
    // Nlei is already taken, so this edit is refused and adds no step.
    EXPECT_FALSE(TaxonEditing::setField(*m_context, *taxon("Nnoc"), "abbrev", "Nlei").ok());
    EXPECT_EQ(m_undo.count(), 1);
    // Renaming a parent's abbreviation also rewrites its descendants' identification steps within
    // that same step. Nlei's second step follows to Nyc, and returns on undo.
    ASSERT_TRUE(TaxonEditing::setField(*m_context, *taxon("Nyctalus"), "abbrev", "Nyc").ok());
    EXPECT_EQ(m_undo.count(), 2);
    EXPECT_EQ(taxon("Nlei")->IDStep2(), "Nyc");
    m_undo.undo();
    EXPECT_EQ(taxon("Nlei")->IDStep2(), "Nyctalus");
    EXPECT_NE(taxon("Nyctalus"), nullptr);
    // parent cannot be edited by field name.
    EXPECT_FALSE(TaxonEditing::setField(*m_context, *taxon("Nnoc"), "parent", "x").ok());
}

TEST_F(TaxonEditingTest, ImportAndResetAreOneStepEach)
{
    const QString list = fixturePath("SmallTree.plist");
    // Two edits move the tree away from the list. The stack is then cleared, so the import is the
    // only step.
    ASSERT_TRUE(TaxonEditing::recolour(*m_context, TaxonEditing::GenusColorTag, *taxon("Mdau"),
                                       Qt::yellow)
                    .ok());
    ASSERT_TRUE(TaxonEditing::setSpeciesColor(*m_context, *taxon("Ppip"), Qt::black).ok());
    m_undo.clear();
    auto report = TaxonEditing::importSpeciesSet(*m_context, list);
    ASSERT_TRUE(report.ok()) << report.errorMessage().toStdString();
    // The count is 9, one for each taxon in the list, although only two of them differed before
    // the import.
    EXPECT_EQ(report->taxaChanged, 9);
    ASSERT_EQ(m_undo.count(), 1);
    EXPECT_EQ(m_undo.undoText(), "Import Species Set");
    EXPECT_EQ(TaxonColors::read(taxon("Mdau")->genusColor()), QColor("#5254a3"));
    EXPECT_EQ(TaxonColors::read(taxon("Ppip")->speciesColor()), QColor("#bcbd22"));
    m_undo.undo();
    EXPECT_EQ(TaxonColors::read(taxon("Mdau")->genusColor()), QColor(Qt::yellow));
    EXPECT_EQ(TaxonColors::read(taxon("Ppip")->speciesColor()), QColor(Qt::black));

    // Reset reads the user's list; one that cannot be read gives way to the built-in list
    // (here the fixture list stands in for it).
    auto reset = TaxonEditing::resetColours(*m_context, "/nowhere.plist", list);
    ASSERT_TRUE(reset.ok());
    EXPECT_EQ(m_undo.undoText(), "Reset Colours");
    EXPECT_EQ(TaxonColors::read(taxon("Ppip")->speciesColor()), QColor("#bcbd22"));
    // Import has no fallback, so an unreadable path fails.
    EXPECT_FALSE(TaxonEditing::importSpeciesSet(*m_context, "/nowhere.plist").ok());
}

TEST_F(TaxonEditingTest, OutlineModelShowsTheTreeAndFollowsEdits)
{
    TaxonTreeModel model(m_context.get());
    // Warning mode reports any broken model rule as a warning instead of stopping the test.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // There are three top-level rows (Myotis, Nyctaloid, Pipistrellus), while taxonCount counts
    // all nine taxa at every depth.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.taxonCount(), 9);
    EXPECT_EQ(model.index(0, 0).data(TaxonTreeModel::AbbrevRole), "Myotis");
    const QModelIndex nyctaloid = model.index(1, 0);
    EXPECT_EQ(nyctaloid.data(TaxonTreeModel::AbbrevRole), "Nyctaloid");
    ASSERT_EQ(model.rowCount(nyctaloid), 2);  // Eser (Eptesicus) before Nyctalus
    EXPECT_EQ(model.index(0, 0, nyctaloid).data(TaxonTreeModel::AbbrevRole), "Eser");
    const QModelIndex nnoc = model.indexOf(taxon("Nnoc"));
    // The path 1, 1, 1 means Nyctaloid, then Nyctalus under it, then Nnoc after Nlei. Depth counts
    // from 1 at the top, so Nnoc is at depth 3.
    EXPECT_EQ(model.indexPath(nnoc), QList<int>({1, 1, 1}));
    // The display text is the genus and the epithet, not the abbreviation.
    EXPECT_EQ(nnoc.data(Qt::DisplayRole), "Nyctalus noctula");
    EXPECT_EQ(nnoc.data(TaxonTreeModel::DepthRole), 3);
    EXPECT_EQ(nnoc.data(TaxonTreeModel::SpeciesColorRole).value<QColor>(), QColor("#d62728"));

    // setData is an undo step; a refused abbreviation answers false.
    ASSERT_TRUE(model.setData(nnoc, "Noctule", TaxonTreeModel::NameRole));
    EXPECT_EQ(m_undo.undoText(), "Set Name");
    // A refused edit returns false and leaves its reason in lastError.
    EXPECT_FALSE(model.setData(nnoc, "Nlei", TaxonTreeModel::AbbrevRole));
    EXPECT_FALSE(model.lastError().isEmpty());

    // A new taxon reaches the model once control returns to the event loop.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(TaxonEditing::addTaxon(*m_context, *taxon("Nnoc"), fresh()).ok());
    // Processing events lets the pending reset arrive. The add gives exactly one reset, and undo
    // brings the count back down to 9.
    QCoreApplication::processEvents();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.taxonCount(), 10);
    m_undo.undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.taxonCount(), 9);
}

TEST(TaxonTintsTest, RowsAndWindowDarkenWithDepth)
{
    // Depth 1 has no row tint. The window tint equals the row tint at depth 3, while depths 1 and
    // 5 fall back to the depth-0 tint.
    EXPECT_FALSE(TaxonTints::rowColor(1).has_value());
    EXPECT_EQ(TaxonTints::rowColor(3), QColor::fromRgbF(0.787f, 0.814f, 0.84f));
    EXPECT_EQ(TaxonTints::rowColor(4), QColor::fromRgbF(0.739f, 0.759f, 0.784f));
    EXPECT_EQ(TaxonTints::windowColor(3), QColor::fromRgbF(0.787f, 0.814f, 0.84f));
    EXPECT_EQ(TaxonTints::windowColor(0), QColor::fromRgbF(0.878f, 0.896f, 0.922f));
    EXPECT_EQ(TaxonTints::windowColor(1), TaxonTints::windowColor(0));
    EXPECT_EQ(TaxonTints::windowColor(5), TaxonTints::windowColor(0));
}

} // namespace
} // namespace tessivar::test
