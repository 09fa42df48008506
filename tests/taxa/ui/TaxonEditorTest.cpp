// The taxon editor on the fixture survey, offscreen: opening through the window factory,
// the window tint by selection depth, colour wells by tag, the new-taxon sheet and its
// refusal, deletion that asks only when results would lose their taxon, row sizes, and the
// exports through their panels. With TESSIVAR_SCREENSHOT_DIR set it saves pictures of the
// tall rows, the compact rows with colours and the new-taxon sheet.
#include "taxa/ui/EVTaxonEditor.h"

#include "mainwindow/document/NeighbourServices.h"
#include "model/Taxon.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonColors.h"
#include "taxa/TaxonTints.h"
#include "taxa/TaxonTree.h"
#include "taxa/TaxonTreeModel.h"
#include "taxa/ui/ColorWell.h"
#include "taxa/ui/EVTaxonOutlineView.h"
#include "taxa/ui/NewTaxonSheet.h"
#include "taxa/ui/TXTableViewCell.h"
#include "taxa/ui/TaxaHooks.h"
#include "taxa/ui/TaxaSaveAccessories.h"

#include "support/FixtureSurveyTest.h"
#include "support/Screenshot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Fixture for every editor test. The survey is opened into m_services and m_document first, a
// counting beep is put in place, and the editor is made through the window factory. The helpers
// find taxa by abbreviation with a depth-first walk of the editor's tree model, and count taxa in
// the store itself, so the tests can compare what the editor shows with what is stored.
class TaxonEditorTest : public FixtureSurveyTest {
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp here if the survey did not open, because every later
        // step dereferences m_document.
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, m_ui));
        // Counting beeps lets a test check refusals that raise no alert, such as createSpecies or
        // createLegend with nothing selected.
        m_services.beep = [this] { ++m_beeps; };
        NeighbourServices neighbours;
        TaxaHooks::install(neighbours, m_services);
        // makeWindow returns a plain widget. qobject_cast yields null if the factory made some
        // other window, and the ASSERT_TRUE below catches that. The unique_ptr owns the window
        // from here on.
        m_editor.reset(qobject_cast<EVTaxonEditor *>(
            neighbours.makeWindow(NeighbourServices::TaxonEditor, *m_document)));
        ASSERT_TRUE(m_editor);
        // A fixed size keeps row rects and screenshots comparable between runs. The window is
        // shown so that the visibility and geometry the tests read are those of a live window.
        m_editor->resize(900, 640);
        m_editor->show();
    }
    void TearDown() override
    {
        // The editor goes first because it was made on *m_document and must not outlive it.
        m_editor.reset();
        m_document.reset();
    }

    ObjectContext &context() { return *m_document->managedObjectContext(); }
    Taxon *taxon(const QString &abbrev)
    {
        // Searches the whole tree, not only the top level, so nested species such as Malc are
        // found.
        const QModelIndex found = find(QModelIndex(), abbrev);
        return m_editor->taxonController()->taxon(found);
    }
    // Walks column 0 in preorder: a row is tested before its children, and its children before its
    // next sibling. The first match wins, and an invalid index means no row carries that
    // abbreviation.
    QModelIndex find(const QModelIndex &parent, const QString &abbrev)
    {
        TaxonTreeModel *model = m_editor->taxonController();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(TaxonTreeModel::AbbrevRole) == abbrev)
                return index;
            if (const QModelIndex inner = find(index, abbrev); inner.isValid())
                return inner;
        }
        return {};
    }
    // Counts Taxon entities in the store directly, independent of the editor's model, so it can
    // check what the model reports.
    qint64 taxonCount() { return context().count(FetchRequest(Taxon::EntityName)).value(); }

    ScriptedUserInterface m_ui;
    TaxaServices m_services;
    std::unique_ptr<EVTaxonEditor> m_editor;
    int m_beeps = 0;
};

TEST_F(TaxonEditorTest, OpensOnTheDocumentsTreeWithItsTitle)
{
    EXPECT_TRUE(m_editor->windowTitle().endsWith(" - Taxon editor"));
    EXPECT_TRUE(m_editor->windowTitle().startsWith(m_document->displayName()));
    // rowCount() sees only top-level rows. The next line's comparison of taxonCount() with the
    // store shows the model covers every taxon.
    EXPECT_GT(m_editor->taxonController()->rowCount(), 5);
    EXPECT_EQ(m_editor->taxonController()->taxonCount(), int(taxonCount()));
    // Expanded so that the deep row selected next is laid out for the screenshot.
    m_editor->expandAll();
    m_editor->selectTaxon(taxon("Mbra"));  // four levels down
    EXPECT_EQ(m_editor->windowBackground(), TaxonTints::windowColor(4));
    saveScreenshot(m_editor.get(), "taxon-editor-tall-rows.png");
}

