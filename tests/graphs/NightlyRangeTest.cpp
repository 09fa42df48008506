/*
 * Checks NightlyRange: rangeOf derives whole hours from session start and stop times, and setRange
 * stores them. The sunset and percentage bases show their own ranges but keep the clock range to
 * restore. takeSessionRange decides, through a callback and an Answers record, whether a new
 * session range replaces the current one.
 */
#include "graphs/NightlyRange.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

const QTimeZone Berlin("Europe/Berlin");

// Both times fall on 1 July 2023; a stop earlier than the start is moved to the next day.
NightlyRange::SessionTimes night(QTime start, QTime stop)
{
    const QDate day(2023, 7, 1);
    return {QDateTime(day, start, Berlin),
            QDateTime(stop < start ? day.addDays(1) : day, stop, Berlin)};
}

TEST(NightlyRange, RangesOfOneOrSeveralSessions)
{
    struct Case {
        const char *name;
        QList<NightlyRange::SessionTimes> sessions;
        qint64 start, end, hours;
    };
    // Hours span start to end across midnight, e.g. 17 to 8 gives 15; the 12:30–11:30 session and
    // the sets with starts at 19:00 or 02:00 all yield 18 to 6.
    const std::vector<Case> cases = {
        {"20:15-05:40", {night({20, 15}, {5, 40})}, 20, 6, 10},
        {"12:30-11:30", {night({12, 30}, {11, 30})}, 18, 6, 12},
        {"17:30-07:20 and 19:00-23:00",
         {night({17, 30}, {7, 20}), night({19, 0}, {23, 0})}, 17, 8, 15},
        {"19:00-04:10 and 21:30-05:00",
         {night({19, 0}, {4, 10}), night({21, 30}, {5, 0})}, 18, 6, 12},
        {"a start at 02:00 among several", {night({2, 0}, {5, 0}), night({20, 0}, {4, 0})},
         18, 6, 12},
    };
    for (const Case &c : cases) {
        const NightlyRange::Range r = NightlyRange::rangeOf(c.sessions, Berlin);
        NightlyRange range;
        range.setRange(r.start, r.end);
        EXPECT_EQ(range.startHour(), c.start) << c.name;
        EXPECT_EQ(range.endHour(), c.end) << c.name;
        EXPECT_EQ(range.numberOfHours(), c.hours) << c.name;
    }
}

TEST(NightlyRange, TimeBasesSaveAndRestoreTheClockRange)
{
    NightlyRange range;
    range.setRange(20, 7);
    // From sunset, the clock range 20–7 is shown as 14–3, 13 hours long.
    range.setSunsetBased(true);
    EXPECT_EQ(range.startHour(), 14);
    EXPECT_EQ(range.endHour(), 3);
    EXPECT_EQ(range.numberOfHours(), 13);
    // The test expects a start of -3 to come out as 12, with 15 hours.
    range.setStartHour(-3);
    EXPECT_EQ(range.startHour(), 12);
    EXPECT_EQ(range.numberOfHours(), 15);
    // Leaving the sunset base restores the clock range, untouched by the changes made from sunset.
    range.setSunsetBased(false);
    EXPECT_EQ(range.startHour(), 20);
    EXPECT_EQ(range.endHour(), 7);
    EXPECT_EQ(range.numberOfHours(), 11);

    // The share base shows 12 hours from -1 here.
    range.setPercentageBased(true);
    EXPECT_EQ(range.base(), NightlyRange::Base::Percentage);
    EXPECT_EQ(range.numberOfHours(), 12);
    EXPECT_EQ(range.startHour(), -1);
    range.setPercentageBased(false);
    EXPECT_EQ(range.startHour(), 20);
    EXPECT_EQ(range.numberOfHours(), 11);
}

TEST(NightlyRange, TheQuestionAndItsRememberedAnswers)
{
    NightlyRange range;
    range.setRange(20, 6);
    NightlyRange::Answers answers;
    int asked = 0;
    // "No": the range stays and the refusal is remembered.
    EXPECT_FALSE(range.takeSessionRange({18, 7}, answers, [&](bool &) {
        ++asked;
        return false;
    }));
    EXPECT_EQ(range.startHour(), 20);
    EXPECT_EQ(answers.fixTimeRange, false);
    // "Fix it" with the box ticked: the new range stays, and so does every later one.
    EXPECT_TRUE(range.takeSessionRange({18, 7}, answers, [&](bool &suppress) {
        ++asked;
        suppress = true;
        return true;
    }));
    EXPECT_EQ(range.startHour(), 18);
    EXPECT_TRUE(answers.suppressFix);
    EXPECT_EQ(answers.fixTimeRange, true);
    // With the fix remembered and questions suppressed, 17–8 is taken without calling the
    // callback.
    EXPECT_TRUE(range.takeSessionRange({17, 8}, answers, [&](bool &) {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 2) << "suppressed: not asked again";
    EXPECT_EQ(range.numberOfHours(), 15);
    // Suppressed after a refusal: the range is put back every time.
    NightlyRange::Answers refused{true, false};
    // An empty callback is passed, since with a suppressed refusal no question is asked.
    EXPECT_FALSE(range.takeSessionRange({20, 6}, refused, {}));
    EXPECT_EQ(range.startHour(), 17);
    // The same range: nothing to ask.
    EXPECT_FALSE(range.takeSessionRange({17, 8}, answers, [&](bool &) {
        ++asked;
        return true;
    }));
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace tessivar::test
