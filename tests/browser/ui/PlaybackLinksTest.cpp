/*
 * Drives the call browser window from BrowserWindowFixture with key presses and button clicks, and
 * checks that the play button, the delay player, the audio outputs and the heterodyne pop-over
 * stay in step. Each window test picks recordings with select() and lets the window settle(). It
 * then presses 'n' or 'N' to play, or 'm' for the heterodyne, in the call view. Starts happen
 * later, so the tests poll with waitRunning or qWaitFor for up to three seconds. m_beeps counts
 * refusals, and m_outputs gathers the NullAudioOutput objects created, which the tests count and
 * pull samples from. The last test builds the knobs and the LCD alone, without a window.
 */
#include "browser/ui/BrowserWindowFixture.h"

#include "browser/EVDelayPlayer.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/EVVirtualHeterodyne.h"
#include "browser/ui/MTILcdView.h"
#include "browser/ui/SonaPreviewView.h"
#include "browser/ui/ZPFrequenzyTuner.h"
#include "browser/ui/ZPVolumeTuner.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace tessivar::test {
namespace {

// Helpers shared by the tests below; every key goes to the call view, the widget whose key
// handling plays and opens the heterodyne.
class PlaybackLinksTest : public BrowserWindowFixture {
protected:
    void press(char key)
    {
        QTest::keyClick(m_browser->callView(), key);
    }
    QString image() const
    {
        // The button names its current picture in the "imageName" property, so "AudioPlay" and
        // "AudioPause" can be compared as text without looking at pixels.
        return m_browser->playButton()->property("imageName").toString();
    }
    // Builds the path the player should report, so it can be compared with fileURL() as a whole
    // string.
    QString soundPath(const char *name) const { return QDir(m_folder).filePath(name); }
    // True once a delay player exists and its running state equals `running`; false after 3000 ms.
    // A missing player never satisfies it, even when waiting for false.
    bool waitRunning(bool running)
    {
        return QTest::qWaitFor(
            [&] { return m_browser->delayPlayer() && m_browser->delayPlayer()->isRunning() == running; },
            3000);
    }
};

// The play control works as a toggle: a key plays, a click on the button pauses, and the
// upper-case key plays again, with no beep along the way.
TEST_F(PlaybackLinksTest, PlayThreeTimesPlaysPausesResumes)
{
    select({m_fm});
    settle();
    EXPECT_EQ(image(), QStringLiteral("AudioPlay"));
    press('n');
    EXPECT_TRUE(m_browser->playButton()->isChecked());
    EXPECT_EQ(image(), QStringLiteral("AudioPause"));
    // ASSERT rather than EXPECT, because the lines below dereference delayPlayer() and would crash
    // on a null player.
    ASSERT_TRUE(waitRunning(true));
    EXPECT_EQ(m_browser->delayPlayer()->fileURL(), soundPath("BRW_fm.raw"));
    EXPECT_EQ(m_browser->delayPlayer()->sampleRate(), 50000u);
    // The newest output is the one this player opened.
    NullAudioOutput *output = m_outputs.back();
    EXPECT_TRUE(output->isActive());
    // Playing: the recording's sound comes out.
    const auto out = output->pull(44100);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.01f);

    // The pause is checked right after the click with no wait, so stopping the player and
    // deactivating the output must both happen inside the click.
    m_browser->playButton()->click();
    EXPECT_FALSE(m_browser->playButton()->isChecked());
    EXPECT_EQ(image(), QStringLiteral("AudioPlay"));
    EXPECT_FALSE(m_browser->delayPlayer()->isRunning());
    EXPECT_FALSE(output->isActive());

    press('N');
    EXPECT_TRUE(m_browser->playButton()->isChecked());
    EXPECT_EQ(image(), QStringLiteral("AudioPause"));
    ASSERT_TRUE(waitRunning(true));
    // None of the three actions was a refusal.
    EXPECT_EQ(m_beeps, 0);
}

