// The session comparison window over two sessions with known recording times: rows, tints
// and markers, the tolerance, a selection of other than two sessions, and the tables
// scrolling together.
#include "ReportWindowFixture.h"

#include "mainwindow/document/NeighbourServices.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "reports/ui/EVActivityReporter.h"
#include "reports/ui/EVCompareSessionsScroller.h"
#include "reports/ui/EVSessionCompare.h"
#include "reports/ui/ReportHooks.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>
#include <QTimeZone>

namespace tessivar::test {
namespace {

// Each test starts with a window that compares CMP-A with CMP-B. Of B's 51 recordings, 41 sit 1 s
// after an A recording, and 10 sit 30 s after one. The 10 late ones are k = 4, 9, …, 59 without 24
// and 59, which are among the 9 skipped values of k.
class SessionCompareTest : public ReportWindowFixture {
protected:
    void SetUp() override
    {
        // The base SetUp opens the fixture survey and wires the report services, so the document
        // exists before sessions are added to it.
        ReportWindowFixture::SetUp();
        // Left: every 60 s from 21:00; right: the same times 1 s later, except that every
        // seventh is missing and every fifth comes 30 s late.
        m_a = addSession(QStringLiteral("CMP-A"));
        m_b = addSession(QStringLiteral("CMP-B"));
        for (int k = 0; k < 60; ++k) {
            addRecording(m_a, k * 60.0, k);
            // k % 7 == 3 skips B's recording at k = 3, 10, 17, 24, 31, 38, 45, 52, 59, which is 9
            // of the 60.
            if (k % 7 == 3)
                continue;
            // For example, k = 4 gives 270 s, 30 s after A's 240 s, and k = 5 gives 301 s, 1 s
            // after A's 300 s.
            addRecording(m_b, k * 60.0 + (k % 5 == 4 ? 30.0 : 1.0), k);
        }
        // Asserted here so that a failed save ends SetUp before the selection is set or the window
        // is built.
        ASSERT_TRUE(m_document->save().ok());
        // The order is A then B. The window takes the first selected session for the left table,
        // as the header checks in the first test show.
        m_document->selection()->setSelectedSessions({m_a->objectId(), m_b->objectId()});
        // The window is built after the selection is set, so it starts out comparing A with B.
        m_window = std::make_unique<EVSessionCompare>(m_document.get());
    }
    void TearDown() override
    {
        // The window holds a raw pointer to the document. It is destroyed first because the base
        // TearDown resets that document.
        m_window.reset();
        ReportWindowFixture::TearDown();
    }

    Session *addSession(const QString &filecode)
    {
        Session *s = Session::insert(*m_document->managedObjectContext());
        s->setFilecode(filecode);
        s->setStarttime(m_start);
        // Eight hours covers every recording, since the latest is at 59 min 30 s.
        s->setStoptime(m_start.addSecs(8 * 3600));
        s->setSampledate(m_start);
        return s;
    }
    void addRecording(Session *session, double seconds, int k)
    {
        Recording *r = Recording::insert(*m_document->managedObjectContext());
        r->setFilename(QStringLiteral("%1_%2.raw").arg(session->filecode()).arg(k));
        // Seconds become milliseconds from the session start, so 270.0 s becomes 270000 ms.
        r->setRecordingTime(m_start.addMSecs(qint64(seconds * 1000)));
        r->setLength(1.5f);
        // The call counts cycle through 0 to 8.
        r->setCallCount(k % 9);
        r->setMySession(session);
    }

    // Rows are counted on the left model. The loops below read the right model with the same row
    // indices, so both tables are taken to have this many rows.
    int rows() const { return m_window->leftTableView()->model()->rowCount(); }

