#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// A 1600 × 1000 screen with a 30-point panel at the top.
const QRect kAvailable(0, 30, 1600, 970);

struct PlacementCase {
    const char *name;
    QRect geometry;
    QMargins frame;
    QSize minimum;
    QRect expected;
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class FittedGeometryTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FittedGeometryTest, FrameEndsUpInTheAvailableArea)
{
    const PlacementCase &c = GetParam();
    const QRect fitted = WindowPlacement::fittedGeometry(c.geometry, c.frame, c.minimum,
                                                         kAvailable);
    EXPECT_EQ(fitted, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittedGeometryTest,
    ::testing::Values(
        PlacementCase{"FitsAndStays", QRect(100, 100, 800, 600), {}, {},
                      QRect(100, 100, 800, 600)},
        // The second document window, cascaded down and right from the first.
        PlacementCase{"CascadedPastTheCornerMovesBack", QRect(160, 190, 1500, 860),
                      QMargins(0, 28, 0, 0), {}, QRect(100, 140, 1500, 860)},
        PlacementCase{"TallerThanTheScreenShrinks", QRect(200, 0, 900, 1400),
                      QMargins(1, 28, 1, 1), {}, QRect(200, 58, 900, 941)},
        PlacementCase{"OffTheLeftAndTopMovesIn", QRect(-300, -50, 700, 500), {}, {},
                      QRect(0, 30, 700, 500)},
        // Its minimum cannot shrink: the title bar's corner stays on the screen.
        PlacementCase{"MinimumLargerThanTheScreenKeepsTheCorner", QRect(400, 300, 1800, 1200),
                      QMargins(0, 20, 0, 0), QSize(1700, 1100), QRect(0, 50, 1700, 1100)}),
    [](const auto &info) { return std::string(info.param.name); });

// Shown on the (offscreen) screen, windows larger than it or placed beyond it open inside
// it; popups are left as they are.
TEST(WindowPlacementTest, ShownWindowsOpenWithinTheScreen)
{
    WindowPlacement placement;
    placement.install();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget large;
    large.resize(available.width() + 900, available.height() + 700);
    QWidget beyond;
    beyond.setGeometry(available.right() - 100, available.bottom() - 80, 300, 200);
    for (QWidget *window : {&large, &beyond}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    }
    EXPECT_EQ(beyond.size(), QSize(300, 200));

    // A window manager that puts a window partly beyond the screen right after it showed
    // sees it moved in again; once the window settled, where it is moved is its own affair.
    QWidget placedByManager;
    placedByManager.resize(300, 200);
    placedByManager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placedByManager));
    placedByManager.move(available.right() - 50, available.top() + 10);
    EXPECT_TRUE(available.contains(placedByManager.frameGeometry()));
    QTest::qWait(WindowPlacement::SettleMs + 100);
    placedByManager.move(available.right() - 50, available.top() + 10);
    EXPECT_EQ(placedByManager.pos(), QPoint(available.right() - 50, available.top() + 10));

    QWidget popup(nullptr, Qt::Popup);
    popup.resize(available.width() + 50, 40);
    popup.show();
    EXPECT_EQ(popup.width(), available.width() + 50);
    popup.hide();
}

} // namespace
