// The call browser window offscreen on generated recordings: calls and preview of the
// selected recording, only the latest of quick selection changes, "No calls found", zoom,
// the preview's controls and the help-line preference.
#include "BrowserWindowFixture.h"

#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/SonaPreviewView.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace tessivar::test {
namespace {

using Content = EVCustomCallView::Content;

class FileBrowserTest : public BrowserWindowFixture {};

TEST_F(FileBrowserTest, ShowsTheCallsAndSonagramOfTheSelectedRecording)
{
    select({m_fm});
    EVCustomCallView *view = m_browser->callView();
    EXPECT_EQ(view->content(), Content::Calls);
    EXPECT_GE(view->layout().count(), 12);
    EXPECT_EQ(m_browser->previewView()->resultText(), QStringLiteral("Ppip 87%"));
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    const QImage image = m_browser->previewView()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), 128);
    // The session's 500 kHz put the help lines 1 pixel per kHz over a 125-pixel pane.
    EXPECT_NEAR(m_browser->previewView()->pixelsPerKHz(),
                m_browser->previewView()->height() / 125.0, 1e-9);
    EXPECT_TRUE(m_browser->windowTitle().endsWith(QStringLiteral(" BRW-1 - File browser")))
        << qPrintable(m_browser->windowTitle());
    QTest::qWait(50);
    screenshot(QStringLiteral("call-browser-calls.png"));
}

TEST_F(FileBrowserTest, TwoQuickSelectionChangesShowOnlyTheLastPreview)
{
    select({m_fm});
    QCoreApplication::processEvents(); // the first preview is on its way
    m_previews = 0;
    select({m_cf});
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    settle();
    EXPECT_EQ(m_previews, 1);
    // The picture is the constant-frequency recording's: darkest near 40 kHz (bin 41).
    const QImage image = m_browser->previewView()->image();
    ASSERT_FALSE(image.isNull());
    int darkest = 0;
    int column = -1;
    for (int x = 0; x < image.width() && column < 0; ++x)
        if (image.constScanLine(127 - 41)[x] < 60)
            column = x;
    ASSERT_GE(column, 0);
    for (int r = 0; r < 127; ++r)
        if (image.constScanLine(r)[column] < image.constScanLine(darkest)[column])
            darkest = r;
    EXPECT_NEAR(127 - darkest, 41, 1);
    EXPECT_EQ(m_browser->previewView()->resultText(), QStringLiteral("Nnoc 64%"));
}

TEST_F(FileBrowserTest, NoCallsAndOtherThanOneRecording)
{
    select({m_fm});
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    select({m_silent});
    EXPECT_EQ(m_browser->callView()->content(), Content::NoCalls);
    EXPECT_EQ(m_browser->callView()->layout().count(), 0);
    settle();
    QTest::qWait(50);
    screenshot(QStringLiteral("call-browser-no-calls.png"));

    // Two recordings: no calls, no labels, no result text and no picture.
    select({m_fm, m_cf});
    EXPECT_EQ(m_browser->callView()->content(), Content::NotOneRecording);
    EXPECT_EQ(m_browser->callView()->layout().count(), 0);
    EXPECT_EQ(m_browser->previewView()->resultText(), QString());
    EXPECT_TRUE(m_browser->previewView()->image().isNull());

    // A recording whose sound file is gone clears the previous picture.
    select({m_fm});
    ASSERT_TRUE(waitUntil([this] { return !m_browser->previewView()->image().isNull(); }));
    select({m_gone});
    settle();
    EXPECT_TRUE(m_browser->previewView()->image().isNull());
    EXPECT_EQ(m_browser->callView()->content(), Content::NoCalls);
}

TEST_F(FileBrowserTest, ZoomAndSelectionScrollTheDisplay)
{
    select({m_fm});
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    EVCustomCallView *view = m_browser->callView();
    const int calls = view->layout().count();
    m_browser->zoomIn();
    m_browser->zoomIn();
    EXPECT_DOUBLE_EQ(view->layout().pixelPerMS(), 40.0);
    EXPECT_GT(view->layout().width(), view->viewport()->width());
    // Stepping back from the first call selects the last and scrolls it into view.
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->layout().selectedIndex(), calls - 1);
    const QRectF last = view->layout().selectionFrame();
    EXPECT_LE(last.right() + 20.0, view->scrollX() + view->viewport()->width() + 1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->layout().selectedIndex(), 0);
    EXPECT_LE(view->scrollX(), view->layout().items()[0].frame.x());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    view->viewport()->repaint();
    EXPECT_LT(view->lastPaintedCallCount(), calls); // only those in view
    EXPECT_GT(view->lastPaintedCallCount(), 0);
    screenshot(QStringLiteral("call-browser-zoomed.png"));

    // Zooming out as far as it goes beeps once the scale would degenerate.
    int refused = m_beeps;
    for (int i = 0; i < 14; ++i)
        m_browser->zoomOut();
    EXPECT_EQ(m_beeps, refused + 2);
    EXPECT_DOUBLE_EQ(view->layout().pixelPerMS(), 10.0 / 1024.0);
}

TEST_F(FileBrowserTest, PreviewControls)
{
    select({m_fm});
    ASSERT_TRUE(waitUntil([this] { return m_previews > 0; }));
    SonaPreviewView *preview = m_browser->previewView();
    const auto lines = preview->helpLineYs();
    const auto labels = preview->labelRects();
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_DOUBLE_EQ(labels[0].x(), preview->width() - 38.0);

    auto *zoom = m_browser->findChild<QCheckBox *>(QStringLiteral("sonaZoom"));
    ASSERT_TRUE(zoom);
    zoom->setChecked(true);
    EXPECT_TRUE(m_browser->sonaZoom());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_DOUBLE_EQ(preview->height() - preview->helpLineYs()[i],
                         2.0 * (preview->height() - lines[i]));
    zoom->setChecked(false);
    EXPECT_EQ(preview->helpLineYs(), lines);
    EXPECT_EQ(preview->labelRects(), labels);

    auto *labelsBox = m_browser->findChild<QCheckBox *>(QStringLiteral("showFrequency"));
    labelsBox->setChecked(false);
    EXPECT_TRUE(preview->labelRects().empty());
    EXPECT_EQ(preview->helpLineYs().size(), 4u); // the lines stay
    labelsBox->setChecked(true);

    // The pane off: divider at 0, no picture computed for the next recording.
    auto *toggle = m_browser->findChild<QToolButton *>(QStringLiteral("togglePreviewBtn"));
    toggle->click();
    EXPECT_FALSE(m_browser->previewShown());
    EXPECT_EQ(m_browser->detailSplit()->sizes().value(0), 0);
    select({m_cf});
    settle();
    EXPECT_TRUE(preview->image().isNull());
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_browser->detailSplit()->sizes().value(0), EVFileBrowser::PreviewHeight);
    ASSERT_TRUE(waitUntil([preview] { return !preview->image().isNull(); }));

    // The help-line preference redraws the call view at once.
    m_preferences->setValue(QStringLiteral("CallBrowserHelpLines"), false);
    EXPECT_FALSE(m_browser->callView()->helpLines());
    m_preferences->setValue(QStringLiteral("CallBrowserHelpLines"), true);
    EXPECT_TRUE(m_browser->callView()->helpLines());
}

} // namespace
} // namespace tessivar::test
