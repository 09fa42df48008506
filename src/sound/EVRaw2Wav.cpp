/*
 * Converts one raw file into a WAV file through two calls in order. configureOutputFile creates
 * and opens the SoundFileWriter for targetPath(), and writeRawSamplesToWav copies the samples into
 * it chunk by chunk, commits it and then copies the source's modification time. The writer exists
 * only between these calls. Every failure resets it, so calling writeRawSamplesToWav again without
 * configuring first returns the "not prepared" error.
 */
#include "sound/EVRaw2Wav.h"

#include "sound/SoundContainerDelegate.h"
#include "sound/SoundFileWriter.h"
#include "sound/SoundLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>

#include <sndfile.h>

#include <vector>

namespace tessivar {

namespace {

// Translates under the context "EVRaw2Wav" for the messages of this file.
QString tr(const char *text)
{
    return QCoreApplication::translate("EVRaw2Wav", text);
}

} // namespace

EVRaw2Wav::EVRaw2Wav(const QString &source, const QString &targetDirectory,
                     SoundAlertSink *alerts)
    : m_source(source), m_targetDirectory(targetDirectory), m_alerts(alerts)
{
}

EVRaw2Wav::~EVRaw2Wav() = default;

QString EVRaw2Wav::targetPath() const
{
    // completeBaseName drops only the last suffix, so "bat.night.raw" becomes "bat.night.wav".
    return QDir(m_targetDirectory)
        .filePath(QFileInfo(m_source).completeBaseName() + QStringLiteral(".wav"));
}

Status EVRaw2Wav::configureOutputFile()
{
    m_writer = std::make_unique<SoundFileWriter>(targetPath(), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                                 1, SampleRate);
    const Status opened = m_writer->open();
    if (!opened) {
        // Without a writer, a later writeRawSamplesToWav refuses at once instead of writing.
        m_writer.reset();
        const QString title = QStringLiteral("ExtAudioFileCreateNew FAILED!");
        qCWarning(lcSound).noquote() << title << opened.errorMessage();
        if (m_alerts)
            m_alerts->postAlert({title, opened.errorMessage()});
    }
    return opened;
}

Status EVRaw2Wav::writeRawSamplesToWav()
{
    if (!m_writer)
        return Error(tr("Could not write \"%1\": the file was not prepared.").arg(targetPath()));
    QFile source(m_source);
    const QFileInfo sourceInfo(m_source);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_writer.reset();
        const SoundAlert alert{tr("Error accessing file"),
                               tr("The file %1 could not be accessed for reading.").arg(m_source)};
        if (m_alerts)
            m_alerts->postAlert(alert);
        return Error(alert.text);
    }
    const QDateTime modified = sourceInfo.lastModified();
    // An odd last byte is dropped: 100001 bytes give 50000 frames.
    const std::int64_t total = source.size() / 2;

    // The file's bytes are the samples: 16-bit little-endian in, 16-bit little-endian out.
    std::vector<std::int16_t> chunk(std::size_t(std::min(total, ChunkFrames)));
    std::int64_t done = 0;
    while (done < total) {
        const std::int64_t frames = std::min(ChunkFrames, total - done);
        const qint64 got = source.read(reinterpret_cast<char *>(chunk.data()), frames * 2);
        // Any short read aborts the whole conversion, for example when the source shrinks while it
        // is copied; the writer is discarded without a commit.
        if (got != frames * 2) {
            m_writer.reset();
            return Error(tr("The file %1 could not be read: %2")
                             .arg(m_source, source.errorString()));
        }
        // On a big-endian host the bytes read are swapped into native values before the writer
        // gets them; on a little-endian host they already are.
        if (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
            for (std::int64_t i = 0; i < frames; ++i)
                chunk[std::size_t(i)] = qFromLittleEndian(chunk[std::size_t(i)]);
        }
        if (!m_writer->writeFrames(chunk.data(), frames)) {
            const QString reason = m_writer->errorString();
            qCWarning(lcSound).noquote() << "WAV write failed:" << targetPath() << reason;
            m_writer.reset();
            return Error(tr("Could not write \"%1\": %2").arg(targetPath(), reason));
        }
        done += frames;
    }
    // The time is set only after the writer is gone, because any later write to the file would
    // replace it.
    const Status committed = m_writer->commit();
    m_writer.reset();
    if (!committed)
        return committed;

    // Only the modification time can be carried over; a failure here is not worth an error.
    QFile target(targetPath());
    // ExistingOnly keeps this open from creating a file when the commit left none.
    if (!target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
        !target.setFileTime(modified, QFileDevice::FileModificationTime))
        qCWarning(lcSound).noquote() << "Could not set the time of" << targetPath();
    return {};
}

} // namespace tessivar
