/*
 * Checks that an alert raised while a sound container loads on a worker thread reaches the relay's
 * callback on the application's main thread. The delegate forwards the container's alert to the
 * relay. The worker finishes and is joined before the callback has run, and the callback runs only
 * once the test spins the event loop. The alert must carry the format-error title and a text that
 * names the file.
 */
#include "sound/EVSoundContainerLight.h"
#include "sound/GuiAlertRelay.h"

#include "support/TempHome.h"
#include "SoundFixtures.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace tessivar {
namespace {

// A delegate such as the document: it hands alerts to the relay.
class RelayingDelegate : public SoundContainerDelegate {
public:
    explicit RelayingDelegate(SoundAlertSink &sink) : m_sink(sink) {}
    void postAlert(const SoundAlert &alert) override { m_sink.postAlert(alert); }

private:
    SoundAlertSink &m_sink;
};

TEST(GuiAlertRelayTest, AlertsFromAWorkerReachTheGuiThreadWithoutBlockingIt)
{
    test::TempHome home;
    const QString path = home.file(QStringLiteral("notes.wav"));
    // Text bytes stored under a .wav name, so the container cannot read the format and posts an
    // alert.
    test::writeBytes(path, "not a recording");

    QList<SoundAlert> shown;
    QList<QThread *> shownOn;
    // The callback records each alert and the thread it ran on, for the checks after the event
    // loop has run.
    GuiAlertRelay relay([&](const SoundAlert &alert) {
        shown << alert;
        shownOn << QThread::currentThread();
    });
    RelayingDelegate delegate(relay);

    bool loaded = true;
    std::thread worker([&] {
        EVSoundContainerLight sound(path, &delegate);
        loaded = sound.loadStatus().ok();
    });
    worker.join(); // returns although nobody has answered the alert yet
    EXPECT_FALSE(loaded);
    // The alert is still queued here: nothing has run this thread's event loop since the worker
    // posted it.
    EXPECT_TRUE(shown.isEmpty());

    // qWaitFor spins this thread's event loop, which delivers the queued alert to the callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, QStringLiteral("Error reading file format"));
    EXPECT_EQ(shown.first().text,
              QStringLiteral("The format of file %1 can not be interpreted.").arg(path));
    EXPECT_EQ(shownOn.first(), QCoreApplication::instance()->thread());
}

} // namespace
} // namespace tessivar
