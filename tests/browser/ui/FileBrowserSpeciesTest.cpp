// The call browser's species entry, flags, keys, key-info panel, read-out and exports,
// offscreen on the generated recordings.
#include "BrowserWindowFixture.h"
#include "TaxonRows.h"

#include "browser/ui/EVCallViewerTaxonCell.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/SonaPreviewView.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"
#include "taxa/TaxonTreeModel.h"

#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <deque>

namespace tessivar::test {
namespace {

using RecordingFlags::Flag;
using RecordingFlags::State;

// Adds lookups on the browser's species list and document records for the species, flag, key and
// export tests.
class FileBrowserSpeciesTest : public BrowserWindowFixture {
protected:
    // The species list's row of a taxon, searched level by level.
    QModelIndex taxonRow(const QString &abbrev) const
    {
        return taxonRowIn(*m_browser->taxonOutline()->model(), abbrev);
    }
    // Any species-level taxa of the document, by abbreviation.
    QStringList someAbbreviations(int count) const
    {
        // Walks the species list breadth first and collects the abbreviation of each row without
        // children until count is reached; shallower leaves come first, and a small tree yields
        // fewer than count.
        QStringList found;
        const QAbstractItemModel *model = m_browser->taxonOutline()->model();
        std::deque<QModelIndex> queue{QModelIndex()};
        while (!queue.empty() && found.size() < count) {
            const QModelIndex parent = queue.front();
            queue.pop_front();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (model->rowCount(index) == 0 && found.size() < count)
                    found.append(index.data(TaxonTreeModel::AbbrevRole).toString());
                // Every row is queued, leaves included; a leaf only costs a rowCount of 0 when it
                // is dequeued.
                queue.push_back(index);
            }
        }
        return found;
    }
    Recording *record(const ObjectId &id)
    {
        // dynamic_cast gives null if the object for the id is not a Recording.
        return dynamic_cast<Recording *>(
            m_document->managedObjectContext()->existingObject(id).value());
    }
    void click(const QPointF &at)
    {
        QWidget *viewport = m_browser->callView()->viewport();
        // The point is in viewport coordinates and is rounded to whole pixels before the click.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at.toPoint());
    }
};

// The second argument of setSpecies set to true joins a taxon to the recording's species, and
// false replaces them; each accepted change is exactly one undo step.
TEST_F(FileBrowserSpeciesTest, SpeciesFromTheListReplaceOrJoinAsOneUndoStepEach)
{
    select({m_fm});
    const QStringList taxa = someAbbreviations(4);
    ASSERT_EQ(taxa.size(), 4);
    QUndoStack *undo = m_document->managedObjectContext()->undoStack();
    QCoreApplication::processEvents(); // the fixture's own edits close as one step
    // The baseline lets every later check count only the steps that setSpecies added.
    const int steps = undo->count();

    m_browser->setSpecies(taxonRow(taxa[0]), false, false);
    Recording *recording = record(m_fm);
    ASSERT_EQ(recording->mySpecies().size(), 1);
    // A species set from the list is entered as a manual identification with probability 0.
    EXPECT_EQ(recording->mySpecies().first()->preName(), QStringLiteral("Manual ID"));
    EXPECT_EQ(recording->mySpecies().first()->prob(), 0.0f);
    EXPECT_EQ(undo->count(), steps + 1);
    // The preview's result text is the recording's species cache, which starts with the taxon just
    // chosen.
    EXPECT_EQ(m_browser->previewView()->resultText(), recording->speciesCache());
    EXPECT_TRUE(m_browser->previewView()->resultText().startsWith(taxa[0]));

    m_browser->setSpecies(taxonRow(taxa[1]), true, false);
    m_browser->setSpecies(taxonRow(taxa[2]), true, false);
    EXPECT_EQ(recording->mySpecies().size(), 3);
    EXPECT_EQ(undo->count(), steps + 3);
    const int beeps = m_beeps;
    // A recording holds at most three species, so a fourth join is refused with a beep and changes
    // nothing.
    m_browser->setSpecies(taxonRow(taxa[3]), true, false); // a fourth
    EXPECT_EQ(m_beeps, beeps + 1);
    EXPECT_EQ(recording->mySpecies().size(), 3);
    // The call with Ctrl on the fourth taxon also beeps and leaves both the species and the undo
    // stack unchanged.
    m_browser->setSpecies(taxonRow(taxa[3]), false, true); // Ctrl
    EXPECT_EQ(m_beeps, beeps + 2);
    EXPECT_EQ(recording->mySpecies().size(), 3);
    EXPECT_EQ(undo->count(), steps + 3);

    // The undo steps are taken back newest first: 3 species, then 2 after this undo, then 1 and 0
    // after the next two, the last one undoing the first replacement.
    undo->undo();
    EXPECT_EQ(record(m_fm)->mySpecies().size(), 2);
    undo->undo();
    undo->undo();
    EXPECT_TRUE(record(m_fm)->mySpecies().isEmpty());
}

TEST_F(FileBrowserSpeciesTest, FlagButtonsShowAndSetTheSelectionsFlags)
{
    ObjectContext &context = *m_document->managedObjectContext();
    // The starting flags are set with undo registration off, so they add no step to the stack
    // counted below.
    context.setUndoRegistrationEnabled(false);
    record(m_fm)->setMarked(true);
    record(m_cf)->setMarked(false);
    context.setUndoRegistrationEnabled(true);
    ASSERT_TRUE(context.save());
    select({m_fm, m_cf});
    EVCustomCallView *view = m_browser->callView();
    // Only one of the two selected recordings is marked, so the flag shows Some.
    EXPECT_EQ(view->flagState(Flag::Marked), State::Some);
    EXPECT_EQ(view->flagState(Flag::Audited), State::None);
    QTest::qWait(30);
    screenshot(QStringLiteral("call-browser-mixed-flags.png"));

    QUndoStack *undo = context.undoStack();
    const int steps = undo->count();
    // Clicking a flag in state Some sets it on every selected recording; a second click clears it
    // on all, and each click is one undo step.
    click(view->flagTextRect(Flag::Marked).center());
    EXPECT_EQ(view->flagState(Flag::Marked), State::All);
    EXPECT_EQ(record(m_fm)->marked(), true);
    EXPECT_EQ(record(m_cf)->marked(), true);
    click(view->flagTextRect(Flag::Marked).center());
    EXPECT_EQ(view->flagState(Flag::Marked), State::None);
    EXPECT_EQ(record(m_fm)->marked(), false);
    EXPECT_EQ(record(m_cf)->marked(), false);
    EXPECT_EQ(undo->count(), steps + 2);
    undo->undo();
    // Undoing the clear puts back the All state, so m_cf, which began unmarked, is marked again.
    EXPECT_EQ(record(m_cf)->marked(), true);

    // Option with u sets unsafe; a click beside the buttons does nothing.
    QTest::keyClick(view, Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(view->flagState(Flag::Unsafe), State::All);
    EXPECT_EQ(record(m_fm)->unsafe(), true);
    // A point 40 pixels below the Audited text lies outside the button, so the flag stays None.
    click(view->flagTextRect(Flag::Audited).center() + QPointF(0, 40));
    EXPECT_EQ(view->flagState(Flag::Audited), State::None);
}

TEST_F(FileBrowserSpeciesTest, KeysKeyInfoPanelAndReadOut)
{
    // Two quick keys map to a species and to a genus abbreviation; the key-info panel lists both.
    QuickKeyMap keys{{QStringLiteral("1"), QStringLiteral("Ppip")},
                     {QStringLiteral("2"), QStringLiteral("Nyctalus")}};
    m_preferences->setQuickKeys(keys);
    select({m_fm});
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    EVCustomCallView *view = m_browser->callView();
    QTest::keyClick(view, Qt::Key_K, Qt::ShiftModifier);
    EXPECT_TRUE(m_browser->showKeyInfo());
    EXPECT_TRUE(view->keyInfoShown());
    // Ppip is followed by four tabs and the longer Nyctalus by three, so the key column lines up.
    EXPECT_TRUE(view->keyInfoText().contains(QStringLiteral("1 Ppip \t\t\t\t \u23181 ")));
    EXPECT_TRUE(view->keyInfoText().contains(QStringLiteral("2 Nyctalus \t\t\t \u23182 ")));
    QTest::qWait(30);
    screenshot(QStringLiteral("call-browser-key-info.png"));
    QTest::keyClick(view, Qt::Key_K);
    EXPECT_FALSE(view->keyInfoShown());

    // Option with m, u or c is the view's even where a shortcut would claim it.
    QKeyEvent optionM(QEvent::ShortcutOverride, Qt::Key_M, Qt::AltModifier, QStringLiteral("m"));
    // The event is ignored first, so isAccepted afterwards shows only the view's own choice;
    // accepting a ShortcutOverride keeps the key from the application's shortcuts.
    optionM.ignore();
    QApplication::sendEvent(view, &optionM);
    EXPECT_TRUE(optionM.isAccepted());
    QKeyEvent plainM(QEvent::ShortcutOverride, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    plainM.ignore();
    QApplication::sendEvent(view, &plainM);
    EXPECT_FALSE(plainM.isAccepted());

    // Without a recordings table a digit has nowhere to go; "n" plays the recording.
    int beeps = m_beeps;
    // No quick key is set for 3 and no recordings table takes it, so it beeps; n starts playback,
    // which checks the play button.
    QTest::keyClick(view, Qt::Key_3);
    QTest::keyClick(view, Qt::Key_N);
    EXPECT_EQ(m_beeps, beeps + 1);
    EXPECT_TRUE(m_browser->playButton()->isChecked());

    // The read-out: shown after the pointer rested, kept inside the right edge.
    QWidget *viewport = view->viewport();
    // The bottom edge of the viewport reads 0 kHz and the top edge 150 kHz.
    EXPECT_EQ(view->frequencyText(viewport->height()), QStringLiteral("0.00 kHz"));
    EXPECT_EQ(view->frequencyText(0), QStringLiteral("150.00 kHz"));
    QTest::mouseMove(viewport, QPoint(viewport->width() - 5, viewport->height() / 2));
    // The read-out waits for the pointer to rest, so it is not shown right after the move; the
    // wait allows up to 3000 ms.
    EXPECT_FALSE(view->readOutVisible());
    ASSERT_TRUE(waitUntil([view] { return view->readOutVisible(); }, 3000));
    // The pointer is 5 pixels from the right edge, yet the read-out's rectangle must still end
    // inside the viewport.
    EXPECT_LE(view->readOutRect().right(), viewport->width());
    EXPECT_TRUE(view->readOutText().endsWith(QStringLiteral(" kHz")));
    QTest::mouseMove(viewport, QPoint(300, viewport->height() / 3));
    screenshot(QStringLiteral("call-browser-read-out.png"));
    EXPECT_EQ(viewport->cursor().shape(), Qt::CrossCursor);
}

TEST_F(FileBrowserSpeciesTest, SpeciesListShowsQuickKeysAndKeepsItsExpansion)
{
    // A nested node expanded in one browser is expanded in the next.
    QTreeView *outline = m_browser->taxonOutline();
    QModelIndex nested;
    // Takes the first child of a top row that has children of its own; the break leaves only the
    // inner loop, and the outer condition stops once nested is valid.
    for (int row = 0; row < outline->model()->rowCount() && !nested.isValid(); ++row) {
        const QModelIndex top = outline->model()->index(row, 0);
        for (int inner = 0; inner < outline->model()->rowCount(top); ++inner) {
            const QModelIndex child = outline->model()->index(inner, 0, top);
            if (outline->model()->rowCount(child) > 0) {
                nested = child;
                break;
            }
        }
    }
    ASSERT_TRUE(nested.isValid()) << "the fixture's taxa have three levels";
    const QString abbrev = nested.data(TaxonTreeModel::AbbrevRole).toString();
    outline->expand(nested.parent());
    outline->expand(nested);
    // The first browser is destroyed before the second is made, so the expansion can reach the new
    // window only through state kept outside the old one.
    m_browser.reset();

    NeighbourServices neighbours;
    BrowserHooks::install(neighbours, m_services);
    m_browser.reset(qobject_cast<EVFileBrowser *>(
        neighbours.makeWindow(EVFileBrowser::LayoutName, *m_document)));
    m_browser->resize(1100, 560);
    m_browser->show();
    const QModelIndex again = taxonRow(abbrev);
    ASSERT_TRUE(again.isValid());
    EXPECT_TRUE(m_browser->taxonOutline()->isExpanded(again));
    EXPECT_TRUE(m_browser->taxonOutline()->isExpanded(again.parent()));

    // Without an application's quick-key table no row shows a key.
    auto *cell = qobject_cast<EVCallViewerTaxonCell *>(m_browser->taxonOutline()->itemDelegate());
    ASSERT_TRUE(cell);
    // With no quick-key table from an application, the cell gives an empty key text.
    EXPECT_EQ(cell->keyText(again), QString());

    m_browser->expandAll();
    const QModelIndex firstTop = m_browser->taxonOutline()->model()->index(0, 0);
    EXPECT_TRUE(m_browser->taxonOutline()->isExpanded(firstTop));
    m_browser->collapseAll();
    EXPECT_FALSE(m_browser->taxonOutline()->isExpanded(again));

    // Hiding the taxa shrinks the splitter's first pane to 0, and showing them again restores
    // SpeciesPaneWidth.
    m_browser->hideTaxa(true);
    EXPECT_EQ(m_browser->mainSplit()->sizes().value(0), 0);
    m_browser->hideTaxa(false);
    EXPECT_EQ(m_browser->mainSplit()->sizes().value(0), EVFileBrowser::SpeciesPaneWidth);
}

TEST_F(FileBrowserSpeciesTest, SavesThePdfPageAndTheDisplayImage)
{
    select({m_fm});
    m_browser->zoomIn();
    const QString pdf = m_home.file(QStringLiteral("calls.pdf"));
    // The scripted interface answers the next save dialog with this path and records the dialog's
    // title, message and suggested name.
    m_ui.queueSavePath(pdf);
    m_browser->savePDF();
    ASSERT_EQ(m_ui.saveRequests().size(), 1);
    EXPECT_EQ(m_ui.saveRequests()[0].title, QStringLiteral("Save Calls as PDF"));
    EXPECT_EQ(m_ui.saveRequests()[0].message, QStringLiteral("Save visible calls to a PDF file."));
    // The suggested name is the selected recording's file name with a .pdf extension.
    EXPECT_EQ(m_ui.saveRequests()[0].fileName, QStringLiteral("BRW_fm.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess info;
    // pdfinfo is an external tool; the PDF's metadata has to contain the window title.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString pdfInfo = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(pdfInfo.contains(m_browser->windowTitle()));
    const QString folder = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
    // A page image is rendered only when a screenshot folder is given, and its result only adds an
    // expectation.
    if (!folder.isEmpty()) {
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                      QStringLiteral("-singlefile"), pdf,
                      QDir(folder).filePath(QStringLiteral("call-browser-pdf-page"))});
        EXPECT_TRUE(render.waitForFinished(20000));
    }

    // The image: exactly the whole display's pixels without a user size.
    const QString png = m_home.file(QStringLiteral("calls.png"));
    m_ui.queueSavePath(png);
    m_browser->saveImage();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Without a user-given size, the image is as large as the whole call display, not just its
    // visible part.
    EXPECT_EQ(image.size(), m_browser->callView()->displaySize().toSize());

    // A folder that cannot exist: an alert naming the file, nothing written.
    const QString blocker = m_home.file(QStringLiteral("blocker"));
    {
        // A plain file named blocker makes a path below it impossible as a folder, so the image
        // cannot be written there.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    m_ui.queueSavePath(blocker + QStringLiteral("/calls.png"));
    m_browser->saveImage();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    // The alert has to name the full path that failed.
    EXPECT_TRUE(m_ui.alerts()[0].text.contains(blocker + QStringLiteral("/calls.png")))
        << qPrintable(m_ui.alerts()[0].text);
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/calls.png")));
}

} // namespace
} // namespace tessivar::test
