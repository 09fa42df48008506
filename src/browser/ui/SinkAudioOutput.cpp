/*
 * Plays the renderer's samples on the default audio device through a QAudioSink in pull mode. On
 * its first start, the main-thread SinkAudioOutput creates one worker thread. It runs every sink
 * call on that thread through blocking queued invocations, so start and stop return only after the
 * worker has finished. The worker builds the format, the PullDevice and the sink. The sink then
 * calls readData on its own thread, which asks the renderer for frames and converts them to the
 * device's sample format.
 */
#include "browser/ui/SinkAudioOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tessivar {

namespace {

// What the sink reads: the renderer's frames, as floats or 16-bit integers. read() runs on
// the sink's thread and only copies and converts into buffers made beforehand.
class PullDevice : public QIODevice {
public:
    PullDevice(AudioRenderer *renderer, bool floats)
        : m_renderer(renderer), m_floats(floats), m_scratch(Scratch)
    {
    }
    bool isSequential() const override { return true; }
    // Always reports a block's worth of bytes, so the sink never sees the sequential device run
    // dry.
    qint64 bytesAvailable() const override { return Scratch * 4 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Bytes per mono frame. A trailing partial frame in maxSize is left unwritten: 4099 bytes
        // of floats yield 1024 frames and 4096 bytes.
        const qint64 frameBytes = m_floats ? 4 : 2;
        const qint64 frames = maxSize / frameBytes;
        qint64 done = 0;
        while (done < frames) {
            // Rendered in chunks no larger than the scratch buffer, which was sized once in the
            // constructor.
            const qint64 n = std::min<qint64>(Scratch, frames - done);
            m_renderer->render(m_scratch.data(), n);
            if (m_floats) {
                std::memcpy(data + done * 4, m_scratch.data(), std::size_t(n) * 4);
            } else {
                for (qint64 i = 0; i < n; ++i) {
                    // Clamped before scaling so loud samples cannot wrap: 0.5 becomes 16383 and
                    // -1.5 becomes -32767.
                    const float s = std::clamp(m_scratch[std::size_t(i)], -1.0f, 1.0f);
                    const qint16 v = qint16(s * 32767.0f);
                    std::memcpy(data + (done + i) * 2, &v, 2);
                }
            }
            done += n;
        }
        return frames * frameBytes;
    }
    // Read-only: writes are refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 Scratch = 4096;
    AudioRenderer *m_renderer;
    bool m_floats;
    std::vector<float> m_scratch;
};

} // namespace

// Owns the sink and its device on the output thread.
class SinkWorker : public QObject {
public:
    explicit SinkWorker(const QAudioDevice &device) : m_device(device) {}
    ~SinkWorker() override { stop(); }

    QString start(AudioRenderer *renderer)
    {
        // A second start on a running worker counts as success and keeps the first renderer.
        if (m_sink)
            return {};
        QAudioFormat format;
        format.setSampleRate(AudioOutput::SampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // Float is tried first, then 16-bit integers; the PullDevice is told which one was chosen.
        if (!m_device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isFormatSupported(format))
            return QCoreApplication::translate("AudioOutput",
                                               "The audio output %1 takes neither 32-bit float "
                                               "nor 16-bit samples at 44100 Hz.")
                .arg(m_device.description());
        m_pull = std::make_unique<PullDevice>(renderer,
                                              format.sampleFormat() == QAudioFormat::Float);
        // The device is opened for reading before the sink starts pulling from it.
        m_pull->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_sink->start(m_pull.get());
        if (m_sink->error() != QAudio::NoError) {
            // Tears down the half-made sink and device so that a later start begins afresh.
            stop();
            return QCoreApplication::translate("AudioOutput", "The audio output %1 did not start.")
                .arg(m_device.description());
        }
        return {};
    }
    void stop()
    {
        // The sink is stopped and destroyed before the device it reads from.
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_pull.reset();
    }

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<PullDevice> m_pull;
};

SinkAudioOutput::SinkAudioOutput() : m_device(QMediaDevices::defaultAudioOutput())
{
    // Only a warning here; available() and start() report the missing device later.
    if (m_device.isNull())
        qWarning().noquote() << "Audio output: no output device was found.";
}

SinkAudioOutput::~SinkAudioOutput()
{
    // Stops first. Then the worker is deleted on its own thread, where the sink was created,
    // before the thread is ended and joined.
    stop();
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

QString SinkAudioOutput::errorString() const
{
    // A missing device takes precedence over any stored start error.
    if (m_device.isNull())
        return QCoreApplication::translate("AudioOutput", "No audio output device was found.");
    return m_error;
}

bool SinkAudioOutput::start(AudioRenderer *renderer)
{
    if (m_device.isNull() || !renderer)
        return false;
    // An active output returns true without passing the new renderer on.
    if (m_active)
        return true;
    // The thread and worker are created on the first start only and kept until destruction; a
    // failed start leaves them in place.
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("audio output"));
        m_worker = new SinkWorker(m_device);
        m_worker->moveToThread(m_thread);
        m_thread->start(QThread::TimeCriticalPriority);
    }
    QString error;
    // Blocking, so the captured reference to the local error stays valid. Calling this from the
    // worker's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [&] { error = m_worker->start(renderer); }, Qt::BlockingQueuedConnection);
    // Each start replaces the stored error, which is empty after a success.
    m_error = error;
    m_active = error.isEmpty();
    if (!m_active)
        qWarning().noquote() << "Audio output:" << error;
    return m_active;
}

void SinkAudioOutput::stop()
{
    // Nothing to do unless a start succeeded.
    if (!m_active || !m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_active = false;
}

} // namespace tessivar