// Two presses arrive before either delayed start has run. The result must still be one checked
// button and one player whose output was started exactly once.
TEST_F(PlaybackLinksTest, TwoQuickPressesLeaveOnePlayerRunning)
{
    select({m_cf});
    settle();
    press('n');
    press('n');
    EXPECT_TRUE(m_browser->playButton()->isChecked());
    ASSERT_TRUE(waitRunning(true));
    QTest::qWait(700); // both delayed starts have run
    EXPECT_TRUE(m_browser->delayPlayer()->isRunning());
    EXPECT_TRUE(m_browser->playButton()->isChecked());
    // ASSERT first, because back() on an empty list would be undefined.
    ASSERT_EQ(m_outputs.size(), 1u);
    EXPECT_EQ(m_outputs.back()->starts(), 1);
}

TEST_F(PlaybackLinksTest, SelectionChangeStopsAndReleasesThePlayer)
{
    select({m_fm});
    settle();
    press('n');
    ASSERT_TRUE(waitRunning(true));
    select({m_cf});
    settle();
    // After settling, the player is gone entirely, not just stopped.
    EXPECT_EQ(m_browser->delayPlayer(), nullptr);
    EXPECT_FALSE(m_browser->playButton()->isChecked());
    EXPECT_EQ(image(), QStringLiteral("AudioPlay"));
    // The next press plays the new recording with a new player.
    press('n');
    ASSERT_TRUE(waitRunning(true));
    EXPECT_EQ(m_browser->delayPlayer()->fileURL(), soundPath("BRW_cf.wav"));
    // The released player's output stays in the list, so the new player makes it two.
    EXPECT_EQ(m_outputs.size(), 2u);
}

// Each refused case must beep exactly once, leave the button unchecked, and neither show the
// pop-over nor run a player.
TEST_F(PlaybackLinksTest, RefusalsBeep)
{
    struct Case {
        const char *name;
        QList<ObjectId> selection;
        char key;
    };
    const Case cases[] = {
        {"two recordings, n", {m_fm, m_cf}, 'n'},
        {"two recordings, m", {m_fm, m_cf}, 'm'},
        {"no recording, n", {}, 'n'},
        {"missing file, n", {m_gone}, 'n'},
        {"missing file, m", {m_gone}, 'm'},
    };
    // The cases run one after another in the same window, so m_beeps keeps growing and each case
    // measures against its own `before`.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        settle();
        const int before = m_beeps;
        press(c.key);
        EXPECT_EQ(m_beeps, before + 1);
        EXPECT_FALSE(m_browser->playButton()->isChecked());
        // The pop-over may not exist yet; a null pop-over counts as not shown, and a null player
        // counts as not running.
        EXPECT_TRUE(!m_browser->heterodynePopover() || !m_browser->heterodynePopover()->isVisible());
        EXPECT_TRUE(!m_browser->delayPlayer() || !m_browser->delayPlayer()->isRunning());
    }
}

TEST_F(PlaybackLinksTest, WithoutSoundOutputTheWindowSaysSo)
{
    // Set before the selection and the key press, so the window sees no device when it tries to
    // play.
    m_audioAvailable = false;
    select({m_fm});
    settle();
    press('n');
    EXPECT_EQ(m_beeps, 1);
    EXPECT_FALSE(m_browser->playButton()->isChecked());
    EXPECT_TRUE(m_browser->statusBar()->currentMessage().contains(
        QLatin1String("No audio output device")));
    // Unlike 'n', 'm' still opens the pop-over and reports the missing device in its own status
    // line.
    press('m');
    EVVirtualHeterodyne *popover = m_browser->heterodynePopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->statusLine()->isVisibleTo(popover));
    EXPECT_TRUE(popover->statusLine()->text().contains(QLatin1String("No audio output device")));
    // Gives the pop-over time for any delayed start; it must still be stopped afterwards.
    QTest::qWait(1200);
    EXPECT_FALSE(popover->isRunning());
    screenshot(QStringLiteral("call-browser-no-audio-output.png"));
    saveScreenshot(popover, QStringLiteral("heterodyne-popover-no-output.png"));
    // Hidden so the pop-over does not stay open after the test.
    popover->hide();
}

