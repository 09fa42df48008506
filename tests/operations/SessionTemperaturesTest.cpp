/*
 * Tests a session's temperature readings: interpolation onto recordings by time, copy of the
 * readings to a pasteboard, and paste into selected sessions that have none. The fixture's two
 * documents, a and b, show that a copy only pastes within the document that made it. A fake UI
 * records alerts and a counter records beeps. Copy checks the selection for sessions without
 * readings, undated sessions and overlaps. Paste reports how many sessions took the readings and
 * skips those that already have their own.
 */
#include "PasteboardFixture.h"

#include "operations/SessionTemperatures.h"

#include <cmath>

namespace tessivar::test {
namespace {

// One reading at the given hour on June 1, in the default local time, as a map of date and Celsius
// value.
QVariantMap reading(int hour, float celsius)
{
    return {{QStringLiteral("date"), QDateTime(QDate(2026, 6, 1), QTime(hour, 0))},
            {QStringLiteral("tempCelsius"), celsius}};
}

class SessionTemperaturesTest : public PasteboardFixture {
protected:
    // Wires the fixture's pasteboards, the alert UI and the document's board as owner. The beep
    // hook bumps the fixture's counter so tests can count beeps.
    SessionTemperatures::Services services(OpenDocument &doc)
    {
        SessionTemperatures::Services s;
        s.pasteboards = &pasteboards;
        s.owner = doc.board;
        s.ui = &ui;
        s.beep = [this] { ++beeps; };
        return s;
    }