TEST_F(TaxonEditorTest, WindowTintFollowsTheSelectedDepth)
{
    Taxon *malc = taxon("Malc");  // Myotis > Mkm > Malc
    ASSERT_NE(malc, nullptr);
    m_editor->selectTaxon(malc);
    EXPECT_EQ(m_editor->windowBackground(), TaxonTints::windowColor(3));
    // Pins the depth-three tint to a fixed value, so a change in TaxonTints fails here as well as
    // in the line above.
    EXPECT_EQ(m_editor->windowBackground(), QColor::fromRgbF(0.787f, 0.814f, 0.84f));
    // Clearing the selection gives a separate fixed tint.
    m_editor->selectTaxon(nullptr);
    EXPECT_EQ(m_editor->windowBackground(), QColor::fromRgbF(0.878f, 0.896f, 0.922f));
}

TEST_F(TaxonEditorTest, ColourWellsRecolourByTagAndUndo)
{
    m_editor->selectTaxon(taxon("Nnoc"));
    QUndoStack *undo = m_document->undoManager();
    const int steps = undo->count();
    // With Nnoc selected, tag 2 leaves the undo stack as it was, while tag 1 below adds exactly
    // one step.
    m_editor->colorChanged(2, Qt::yellow);
    EXPECT_EQ(undo->count(), steps);
    m_editor->colorChanged(1, Qt::yellow);
    ASSERT_EQ(undo->count(), steps + 1);
    QCoreApplication::processEvents();  // the outline hears of changes from the event loop
    // Read on Nlei, not on the selected Nnoc: the tag-1 colour reaches another taxon, and is read
    // back through TaxonColors from its stored genus colour.
    EXPECT_EQ(TaxonColors::read(taxon("Nlei")->genusColor()), QColor(Qt::yellow));
    EXPECT_EQ(m_editor->colorWell(1)->color(), QColor(Qt::yellow));
    // One undo removes the step, so Nlei's genus colour is no longer yellow.
    undo->undo();
    EXPECT_NE(TaxonColors::read(taxon("Nlei")->genusColor()), QColor(Qt::yellow));
}

TEST_F(TaxonEditorTest, NewTaxonSheetRefusesUsedValuesAndStaysOpen)
{
    m_editor->createSpecies();
    EXPECT_EQ(m_beeps, 1);  // nothing selected
    // A refused request opens no sheet.
    EXPECT_FALSE(m_editor->myNewTaxonPanel()->isVisible());

    m_editor->selectTaxon(taxon("Nnoc"));
    m_editor->createSpecies();
    NewTaxonSheet *sheet = m_editor->myNewTaxonPanel();
    ASSERT_TRUE(sheet->isVisible());
    // The sheet is prefilled from the selection's genus, with placeholder values for species,
    // common name and abbreviation.
    EXPECT_EQ(sheet->scienceName()->text(), "Nyctalus");
    EXPECT_EQ(sheet->speciesName()->text(), "spec.");
    EXPECT_EQ(sheet->commonName()->text(), "New entry");
    EXPECT_EQ(sheet->abbrev()->text(), "Nabc");
    saveScreenshot(sheet, "taxon-editor-new-taxon-sheet.png");

    // Measured in the store, so the refusal is checked where taxa are kept, not only in the
    // outline.
    const qint64 before = taxonCount();
    m_editor->newTaxonAdd();  // "spec." is taken by the genus taxa
    // The scripted interface records the alert instead of showing it, so its title, text and
    // buttons can be compared.
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, "Unique values expected");
    EXPECT_EQ(m_ui.alerts().first().text,
              "New species need to have unique values for name, species and abbreviation.");
    EXPECT_EQ(m_ui.alerts().first().buttons, QStringList({"Change", "Cancel"}));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(taxonCount(), before);

    // Species, common name and abbreviation are all changed, matching the three values the alert
    // asks to be unique.
    sheet->speciesName()->setText("lasiopterus-x");
    sheet->commonName()->setText("Test noctule");
    sheet->abbrev()->setText("Nxx");
    m_editor->newTaxonAdd();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(taxonCount(), before + 1);
    // After a successful add the sheet closes, and the new taxon becomes the only selection.
    ASSERT_EQ(m_editor->selectedTaxa().size(), 1);
    Taxon *made = m_editor->selectedTaxa().first();
    EXPECT_EQ(made->abbrev(), "Nxx");
    // Same parent as Nnoc: the new species is added beside the selection, not beneath it.
    EXPECT_EQ(made->parent(), taxon("Nnoc")->parent());
    EXPECT_EQ(m_document->undoManager()->undoText(), "Add Taxon");
    m_document->undoManager()->undo();
    // Pumped so the model has dropped the undone row before find searches for it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(QModelIndex(), "Nxx").isValid());
}