TEST_F(PlaybackLinksTest, HeterodynePopoverPlaysFollowsTheSelectionAndStopsOnClose)
{
    select({m_fm});
    settle();
    press('m');
    EVVirtualHeterodyne *popover = m_browser->heterodynePopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->isVisible());
    // Dim until it plays.
    EXPECT_EQ(popover->frequencyDisplay()->litColor().alpha(), 84);
    EXPECT_EQ(popover->frequencyDisplay()->text(), QStringLiteral("20.0"));
    saveScreenshot(popover, QStringLiteral("heterodyne-popover-dim.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->isRunning(); }, 3000));
    EXPECT_EQ(popover->player()->fileURL(), soundPath("BRW_fm.raw"));
    EXPECT_EQ(popover->frequencyDisplay()->litColor().alpha(), 255);
    // Turning the frequency knob tunes the player and the read-out.
    popover->frequencyTuner()->setAngle(2.5f);
    // The read-out shows osziFreq in thousands with one decimal, so 35000 reads "35.0".
    EXPECT_EQ(popover->player()->osziFreq(), 35000);
    EXPECT_EQ(popover->frequencyDisplay()->text(), QStringLiteral("35.0"));
    popover->volumeTuner()->setAngle(2.0f);
    // Per the knob test below, 2.0 is the volume knob's starting angle; at that angle the player's
    // preGain is 39.
    EXPECT_EQ(popover->player()->preGain(), 39);
    // The pop-over's position: under the preview.
    const QPoint previewBottom =
        m_browser->previewView()->mapToGlobal(QPoint(0, m_browser->previewView()->height()));
    // A tolerance of 2 pixels allows for frame and rounding offsets between the two global
    // positions.
    EXPECT_NEAR(popover->y(), previewBottom.y(), 2);
    saveScreenshot(popover, QStringLiteral("heterodyne-popover-playing.png"));

    // A new selection while shown: the heterodyne is toggled and given the new file.
    select({m_cf});
    settle();
    // Stopped by the new selection, yet already holding the new recording's file.
    EXPECT_FALSE(popover->isRunning());
    EXPECT_EQ(popover->player()->fileURL(), soundPath("BRW_cf.wav"));
    // A selection the heterodyne cannot play leaves it alone.
    select({m_fm, m_cf});
    settle();
    EXPECT_EQ(popover->player()->fileURL(), soundPath("BRW_cf.wav"));

    // Restarted by hand so that hiding can be shown to stop it and dim the read-out again.
    popover->startHeterodyne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->isRunning(); }, 3000));
    popover->hide();
    EXPECT_FALSE(popover->isRunning());
    EXPECT_EQ(popover->frequencyDisplay()->litColor().alpha(), 84);
}

// Exercises the knobs and the LCD read-out on their own, outside the window.
TEST_F(PlaybackLinksTest, KnobsAndReadOut)
{
    ZPVolumeTuner volume;
    ZPFrequenzyTuner frequency;
    EXPECT_FLOAT_EQ(volume.angle(), 2.0f);
    EXPECT_FLOAT_EQ(frequency.angle(), 1.0f);
    int changes = 0;
    QObject::connect(&frequency, &ZPTunerKnob::angleChanged, [&] { ++changes; });
    // 5.0 is not clamped but ignored: the angle stays 1.0 and angleChanged is not emitted. 4.99 is
    // taken and signals once.
    frequency.setAngle(5.0f);
    EXPECT_FLOAT_EQ(frequency.angle(), 1.0f);
    EXPECT_EQ(changes, 0);
    frequency.setAngle(4.99f);
    EXPECT_FLOAT_EQ(frequency.angle(), 4.99f);
    EXPECT_EQ(changes, 1);
    // One wheel notch down on the volume knob turns it by pi/40 the other way.
    volume.resize(110, 110);
    // A delta of -120 is one standard wheel notch downward; the expected turn is pi/40 ≈
    // 0.0785398.
    QWheelEvent wheel(QPointF(55, 55), QPointF(55, 55), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&volume, &wheel);
    EXPECT_NEAR(volume.angle(), 2.0f - 0.0785398f, 1e-5f);

    // The LCD counts its redraw requests; setting a value it already holds must not add one.
    MTILcdView lcd;
    lcd.setText(QStringLiteral("20.0"));
    const QColor lit(255, 0, 0, 84);
    lcd.setLitColor(lit);
    // Baseline taken after the first text and colour are in place, so only the later setters
    // count.
    const int requests = lcd.redrawRequests();
    lcd.setLitColor(lit);
    lcd.setText(QStringLiteral("20.0"));
    EXPECT_EQ(lcd.redrawRequests(), requests);
    lcd.setText(QStringLiteral("20.5"));
    EXPECT_EQ(lcd.redrawRequests(), requests + 1);
}

} // namespace
} // namespace tessivar::test
