// The species tree window on the fixture survey, offscreen: opened through its window
// factory, it follows the session selection (caption, tree and counts), keeps its measure
// on the menu's heading, lays out again without rebuilding for options, reuses one pie
// view, prints nothing without a size, and saves PDF (vector or bitmap, user size) and PNG
// files. With TESSIVAR_SCREENSHOT_DIR set it saves pictures of the hatched tree, the tree
// with pies and the tree with probability wedges.
#include "taxa/ui/EVSpeciesTree.h"

#include "export/ui/EVImageSaveOptionsView.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/NeighbourServices.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "taxa/ui/IDTreeView.h"
#include "taxa/ui/TaxaHooks.h"

#include "TaxaWindowFixture.h"

#include "support/FixtureDocument.h"
#include "support/Screenshot.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Answers save panels like the scripted one, after choosing the image options' format and
// the user's size.
class ImageSavingUserInterface : public ScriptedUserInterface {
public:
    // Defaults give a PNG at the view's own size. The tests change these fields before each save.
    int format = EVImageSaveOptions::Png;
    bool userSize = false;
    QSize size;
    // Records the panel title, then sets the format and size on the image options accessory when
    // there is one. The base class still supplies the queued path.
    QString savePanel(const PanelRequest &request) override
    {
        titles << request.title;
        if (auto *options = qobject_cast<EVImageSaveOptionsView *>(request.accessory)) {
            options->imageFileType()->setCurrentIndex(format);
            options->useUserSize()->setChecked(userSize);
            options->userWidth()->setValue(size.width());
            options->userHeight()->setValue(size.height());
        }
        return ScriptedUserInterface::savePanel(request);
    }
    QStringList titles;
};

// Runs an external tool with a 30 second limit and expects exit code 0, attaching its stderr on
// failure. It returns stdout, and the tool must be on PATH.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

class SpeciesTreeTest : public TaxaWindowFixture {
protected:
    void SetUp() override
    {
        openSurvey(m_ui);
        select({"KOT-01", "KOT-02", "AUE-01", "AUE-02", "GRD-02"});
        // The NeighbourServices here is local, because no later step uses it once the window is
        // made.
        NeighbourServices neighbours;
        TaxaHooks::install(neighbours, m_services);
        m_window.reset(qobject_cast<EVSpeciesTree *>(
            neighbours.makeWindow(NeighbourServices::SpeciesTree, *m_document)));
        ASSERT_TRUE(m_window);
        // The window is sized before showing, so the first layout and tree build use 1000 by 700.
        m_window->resize(1000, 700);
        m_window->show();
        waitForTree();
    }
    void TearDown() override
    {
        m_window.reset();
        m_document.reset();
    }

    void waitForTree()
    {
        ASSERT_TRUE(waitUntil([this] {
            return m_window->tree() && !m_window->computation()->isRunning();
        }));
        QCoreApplication::processEvents();
    }
    // The recordings counted at the top level.
    float topCount() const
    {
        float sum = 0;
        for (const IDTreeElement *node : m_window->tree()->sorted(0))
            sum += node->eventCount;
        return sum;
    }

    ImageSavingUserInterface m_ui;
    std::unique_ptr<EVSpeciesTree> m_window;
};

TEST_F(SpeciesTreeTest, FollowsTheSessionSelection)
{
    EXPECT_TRUE(m_window->windowTitle().endsWith(" - Species Tree"));
    // The label is padded with trailing spaces, and the exact string is compared.
    EXPECT_EQ(m_window->labelString(), QStringLiteral("5 sessions displayed               "));
    EXPECT_EQ(m_window->displayedParameter(), 1);
    ASSERT_FALSE(m_window->tree()->isEmpty());
    EXPECT_FALSE(m_window->treeView()->scene().boxes.empty());
    const float all = topCount();
    EXPECT_GT(all, 0);

    // Changes close together make one rebuild.
    const int rebuilds = m_window->rebuildCount();
    select({"KOT-01", "KOT-02"});
    select({"KOT-01"});
    waitUntil([&] { return m_window->rebuildCount() > rebuilds; });
    waitForTree();
    EXPECT_EQ(m_window->rebuildCount(), rebuilds + 1);
    // With a single session, the label begins with that session's name, and the scene caption must
    // match it.
    EXPECT_TRUE(m_window->labelString().startsWith("KOT-01, ")) << m_window->labelString().toStdString();
    EXPECT_LT(topCount(), all);
    EXPECT_GT(topCount(), 0);
    EXPECT_EQ(m_window->treeView()->scene().caption, m_window->labelString());

    // An empty selection gives "No Selection", an empty tree and no boxes.
    select({});
    waitUntil([&] { return m_window->rebuildCount() > rebuilds + 1; });
    waitForTree();
    EXPECT_EQ(m_window->labelString(), QStringLiteral("No Selection"));
    EXPECT_TRUE(m_window->tree()->isEmpty());
    EXPECT_TRUE(m_window->treeView()->scene().boxes.empty());
}

