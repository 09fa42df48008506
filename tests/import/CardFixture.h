#pragma once

#include "LogFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tessivar::test {

// A recorder card written by the tests: a log of the generation asked for and small
// recording files where the recorder puts them (timer sessions of logs above 3.05 in a
// folder per session). Every recording file is `bytes` long, its bytes tell its name, and
// its modification time is the logged time (in UTC).
class CardWriter {
public:
    CardWriter(QString root, LogGeneration generation)
        : m_root(std::move(root)), m_generation(generation)
    {
        QDir().mkpath(m_root);
    }

    // A session of `files` (logged one minute apart from start + 1 h); `test` names a
    // microphone-test recording logged after the session's end (it becomes the session's
    // last recording). Files listed in `missing` are logged but not written.
    void session(bool timer, const QString &date, const QString &time, const QString &code,
                 const QStringList &files, const QString &test = {},
                 const QStringList &missing = {})
    {
        using namespace LogText;
        m_lines << (timer ? timerOn(date, time, code) : autoOn(date, time, code));
        const bool ownFolder = timer && m_generation != LogGeneration::Gen3
                               && m_generation != LogGeneration::Old;
        SessionImportRecord start;
        start.startdate = date;
        start.starttime = time;
        const QString folder = ownFolder ? LogFileReader::sessionFolderName(start) : QString();
        int minute = 0;
        const QTime from = QTime::fromString(time, QStringLiteral("HH:mm:ss")).addSecs(3600);
        for (const QString &file : files) {
            const QString at = from.addSecs(60 * minute++).toString(QStringLiteral("HH:mm:ss"));
            m_lines << rec(date, at, file);
            if (!missing.contains(file))
                writeRecording(folder, file, date, at);
        }
        const QString end = QDate::fromString(date, QStringLiteral("dd.MM.yy"))
                                .addYears(100)
                                .addDays(1)
                                .toString(QStringLiteral("dd.MM.yy"));
        m_lines << autoOff(end, QStringLiteral("06:00:00"));
        if (!test.isEmpty()) {
            m_lines << QStringLiteral("Microphone-test-record")
                    << rec(end, QStringLiteral("06:30:00"), test, QStringLiteral("1.0s"));
            writeRecording(folder, test, end, QStringLiteral("06:30:00"));
        }
    }

    // The log's lines so far (the first line aside), for tests that damage them.
    QStringList &lines() { return m_lines; }

    // Writes the log ("LOGFILE.TXT" unless named otherwise); answers its path. Zero
    // characters in the lines become zero bytes.
    QString writeLog(const QString &name = QStringLiteral("LOGFILE.TXT")) const
    {
        const QString path = QDir(m_root).filePath(name);
        writeFile(path, LogText::join(m_generation, m_lines).toUtf8());
        return path;
    }

    static QByteArray recordingBytes(const QString &name, qint64 bytes = 4096)
    {
        QByteArray data = name.toUtf8();
        data.resize(bytes, '\x11');
        return data;
    }

private:
    void writeRecording(const QString &folder, const QString &file, const QString &date,
                        const QString &time)
    {
        const QString path =
            QDir(m_root).filePath(folder.isEmpty() ? file : folder + u'/' + file);
        writeFile(path, recordingBytes(file));
        QFile f(path);
        if (f.open(QIODevice::ReadWrite)) {
            const QDate day =
                QDate::fromString(date, QStringLiteral("dd.MM.yy")).addYears(100);
            f.setFileTime(QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm:ss")),
                                    QTimeZone::utc()),
                          QFileDevice::FileModificationTime);
        }
    }

    QString m_root;
    LogGeneration m_generation;
    QStringList m_lines;
};

} // namespace tessivar::test