// Deleting a taxon with no results goes ahead silently. One with results asks first: answer 1
// keeps it, answer 0 deletes it. Undoing the deletion brings the taxon back together with its
// results.
TEST_F(TaxonEditorTest, DeleteAsksOnlyWhenResultsWouldLoseTheirTaxon)
{
    // A taxon the fixture's recordings name, and one they do not.
    Taxon *named = nullptr;
    Taxon *unnamed = nullptr;
    // Both taxa are picked from the store rather than named, so the test follows whatever the
    // fixture recordings use.
    const auto taxa = context().fetch(FetchRequest(Taxon::EntityName));
    for (ManagedObject *o : taxa.value()) {
        auto *t = static_cast<Taxon *>(o);
        const qint64 n = TaxonTree::resultCount(context(), *t).value();
        if (n > 0 && !named)
            named = t;
        // Only a leaf counts as unnamed, so deleting it touches no child taxa.
        if (n == 0 && !unnamed && t->children().isEmpty())
            unnamed = t;
    }
    // Fails early if the fixture lacks either kind of taxon.
    ASSERT_TRUE(named && unnamed);

    m_editor->selectTaxon(unnamed);
    m_editor->deleteSpecies();
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    EXPECT_TRUE(unnamed->isDeleted());

    m_editor->selectTaxon(named);
    // Queued before the call; the next alert takes this answer. Index 1 declines, so the taxon
    // stays.
    m_ui.queueAlertAnswer(1);
    m_editor->deleteSpecies();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().title.contains(named->abbrev()));
    EXPECT_FALSE(named->isDeleted());
    m_ui.queueAlertAnswer(0);
    m_editor->deleteSpecies();
    EXPECT_TRUE(named->isDeleted());
    // The deletion is one undoable step.
    EXPECT_EQ(m_document->undoManager()->undoText(), "Delete Taxon");
    m_document->undoManager()->undo();
    EXPECT_FALSE(named->isDeleted());
    // After undo, the results count against the taxon again.
    EXPECT_GT(TaxonTree::resultCount(context(), *named).value(), 0);
}

TEST_F(TaxonEditorTest, CompactRowsAndColourPreview)
{
    // Expanded so that the rows checked and pictured are laid out in the outline.
    m_editor->expandAll();
    EVTaxonOutlineView *outline = m_editor->taxonOutline();
    const QModelIndex first = m_editor->taxonController()->index(0, 0);
    EXPECT_EQ(outline->visualRect(first).height(), TXTableViewCell::TallRowHeight);
    m_editor->setUseSmallRowHeight(true);
    m_editor->setShowColorPreview(true);
    // Read straight after the two setters, with no event pumping in between.
    EXPECT_EQ(outline->visualRect(first).height(), TXTableViewCell::CompactRowHeight);
    EXPECT_FALSE(outline->tallRows());
    const QModelIndex nnoc = find(QModelIndex(), "Nnoc");
    // The cell works out the colours from the row's data and the outline's palette. With preview
    // on, the abbreviation takes the species colour and the main text takes the genus colour.
    const auto colours = m_editor->cell()->textColors(nnoc, outline->palette());
    EXPECT_EQ(colours.abbrev, nnoc.data(TaxonTreeModel::SpeciesColorRole).value<QColor>());
    EXPECT_EQ(colours.main, nnoc.data(TaxonTreeModel::GenusColorRole).value<QColor>());
    m_editor->selectTaxon(taxon("Nnoc"));
    saveScreenshot(m_editor.get(), "taxon-editor-compact-rows-colours.png");

    // With preview off, all three text colours fall back to the palette's Text colour.
    m_editor->setShowColorPreview(false);
    const auto plain = m_editor->cell()->textColors(nnoc, outline->palette());
    const QColor text = outline->palette().color(QPalette::Text);
    EXPECT_EQ(plain.main, text);
    EXPECT_EQ(plain.abbrev, text);
    EXPECT_EQ(plain.group, text);
}