TEST_F(SpeciesTreeTest, MeasureMenuAndBroughtToFront)
{
    const int rebuilds = m_window->rebuildCount();
    // Choosing index 0 must leave the measure at 1, the selector on 1, and the rebuild count
    // unchanged.
    m_window->changeDisplayedParameter(0);
    EXPECT_EQ(m_window->displayedParameter(), 1);
    EXPECT_EQ(m_window->parameterSelector()->currentIndex(), 1);
    EXPECT_EQ(m_window->rebuildCount(), rebuilds);

    // Measure 2 rebuilds once. The scale reads in "secs", and the counts show decimals.
    m_window->changeDisplayedParameter(2);
    waitForTree();
    EXPECT_EQ(m_window->displayedParameter(), 2);
    EXPECT_EQ(m_window->rebuildCount(), rebuilds + 1);
    EXPECT_TRUE(m_window->treeView()->scene().scaleText.endsWith("secs"));
    EXPECT_TRUE(m_window->treeView()->scene().counts.front().text.contains('.'));

    // Bringing the window to front is expected to return the measure to 1, in recordings.
    m_window->broughtToFront();
    waitForTree();
    EXPECT_EQ(m_window->displayedParameter(), 1);
    EXPECT_EQ(m_window->parameterSelector()->currentIndex(), 1);
    EXPECT_TRUE(m_window->treeView()->scene().scaleText.endsWith("recs"));
}

TEST_F(SpeciesTreeTest, OptionsRedrawWithoutRebuilding)
{
    const int rebuilds = m_window->rebuildCount();
    // The pie view pointer is kept, to show later that the same widget is shown again rather than
    // a new one.
    QWidget *pies = m_window->pieView();
    m_window->setPixelPerSpecies(3.0);
    saveScreenshot(m_window.get(), "species-tree-hatched.png");

    m_window->probabilitiesBox()->setChecked(true);
    EXPECT_TRUE(m_window->showProbabilities());
    EXPECT_FALSE(m_window->treeView()->scene().wedges.empty());
    saveScreenshot(m_window.get(), "species-tree-probability-wedges.png");
    m_window->probabilitiesBox()->setChecked(false);

    m_window->pieChartsBox()->setChecked(true);
    EXPECT_TRUE(pies->isVisible());
    // The pie view must cover exactly the tree view's rectangle, and still do so after the window
    // is resized and the pies are turned back on.
    EXPECT_EQ(pies->geometry(), m_window->treeView()->rect());
    EXPECT_FALSE(m_window->treeView()->scene().pies.empty());
    saveScreenshot(m_window.get(), "species-tree-pie-charts.png");
    m_window->pieChartsBox()->setChecked(false);
    EXPECT_FALSE(pies->isVisible());
    m_window->resize(1100, 760);
    m_window->pieChartsBox()->setChecked(true);
    EXPECT_EQ(m_window->pieView(), pies);
    EXPECT_EQ(pies->geometry(), m_window->treeView()->rect());

    const double before = m_window->treeView()->scene().boxes.front().rect.width();
    // Going from 3.0 to 1.5 pixels per species narrows the boxes. Asking for 0.5 is raised to
    // MinPixelPerSpecies, so boxes keep a positive width. None of these option changes rebuilds
    // the tree.
    m_window->setPixelPerSpecies(1.5);
    EXPECT_LT(m_window->treeView()->scene().boxes.front().rect.width(), before);
    m_window->setPixelPerSpecies(0.5);  // bounded: boxes keep a width
    EXPECT_FLOAT_EQ(m_window->pixelPerSpecies(), float(EVSpeciesTree::MinPixelPerSpecies));
    EXPECT_GT(m_window->treeView()->scene().boxes.front().rect.width(), 0);
    EXPECT_EQ(m_window->rebuildCount(), rebuilds);
}

