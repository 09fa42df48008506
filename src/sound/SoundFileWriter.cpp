/*
 * Writes a sound file through libsndfile into a QSaveFile, so the target changes only when
 * commit() succeeds. Callers construct the writer, call open(), call writeFrames() for each block
 * and then commit(). open() attaches libsndfile to the save file through the device callbacks.
 * commit() closes the sound handle, which completes the header, before the save file is committed.
 * A failure in open() or in closing cancels the save file. A writer destroyed before commit()
 * closes any open handle, and the save file's own destructor discards the temporary file.
 */
#include "sound/SoundFileWriter.h"

#include <QCoreApplication>

#include <sndfile.h>

namespace tessivar {

namespace {

// The library reaches the QSaveFile through these callbacks; it seeks back to complete
// the header when the file is closed.
QIODevice *device(void *user)
{
    // `user` is the save file that open() hands to sf_open_virtual.
    return static_cast<QIODevice *>(user);
}

sf_count_t deviceLength(void *user)
{
    return device(user)->size();
}

sf_count_t deviceSeek(sf_count_t offset, int whence, void *user)
{
    QIODevice *d = device(user);
    qint64 target = offset;
    // Turns the relative modes into an absolute position; a negative target or a failed seek gives
    // -1.
    if (whence == SEEK_CUR)
        target += d->pos();
    else if (whence == SEEK_END)
        target += d->size();
    if (target < 0 || !d->seek(target))
        return -1;
    return d->pos();
}

sf_count_t deviceRead(void *ptr, sf_count_t count, void *user)
{
    return device(user)->read(static_cast<char *>(ptr), count);
}

sf_count_t deviceWrite(const void *ptr, sf_count_t count, void *user)
{
    return device(user)->write(static_cast<const char *>(ptr), count);
}

sf_count_t deviceTell(void *user)
{
    return device(user)->pos();
}

// One table of function pointers shared by every writer; the device comes from the user pointer,
// not from here.
SF_VIRTUAL_IO g_deviceIo = {deviceLength, deviceSeek, deviceRead, deviceWrite, deviceTell};

} // namespace

// Only stores the settings; nothing is opened until open().
SoundFileWriter::SoundFileWriter(const QString &path, int format, int channels, int sampleRate)
    : m_path(path), m_format(format), m_channels(channels), m_sampleRate(sampleRate),
      m_file(path)
{
}

SoundFileWriter::~SoundFileWriter()
{
    if (m_sound)
        sf_close(m_sound);
    // An uncommitted QSaveFile removes its temporary file and leaves the old one alone.
}

Status SoundFileWriter::failure(const QString &reason) const
{
    return Error(QCoreApplication::translate("SoundFileWriter", "Could not write \"%1\": %2")
                     .arg(m_path, reason));
}

Status SoundFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return failure(m_file.errorString());
    SF_INFO info = {};
    info.samplerate = m_sampleRate;
    info.channels = m_channels;
    info.format = m_format;
    m_sound = sf_open_virtual(&g_deviceIo, SFM_WRITE, &info, &m_file);
    if (!m_sound) {
        const QString reason = QString::fromLocal8Bit(sf_strerror(nullptr));
        // Cancelling makes sure the half-written save file can never replace the target.
        m_file.cancelWriting();
        return failure(reason);
    }
    return {};
}

bool SoundFileWriter::writeFrames(const std::int16_t *interleaved, std::int64_t frames)
{
    // True only when every frame was written; always false before open() or after commit().
    return m_sound && sf_writef_short(m_sound, interleaved, frames) == frames;
}

bool SoundFileWriter::writeFrames(const std::int32_t *interleaved, std::int64_t frames)
{
    return m_sound && sf_writef_int(m_sound, interleaved, frames) == frames;
}

Status SoundFileWriter::commit()
{
    if (!m_sound)
        return failure(QCoreApplication::translate("SoundFileWriter", "the file is not open"));
    // The handle is cleared before the result is checked, so the destructor never closes it a
    // second time.
    const int closed = sf_close(m_sound);
    m_sound = nullptr;
    if (closed != 0) {
        m_file.cancelWriting();
        return failure(QString::fromLocal8Bit(sf_error_number(closed)));
    }
    // Only here does the temporary file take the place of the target.
    if (!m_file.commit())
        return failure(m_file.errorString());
    return {};
}

QString SoundFileWriter::errorString() const
{
    // While the handle is open, libsndfile's error is the more telling one; after that the save
    // file's error is used.
    if (m_sound)
        return QString::fromLocal8Bit(sf_strerror(m_sound));
    return m_file.errorString();
}

} // namespace tessivar