    // Adds a recording at the hour on June 1 to the session. It uses the session's context, or
    // document a's when the session has none. hour % 24 keeps the time valid.
    Recording *at(Session *session, int hour)
    {
        Recording *r = Recording::insert(session->context() ? *session->context() : a.context());
        r->setFilename(QStringLiteral("r%1.raw").arg(hour));
        r->setRecordingTime(QDateTime(QDate(2026, 6, 1), QTime(hour % 24, 0)));
        r->setMySession(session);
        return r;
    }
};

TEST_F(SessionTemperaturesTest, InterpolationAlongTheReadings)
{
    Session *session = addSession(a, QStringLiteral("S"), QString(), QString(), {});
    struct Case {
        int hour;
        float expected;
    };
    // The readings are 10 at 20:00 and 8 at 22:00, a slope of -1 per hour. 21:00 gives 9, and
    // 19:00 is extrapolated along the first segment: 10 + (19 - 20) * -1 = 11. 22:00 and 23:00
    // give the last reading, 8.
    const QList<Case> cases{{21, 9.0f}, {19, 11.0f}, {22, 8.0f}, {23, 8.0f}};
    for (const Case &c : cases) {
        Recording *r = at(session, c.hour);
        SessionTemperatures::interpolateTemperatures({reading(20, 10.0f), reading(22, 8.0f)},
                                                     {r});
        ASSERT_TRUE(r->temperature().has_value()) << c.hour;
        EXPECT_FLOAT_EQ(*r->temperature(), c.expected) << c.hour;
    }
    // In one walk: once past the end, every later recording keeps the last reading.
    QList<Recording *> walk{at(session, 21), at(session, 23), at(session, 21)};
    SessionTemperatures::interpolateTemperatures({reading(20, 10.0f), reading(22, 8.0f)}, walk);
    EXPECT_FLOAT_EQ(*walk[0]->temperature(), 9.0f);
    EXPECT_FLOAT_EQ(*walk[1]->temperature(), 8.0f);
    EXPECT_FLOAT_EQ(*walk[2]->temperature(), 8.0f);

    // One reading: everyone gets it. Two at one time: the later, no division by zero.
    Recording *single = at(session, 3);
    SessionTemperatures::interpolateTemperatures({reading(20, 7.5f)}, {single});
    EXPECT_FLOAT_EQ(*single->temperature(), 7.5f);
    Recording *twin = at(session, 21);
    // Two readings share 22:00. The 21:00 recording still gets a finite 9, with no divide by a
    // zero interval.
    SessionTemperatures::interpolateTemperatures(
        {reading(20, 10.0f), reading(22, 8.0f), reading(22, 6.0f)}, {twin, at(session, 22)});
    EXPECT_TRUE(std::isfinite(*twin->temperature()));
    EXPECT_FLOAT_EQ(*twin->temperature(), 9.0f);
    // A recording without a time gets nothing.
    Recording *timeless = at(session, 21);
    timeless->setRecordingTime({});
    SessionTemperatures::interpolateTemperatures({reading(20, 10.0f), reading(22, 8.0f)},
                                                 {timeless});
    EXPECT_FALSE(timeless->temperature().has_value());
}

TEST_F(SessionTemperaturesTest, CopyAndPasteIntoSessionsWithoutReadings)
{
    Session *source = addSession(a, QStringLiteral("S"), QString(), QString(), {});
    ASSERT_TRUE(source->myDetails()
                    ->setTemperatureReadings({reading(20, 10.0f), reading(22, 8.0f)})
                    .ok());
    Session *target = addSession(a, QStringLiteral("T"), QString(), QString(), {});
    Recording *late = at(target, 23);
    Recording *mid = at(target, 21);
    Session *full = addSession(a, QStringLiteral("F"), QString(), QString(), {});
    ASSERT_TRUE(full->myDetails()->setTemperatureReadings({reading(20, 1.0f)}).ok());
    Recording *kept = at(full, 21);
    kept->setTemperature(1.0f);
    settle();

    a.selectSessions({source});
    // Copying one dated session with readings fills a's pasteboard and raises no alert.
    SessionTemperatures::copySessionTemperatures(*a.document, services(a));
    EXPECT_TRUE(a.document->myPasteboard());
    EXPECT_TRUE(ui.alerts().isEmpty());

    // Another document does nothing with it.
    Session *foreign = addSession(b, QStringLiteral("B"), QString(), QString(), {});
    b.selectSessions({foreign});
    // Document b is not the pasteboard's owner, so pasting there changes nothing and returns 0.
    EXPECT_EQ(SessionTemperatures::pasteSessionTemperatures(*b.document, services(b)), 0);
    EXPECT_TRUE(foreign->myDetails()->temperatureReadings().isEmpty());

    const int undoSteps = a.document->undoManager()->count();
    a.selectSessions({target, full});
    // Only target lacked readings, so the count is 1. full keeps its single reading and kept keeps
    // 1.0. target's recordings are interpolated: 21:00 gives 9 and 23:00 gives 8. Its min and max
    // come from the pasted readings.
    EXPECT_EQ(SessionTemperatures::pasteSessionTemperatures(*a.document, services(a)), 1);
    EXPECT_EQ(target->myDetails()->temperatureReadings().size(), 2);
    EXPECT_FLOAT_EQ(*mid->temperature(), 9.0f);
    EXPECT_FLOAT_EQ(*late->temperature(), 8.0f);
    EXPECT_FLOAT_EQ(*target->myDetails()->tempMin(), 8.0f);
    EXPECT_FLOAT_EQ(*target->myDetails()->tempMax(), 10.0f);
    EXPECT_EQ(full->myDetails()->temperatureReadings().size(), 1);
    EXPECT_FLOAT_EQ(*kept->temperature(), 1.0f);
    settle();
    // After the paste settles, the undo stack has the same count as before it.
    EXPECT_EQ(a.document->undoManager()->count(), undoSteps);

    a.selectSessions({});
    // With nothing selected, paste returns 0 and beeps once, the only beep in this test.
    EXPECT_EQ(SessionTemperatures::pasteSessionTemperatures(*a.document, services(a)), 0);
    EXPECT_EQ(beeps, 1);
}

TEST_F(SessionTemperaturesTest, CopyAlerts)
{
    Session *one = addSession(a, QStringLiteral("S1"), QString(), QString(), {});
    Session *two = addSession(a, QStringLiteral("S2"), QString(), QString(), {});
    Session *none = addSession(a, QStringLiteral("S3"), QString(), QString(), {});
    Session *undated = addSession(a, QStringLiteral("S4"), QString(), QString(), {});
    undated->setSampledate({});
    for (Session *s : {one, two, undated})
        ASSERT_TRUE(s->myDetails()->setTemperatureReadings({reading(20, 5.0f)}).ok());

    // A session without readings gives the alert and writes nothing, so the pasteboard stays
    // empty.
    a.selectSessions({none});
    SessionTemperatures::copySessionTemperatures(*a.document, services(a));
    EXPECT_EQ(ui.alertTexts().constLast(),
              QStringLiteral("None of the selected sessions had temepratures stored."));
    EXPECT_TRUE(pasteboards.data(Pasteboards::TemperaturesPasteboard,
                                 SessionTemperatures::DataType).isEmpty());

    // A session without a date has no key: it counts as one without readings.
    a.selectSessions({one, none, undated});
    // One usable session is enough to copy, but the undated and empty sessions still trigger the
    // warning.
    SessionTemperatures::copySessionTemperatures(*a.document, services(a));
    EXPECT_EQ(ui.alertTexts().constLast(),
              QStringLiteral("At least one session had no temperatures stored."));
    EXPECT_FALSE(pasteboards.data(Pasteboards::TemperaturesPasteboard,
                                  SessionTemperatures::DataType).isEmpty());

    const QByteArray before =
        pasteboards.data(Pasteboards::TemperaturesPasteboard, SessionTemperatures::DataType);
    // one and two hold the same 20:00 reading on the same day. Copying both raises the overlap
    // alert, and the pasteboard keeps the bytes from the previous copy.
    a.selectSessions({two, one});
    SessionTemperatures::copySessionTemperatures(*a.document, services(a));
    EXPECT_EQ(ui.alertTitles().constLast(), QStringLiteral("Overlapping sessions"));
    EXPECT_EQ(pasteboards.data(Pasteboards::TemperaturesPasteboard,
                               SessionTemperatures::DataType),
              before);
}

} // namespace
} // namespace tessivar::test