    const QDateTime m_start{QDate(2026, 6, 1), QTime(21, 0), QTimeZone("Europe/Berlin")};
    Session *m_a = nullptr;
    Session *m_b = nullptr;
    std::unique_ptr<EVSessionCompare> m_window;
};

TEST_F(SessionCompareTest, PairsWithinTheToleranceTintsAndMarksTheRest)
{
    // The default tolerance of 2 s pairs the 1 s offsets but not the 30 s ones.
    EXPECT_EQ(m_window->tolerance(), 2.0);
    EXPECT_EQ(m_window->headerTexts(true).value(0), QStringLiteral("CMP-A"));
    EXPECT_EQ(m_window->headerTexts(false).value(0), QStringLiteral("CMP-B"));
    // 60 left; 51 right (9 missing), of which 10 come 30 s late: 60 rows of left
    // recordings (41 of them paired) and 10 right-only rows.
    EXPECT_EQ(rows(), 70);
    const QAbstractItemModel *left = m_window->leftTableView()->model();
    const QAbstractItemModel *right = m_window->rightTableView()->model();
    int paired = 0;
    int leftOnly = 0;
    int rightOnly = 0;
    for (int row = 0; row < rows(); ++row) {
        // A side is present in a row when its first column shows text.
        const bool hasLeft = !left->index(row, 0).data().toString().isEmpty();
        const bool hasRight = !right->index(row, 0).data().toString().isEmpty();
        ASSERT_TRUE(hasLeft || hasRight) << row;
        // The tints are read from the second column's background role on both sides.
        const QVariant leftTint = left->index(row, 1).data(Qt::BackgroundRole);
        const QVariant rightTint = right->index(row, 1).data(Qt::BackgroundRole);
        if (hasLeft && hasRight) {
            ++paired;
            EXPECT_EQ(leftTint.value<QColor>(), SessionComparisonModel::pairedTint()) << row;
            EXPECT_EQ(rightTint.value<QColor>(), SessionComparisonModel::pairedTint()) << row;
        } else if (hasLeft) {
            ++leftOnly;
            // In a left-only row, the left cell has no background at all, while the empty right
            // cell gets the empty tint.
            EXPECT_FALSE(leftTint.isValid()) << row;
            EXPECT_EQ(rightTint.value<QColor>(), SessionComparisonModel::emptyTint()) << row;
        } else {
            ++rightOnly;
            // For right-only rows only the empty left side's tint is checked.
            EXPECT_EQ(leftTint.value<QColor>(), SessionComparisonModel::emptyTint()) << row;
        }
    }
    EXPECT_EQ(paired, 41);
    EXPECT_EQ(leftOnly, 19);
    EXPECT_EQ(rightOnly, 10);
    // The scroll bar's markers cover exactly the unpaired rows.
    const EVCompareSessionsScroller *scroller = m_window->scroller();
    EXPECT_EQ(scroller->elementCount(), 70);
    int marked = 0;
    // The marker ranges of both sides are summed by length, so 19 + 10 = 29 rows must be marked in
    // total.
    for (const RowRange &r : scroller->markersLeft() + scroller->markersRight())
        marked += r.length;
    EXPECT_EQ(marked, leftOnly + rightOnly);
    // The scroller must be the left table's own vertical scroll bar, not a separate widget.
    EXPECT_EQ(m_window->leftTableView()->verticalScrollBar(), scroller);
    // The window is resized before grabbing, so the screenshot has a fixed size and enough content
    // to pass the colour check.
    m_window->resize(1000, 680);
    screenshot(*m_window, QStringLiteral("session-compare.png"));
}

TEST_F(SessionCompareTest, ToleranceAndTheSameTimeOptionRebuild)
{
    // With a tolerance of 0 s the 1 s offsets no longer pair, giving 60 left rows plus 51 right
    // rows, or 111.
    m_window->timeDifferencePopup()->setCurrentIndex(0);  // 0 s: nothing pairs
    EXPECT_EQ(m_window->tolerance(), 0.0);
    EXPECT_EQ(rows(), 111);
    // At 10 s the 1 s offsets pair again but the 30 s ones do not, which restores the 70 rows.
    m_window->timeDifferencePopup()->setCurrentIndex(4);  // 10 s
    EXPECT_EQ(rows(), 70);
    m_window->sameTimeCheckbox()->setChecked(true);
    EXPECT_TRUE(m_window->ignoreIfSameTime());
    EXPECT_EQ(rows(), 70);  // no two recordings of a session share a time here
}

TEST_F(SessionCompareTest, ASelectionOfOtherThanTwoSessionsKeepsTheComparison)
{
    const QList<ObjectId> compared = m_window->comparedSessions();
    QList<ObjectId> three = compared;
    // Adding a fixture session makes three selected sessions. The window must ignore that
    // selection and keep comparing A with B.
    three.append(sessions({QStringLiteral("KOT-01")}));
    m_document->selection()->setSelectedSessions(three);
    EXPECT_EQ(m_window->comparedSessions(), compared);
    EXPECT_EQ(rows(), 70);
    // An empty selection is ignored in the same way.
    m_document->selection()->setSelectedSessions({});
    EXPECT_EQ(rows(), 70);
    // Two again: compared anew, in list order.
    m_document->selection()->setSelectedSessions(
        sessions({QStringLiteral("KOT-01"), QStringLiteral("KOT-02")}));
    EXPECT_EQ(m_window->headerTexts(true).value(0), QStringLiteral("KOT-01"));
    EXPECT_EQ(rows(), 10);
}

TEST_F(SessionCompareTest, ScrollingEitherTableScrollsTheOtherVerticallyOnly)
{
    // The window is shown and events are processed so that the layout gives the tables real
    // heights and the vertical bars a maximum above zero.
    m_window->show();
    QApplication::processEvents();
    QScrollBar *leftBar = m_window->leftTableView()->verticalScrollBar();
    QScrollBar *rightBar = m_window->rightTableView()->verticalScrollBar();
    ASSERT_GT(leftBar->maximum(), 0);
    // Moving the left bar halfway must move the right bar to the same value. The next step checks
    // the other direction.
    leftBar->setValue(leftBar->maximum() / 2);
    EXPECT_EQ(rightBar->value(), leftBar->value());
    rightBar->setValue(rightBar->maximum());
    EXPECT_EQ(leftBar->value(), rightBar->value());
    QScrollBar *leftAcross = m_window->leftTableView()->horizontalScrollBar();
    QScrollBar *rightAcross = m_window->rightTableView()->horizontalScrollBar();
    // The right horizontal position is recorded first, so the check can show that moving the left
    // one across leaves it where it was.
    const int before = rightAcross->value();
    leftAcross->setValue(leftAcross->maximum());
    EXPECT_EQ(rightAcross->value(), before);
}

TEST_F(SessionCompareTest, TheFactoriesMakeBothReportWindows)
{
    NeighbourServices neighbours;
    // Installing the hooks registers window factories on the neighbour services. The windows are
    // then made by name for the document.
    ReportHooks::install(neighbours, m_services);
    std::unique_ptr<QObject> compare(
        neighbours.makeWindow(QStringLiteral("EVSessionCompare"), *m_document));
    EXPECT_TRUE(qobject_cast<EVSessionCompare *>(compare.get()));
    std::unique_ptr<QObject> report(
        neighbours.makeWindow(QStringLiteral("ActivityReport"), *m_document));
    EXPECT_TRUE(qobject_cast<EVActivityReporter *>(report.get()));
}

} // namespace
} // namespace tessivar::test
