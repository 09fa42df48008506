#pragma once

// Sessions with sound files on disk for the recording-file commands: raw and WAV files of
// chosen sizes, companion files, and a trash that moves files into a folder of the test
// (or refuses them), so that no test touches the desktop's trash.

#include "OperationsFixture.h"

#include "mainwindow/document/DocumentWorkQueues.h"
#include "operations/FileTrash.h"

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace tessivar::test {

class RecordingFilesFixture : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        m_trashed.clear();
        m_refused.clear();
    }

    // A canonical 16-bit mono WAV file: 44 header bytes and `samples`.
    static QByteArray wavBytes(int sampleRate, const QList<qint16> &samples)
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const quint32 dataBytes = quint32(samples.size() * 2);
        out.writeRawData("RIFF", 4);
        out << quint32(36 + dataBytes);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate)
            << quint32(sampleRate * 2) << quint16(2) << quint16(16);
        out.writeRawData("data", 4);
        out << dataBytes;
        for (qint16 sample : samples)
            out << sample;
        return data;
    }
    static QByteArray wavOfSize(int sampleRate, qint64 totalBytes)
    {
        return wavBytes(sampleRate, QList<qint16>((totalBytes - 44) / 2, qint16(7)));
    }
    static QByteArray rawSamples(const QList<qint16> &samples)
    {
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        for (qint16 sample : samples)
            out << sample;
        return data;
    }
    static void setModified(const QString &path, const QDateTime &at)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    }

    // The folder of a session made by addSession().
    QString folderOf(const QString &filecode) const
    {
        return m_home.file(QStringLiteral("rec/") + filecode);
    }

    // A trash that moves files into the test's "Trash" folder and notes them; paths in
    // `refused` stay where they are.
    FileTrash fakeTrash()
    {
        QDir().mkpath(m_home.file(QStringLiteral("Trash")));
        return FileTrash([this](const QString &path) {
            QMutexLocker lock(&m_trashMutex);
            if (m_refused.contains(path))
                return false;
            const QString target = m_home.file(QStringLiteral("Trash/%1-%2")
                                                   .arg(m_trashed.size())
                                                   .arg(QFileInfo(path).fileName()));
            if (!QFile::rename(path, target))
                return false;
            m_trashed << path;
            return true;
        });
    }
    QStringList trashed()
    {
        QMutexLocker lock(&m_trashMutex);
        return m_trashed;
    }

    QMutex m_trashMutex;
    QStringList m_trashed;
    QStringList m_refused;
};

} // namespace tessivar::test