TEST_F(TaxonEditorTest, ExportsGoThroughTheirPanels)
{
    QTemporaryDir out;
    // The table: a typed ".RTF" picks RTF whatever the pop-up says.
    m_ui.queueSavePath(out.filePath("list.RTF"));
    m_editor->createSpeciesTable();
    ASSERT_EQ(m_ui.saveRequests().size(), 1);
    // The panel proposes TaxaList.html, yet the file is written as RTF because the typed extension
    // decides.
    EXPECT_EQ(m_ui.saveRequests().first().fileName, "TaxaList.html");
    QFile rtf(out.filePath("list.RTF"));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().startsWith("{\\rtf1"));
    // A name ending in .RTF sets format 1. A name ending in .txt then leaves the format at 1.
    m_editor->tableAccessView()->panelSelectionDidChange("TaxaList.RTF");
    EXPECT_EQ(m_editor->tableAccessView()->format(), 1);
    m_editor->tableAccessView()->panelSelectionDidChange("TaxaList.txt");
    EXPECT_EQ(m_editor->tableAccessView()->format(), 1);

    // The legend of three selected species as JPEG under a ".png" name.
    m_editor->expandAll();
    // Select, rather than ClearAndSelect, so the three rows add up to one selection.
    for (const char *abbrev : {"Nnoc", "Nlei", "Ppip"})
        m_editor->taxonOutline()->selectionModel()->select(find(QModelIndex(), abbrev),
                                                           QItemSelectionModel::Select);
    m_editor->legendAccessView()->legendImageType()->setCurrentIndex(1);
    m_ui.queueSavePath(out.filePath("TaxaLegend.png"));
    m_editor->createLegend();
    // The file lands under a .jpg name although TaxaLegend.png was typed: the chosen image type
    // sets the extension.
    const QImage legend(out.filePath("TaxaLegend.jpg"));
    EXPECT_EQ(legend.size(), QSize(380, 80));

    // No selection: a beep and no file.
    m_editor->selectTaxon(nullptr);
    m_ui.queueSavePath(out.filePath("Empty.png"));
    m_editor->legendAccessView()->legendImageType()->setCurrentIndex(0);
    m_editor->createLegend();
    // m_beeps counts from SetUp, and nothing earlier in this test beeped, so exactly one beep
    // means this refusal.
    EXPECT_EQ(m_beeps, 1);
    EXPECT_FALSE(QFile::exists(out.filePath("Empty.png")));

    // A species set, and an unreadable one named in the alert.
    m_ui.queueSavePath(out.filePath("set"));
    m_editor->exportRawSpeciesSet();
    // The export adds .plist to the bare name it was given.
    EXPECT_TRUE(QFile::exists(out.filePath("set.plist")));
    QFile bad(out.filePath("bad.plist"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A truncated plist, so the import fails to read it.
    bad.write("<plist");
    bad.close();
    m_ui.queueOpenPaths({out.filePath("bad.plist")});
    m_editor->importRawSpeciesSet();
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    // last() is used because only the newest alert concerns the import.
    EXPECT_TRUE(m_ui.alerts().last().text.contains(out.filePath("bad.plist")));
}

// Uses a non-native QFileDialog so its child widgets can be reached. The editor's table accessory
// is lent to the dialog; picking entry 2 renames the proposed file to .doc, and typing a
// mixed-case .Html name sets format 0.
TEST_F(TaxonEditorTest, FormatPopUpRenamesTheProposedFileInTheSavePanel)
{
    QTemporaryDir out;
    QFileDialog panel(nullptr, QString(), out.path());
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    TableFormatAccessory *accessory = m_editor->tableAccessView();
    QWidget *owner = accessory->parentWidget();
    // The accessory is only placed if the dialog's layout is a grid. Otherwise it stays where it
    // was and the checks run on it there.
    if (auto *grid = qobject_cast<QGridLayout *>(panel.layout())) {
        accessory->setParent(&panel);
        // Goes on a new row below the last one, spanning every column (column span -1).
        grid->addWidget(accessory, grid->rowCount(), 0, 1, -1);
    }
    panel.selectFile("TaxaList.html");
    panel.show();
    accessory->show();
    accessory->tableFormat()->setCurrentIndex(2);
    accessory->changeExportFormat();
    ASSERT_FALSE(panel.selectedFiles().isEmpty());
    EXPECT_TRUE(panel.selectedFiles().constFirst().endsWith("/TaxaList.doc"))
        << panel.selectedFiles().constFirst().toStdString();
    // Typing a name with a known extension sets the pop-up.
    if (auto *name = panel.findChild<QLineEdit *>("fileNameEdit")) {
        name->setText("Table.Html");
        EXPECT_EQ(accessory->format(), 0);
    }
    accessory->hide();
    // Given back before the local panel is destroyed, since Qt deletes a widget's children along
    // with it.
    accessory->setParent(owner);
}

} // namespace
} // namespace tessivar::test