TEST_F(SpeciesTreeTest, PrintsTheViewOrNothing)
{
    bool shown = false;
    // When printReady arrives, a zero-delay timer is queued that rejects any open print preview.
    // That way the preview never holds the test waiting.
    QObject::connect(m_window.get(), &EVSpeciesTree::printReady, m_window.get(), [&] {
        shown = true;
        QTimer::singleShot(0, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w))
                    preview->reject();
        });
    });
    EXPECT_TRUE(m_window->printDocument());
    EXPECT_TRUE(shown);

    shown = false;
    // The minimum size is cleared first so a fixed size of 0 by 0 can apply. With no size,
    // printDocument returns false and printReady is never sent.
    m_window->treeView()->setMinimumSize(0, 0);
    m_window->treeView()->setFixedSize(0, 0);
    EXPECT_FALSE(m_window->printDocument());
    EXPECT_FALSE(shown);
}

TEST_F(SpeciesTreeTest, SavesVectorAndBitmapPdfAndPng)
{
    const QSize view = m_window->treeView()->size();
    m_ui.format = EVImageSaveOptions::Pdf;
    m_ui.userSize = true;
    // With a user size of twice the view, the PDF page is expected to measure twice the view's
    // width and height in points, on a single page.
    m_ui.size = view * 2;
    const QString vector = m_temp.filePath("tree.pdf");
    m_ui.queueSavePath(vector);
    m_window->saveImage();
    EXPECT_EQ(m_ui.titles.value(0), QStringLiteral("Save Graph to image file"));
    const QString info = QString::fromUtf8(run("pdfinfo", {vector}));
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+%1 x %2 pts")
                                                     .arg(view.width() * 2)
                                                     .arg(view.height() * 2))))
        << info.toStdString();
    // No image in a vector PDF: only the two heading lines of the list.
    EXPECT_EQ(run("pdfimages", {"-list", vector}).trimmed().split('\n').size(), 2);

    // Turning this preference off makes the next PDF a bitmap.
    m_preferences->setValue(QStringLiteral("ExportGraphsAsVector"), false);
    const QString bitmap = m_temp.filePath("bitmap.pdf");
    m_ui.queueSavePath(bitmap);
    m_window->saveImage();
    EXPECT_EQ(run("pdfimages", {"-list", bitmap}).trimmed().split('\n').size(), 3);

    // A PNG at the view's size with the pies on: a box's centre shows its colour, washed.
    m_window->setPixelPerSpecies(3.0);
    m_window->pieChartsBox()->setChecked(true);
    m_ui.format = EVImageSaveOptions::Png;
    m_ui.userSize = false;
    const QString png = m_temp.filePath("tree.png");
    m_ui.queueSavePath(png);
    m_window->saveImage();
    const QImage image(png);
    ASSERT_EQ(image.size(), view);
    const IDTreeScene &scene = m_window->treeView()->scene();
    int probed = 0;
    for (const IDTreeScene::Box &box : scene.boxes) {
        // Boxes narrower than 4 pixels or without a valid fill are skipped, because their centre
        // pixel might show a neighbour or nothing.
        if (box.rect.width() < 4 || !box.fill.isValid())
            continue;
        // The scene's y runs upward from the bottom, so the image row is the view height minus y.
        // For example, a centre at y 100 in a 600-high view is row 500.
        const QPointF centre(box.rect.center().x(), view.height() - box.rect.center().y());
        const QColor seen = image.pixelColor(centre.toPoint());
        // Washing mixes 67% of the fill with 33% white. Pure red 255,0,0 becomes 255,84,84, and
        // each channel may differ by up to 12.
        const auto washed = [](int c) { return int(c * 0.67 + 255 * 0.33); };
        EXPECT_NEAR(seen.red(), washed(box.fill.red()), 12) << box.node->label.toStdString();
        EXPECT_NEAR(seen.green(), washed(box.fill.green()), 12);
        EXPECT_NEAR(seen.blue(), washed(box.fill.blue()), 12);
        ++probed;
    }
    // More than two probed boxes keeps the colour check from passing on an almost empty picture.
    EXPECT_GT(probed, 2);

    // A file that cannot be written is told with its path; nothing is left.
    const QString missing = m_temp.filePath("gone/tree.png");
    m_ui.queueSavePath(missing);
    m_window->saveImage();
    ASSERT_FALSE(m_ui.alerts().isEmpty());
    EXPECT_TRUE(m_ui.alerts().last().text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
} // namespace tessivar::test
