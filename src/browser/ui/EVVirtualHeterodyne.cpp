/*
 * Builds the heterodyne pop-over around a HeterodynePlayer that it creates and parents. The
 * frequency knob sets the player's oscillator frequency and the read-out, and the volume knob sets
 * its pre-gain. The player's runningChanged and failed signals recolour the read-out or fill the
 * status line. Showing the widget emits popoverDidShow and, half a second later, starts the player
 * if the pop-over is still visible and idle; hiding it emits popoverWillClose first. A missing
 * output and a refused recording both report to the same red status line, which stays hidden until
 * it has text.
 */
#include "browser/ui/EVVirtualHeterodyne.h"

#include "browser/ui/MTILcdView.h"
#include "browser/ui/ZPFrequenzyTuner.h"
#include "browser/ui/ZPVolumeTuner.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// Read-out colours as RGBA: lit segments while idle, lit segments while the player runs, and unlit
// segments. 84 of 255 is the 0.33 alpha.
const QColor LitIdle(255, 0, 0, 84);     // alpha 0.33
const QColor LitPlaying(255, 0, 0, 255);
const QColor Dim(255, 0, 0, 25);         // alpha 0.1

} // namespace

EVVirtualHeterodyne::EVVirtualHeterodyne(std::unique_ptr<AudioOutput> output, QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("heterodynePopover"));
    // The player is parented to the pop-over, so Qt deletes it together with the widget.
    m_player = new HeterodynePlayer(std::move(output), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    // A dark panel behind the LCD read-out and its red kHz unit, centred between two stretches.
    auto *readOut = new QWidget(this);
    readOut->setAutoFillBackground(true);
    QPalette dark = readOut->palette();
    dark.setColor(QPalette::Window, QColor(24, 24, 26));
    readOut->setPalette(dark);
    auto *readOutLayout = new QHBoxLayout(readOut);
    readOutLayout->setContentsMargins(10, 8, 10, 8);
    m_display = new MTILcdView(readOut);
    m_display->setFixedSize(88, 44);
    readOutLayout->addStretch();
    readOutLayout->addWidget(m_display);
    auto *unit = new QLabel(tr("kHz"), readOut);
    unit->setStyleSheet(QStringLiteral("color: rgba(255, 0, 0, 150);"));
    readOutLayout->addWidget(unit, 0, Qt::AlignBottom);
    readOutLayout->addStretch();
    layout->addWidget(readOut);

    auto *knobs = new QGridLayout;
    m_frequencyTuner = new ZPFrequenzyTuner(this);
    m_volumeTuner = new ZPVolumeTuner(this);
    knobs->addWidget(m_frequencyTuner, 0, 0, Qt::AlignHCenter);
    knobs->addWidget(m_volumeTuner, 0, 1, Qt::AlignHCenter);
    auto *frequencyLabel = new QLabel(tr("Frequency"), this);
    auto *volumeLabel = new QLabel(tr("Volume (dB)"), this);
    knobs->addWidget(frequencyLabel, 1, 0, Qt::AlignHCenter);
    knobs->addWidget(volumeLabel, 1, 1, Qt::AlignHCenter);
    layout->addLayout(knobs);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("heterodyneStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #b3261e;"));
    m_status->hide();
    layout->addWidget(m_status);

    // Until a knob moves, the read-out shows 20.0 in the idle colour.
    m_display->setLitColor(LitIdle);
    m_display->setDimColor(Dim);
    m_display->setText(QStringLiteral("20.0"));
    // The knobs' start angles are the player's defaults' look; from here on they tune it.
    connect(m_frequencyTuner, &ZPTunerKnob::angleChanged, this, [this](float angle) {
        m_player->setOsziFreq(HeterodynePlayer::frequencyForAngle(angle));
        showFrequency();
    });
    connect(m_volumeTuner, &ZPTunerKnob::angleChanged, this, [this](float angle) {
        m_player->setPreGain(HeterodynePlayer::preGainForAngle(angle));
    });
    connect(m_player, &HeterodynePlayer::runningChanged, this,
            &EVVirtualHeterodyne::showRunning);
    connect(m_player, &HeterodynePlayer::failed, this, &EVVirtualHeterodyne::showProblem);
    // Without output, the output's error string goes to the status line. With no output object at
    // all the message is empty, and showProblem then shows nothing.
    if (!m_player->outputAvailable())
        showProblem(m_player->output() ? m_player->output()->errorString() : QString());
}

EVVirtualHeterodyne::~EVVirtualHeterodyne() = default;

Status EVVirtualHeterodyne::loadSoundURL(const QString &path)
{
    const Status loaded = m_player->loadSoundURL(path);
    // A refused load shows its message. A good load hides the line only when output is available,
    // so a no-output notice stays up.
    if (!loaded.ok())
        showProblem(loaded.errorMessage());
    else if (m_player->outputAvailable())
        m_status->hide();
    return loaded;
}

void EVVirtualHeterodyne::popUpBelow(QWidget *anchor)
{
    // Sized first so that width() and height() below are the pop-over's final size.
    adjustSize();
    const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QPoint at(bottom.x() - width() / 2, bottom.y());
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // std::max keeps the clamp's upper bound no lower than its lower one. On an area from 0 to
        // 1919 with a 2000-pixel-wide pop-over, the bound is max(0, -81) = 0, so the pop-over
        // starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

void EVVirtualHeterodyne::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT popoverDidShow();
    // The timer is tied to this widget and checks visibility again. A pop-over closed within the
    // half second is left alone, and so is a player that is already running.
    QTimer::singleShot(500, this, [this] {
        if (isVisible() && !m_player->isRunning())
            m_player->startHeterodyne();
    });
}

void EVVirtualHeterodyne::hideEvent(QHideEvent *event)
{
    // popoverWillClose goes out before the player is touched and before the base class handles the
    // hide.
    Q_EMIT popoverWillClose();
    if (m_player->isRunning())
        m_player->startHeterodyne();
    QWidget::hideEvent(event);
}

void EVVirtualHeterodyne::showFrequency()
{
    // Converts Hz to kHz with one decimal, so 45300 becomes 45.3.
    m_display->setText(QString::asprintf("%.1f", double(m_player->osziFreq()) / 1000.0));
}

void EVVirtualHeterodyne::showRunning(bool running)
{
    // Only the lit colour changes; unlit segments keep Dim.
    m_display->setLitColor(running ? LitPlaying : LitIdle);
}

void EVVirtualHeterodyne::showProblem(const QString &message)
{
    // Empty messages are ignored, so a caller with nothing to report neither shows nor clears the
    // line.
    if (message.isEmpty())
        return;
    m_status->setText(message);
    m_status->show();
    // The pop-over grows to make room for the wrapped message.
    adjustSize();
}

} // namespace tessivar
