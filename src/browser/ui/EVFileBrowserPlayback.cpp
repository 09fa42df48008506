// The call browser's links to the two players: time expansion from the play button and
// "n", the heterodyne pop-over from "m", and how both follow the recording selection.

#include "browser/ui/EVFileBrowser.h"

#include "browser/BrowserRecordings.h"
#include "browser/EVDelayPlayer.h"
#include "browser/ui/EVVirtualHeterodyne.h"
#include "browser/ui/SinkAudioOutput.h"
#include "browser/ui/SonaPreviewView.h"
#include "mainwindow/document/DocumentSelection.h"

#include <QFileInfo>
#include <QIcon>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace tessivar {

// A factory supplied in the services takes precedence, so another output can be injected;
// otherwise a SinkAudioOutput is made. Each call returns a new output owned by the caller.
std::unique_ptr<AudioOutput> EVFileBrowser::makeAudioOutput() const
{
    if (m_services.audioOutput)
        return m_services.audioOutput();
    return std::make_unique<SinkAudioOutput>();
}

// Keeps the checked state, the icon and the "imageName" property in step, so the pause picture is
// shown exactly while the button is on.
void EVFileBrowser::setPlayButtonOn(bool on)
{
    m_playButton->setChecked(on);
    // The picture's name stays readable for accessibility tools and tests.
    const QString image = on ? QStringLiteral("AudioPause") : QStringLiteral("AudioPlay");
    m_playButton->setIcon(QIcon(QStringLiteral(":/heterodyne/%1.svg").arg(image)));
    m_playButton->setProperty("imageName", image);
}

// Always beeps; the status bar shows a message only when one is given.
void EVFileBrowser::showPlaybackProblem(const QString &message)
{
    beep();
    if (!message.isEmpty())
        statusBar()->showMessage(message);
}

// The first press with nothing loaded loads the shown recording's sound and turns the button on.
// Every later press toggles playback. The player is made once, and its failed signal turns the
// button off and reports the problem.
void EVFileBrowser::startPlayer()
{
    Recording *recording = shownRecording();
    if (!recording) {
        beep();
        return;
    }
    if (!m_delayPlayer) {
        m_delayPlayer = std::make_unique<EVDelayPlayer>(makeAudioOutput());
        connect(m_delayPlayer.get(), &EVDelayPlayer::failed, this, [this](const QString &m) {
            setPlayButtonOn(false);
            showPlaybackProblem(m);
        });
    }
    // An empty file URL means nothing is loaded yet, either on first use or after releasePlayer.
    if (m_delayPlayer->fileURL().isEmpty()) {
        const QString path = BrowserRecordings::soundPath(recording);
        // A missing or non-existent sound file beeps without touching the player.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            beep();
            return;
        }
        const Status loaded = m_delayPlayer->loadSoundURL(path);
        if (!loaded.ok()) {
            // Nothing is loaded: the next press tries again.
            setPlayButtonOn(false);
            showPlaybackProblem(loaded.errorMessage());
            return;
        }
        statusBar()->clearMessage();
        setPlayButtonOn(true);
        return;
    }
    // The running state is read before the toggle, so the button ends up showing the opposite of
    // what it was.
    const bool wasRunning = m_delayPlayer->isRunning();
    m_delayPlayer->togglePlay();
    setPlayButtonOn(!wasRunning);
}

// Stops playback if it is running, clears the file and destroys the player. The next startPlayer
// builds a fresh player and loads the file again.
void EVFileBrowser::releasePlayer()
{
    if (!m_delayPlayer)
        return;
    if (m_delayPlayer->isRunning())
        m_delayPlayer->togglePlay();
    m_delayPlayer->setFileURL(QString());
    m_delayPlayer.reset();
    setPlayButtonOn(false);
}

// Beeps when no recording is shown or its sound file is missing. The pop-over is made once,
// parented to this window.
void EVFileBrowser::showHeterodynePopover()
{
    Recording *recording = shownRecording();
    if (!recording) {
        beep();
        return;
    }
    const QString path = BrowserRecordings::soundPath(recording);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        beep();
        return;
    }
    if (!m_heterodyne) {
        m_heterodyne = new EVVirtualHeterodyne(makeAudioOutput(), this);
        connect(m_heterodyne->player(), &HeterodynePlayer::failed, this,
                [this](const QString &m) { showPlaybackProblem(m); });
    }
    // Loading is queued to the event loop, so the pop-over is shown below the preview before the
    // file loads. Because the pop-over is the context object, the queued load is dropped if it has
    // been destroyed.
    QTimer::singleShot(0, m_heterodyne, [this, path] {
        if (!m_heterodyne->loadSoundURL(path).ok())
            beep();
    });
    m_heterodyne->popUpBelow(m_preview);
}

// Acts only while the heterodyne pop-over is open. It reloads that pop-over with the newly shown
// recording, but only for files whose suffix, in any case, is "raw" or "wav" and which exist on
// disk.
void EVFileBrowser::followSelectionWithHeterodyne()
{
    if (!m_heterodyne || !m_heterodyne->isVisible())
        return;
    Recording *recording = shownRecording();
    const QString path = BrowserRecordings::soundPath(recording);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!recording || (suffix != QLatin1String("raw") && suffix != QLatin1String("wav"))
        || !QFileInfo::exists(path))
        return;
    m_heterodyne->startHeterodyne();
    if (!m_heterodyne->loadSoundURL(path).ok())
        beep();
}

} // namespace tessivar
