/*
 * Test helpers for the log reader. LogText builds tab-separated log lines in each generation's
 * words and joins them under that generation's first line. writeFile puts bytes on disk and
 * creates parent folders first. LogFolder gives each test a temporary folder: writeLog stores
 * bytes there and returns the path, and analyse runs LogFileReader::analyse on that path with
 * times in UTC.
 */
#pragma once

#include "import/LogFileReader.h"
#include "import/LogVersion.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {

// Small recorder logs written by the tests, in the words of each generation.
namespace LogText {

inline QString line(const QStringList &fields)
{
    return fields.join(u'\t');
}
// A first line of the recorder's kind for each generation.
inline QString firstLine(LogGeneration generation)
{
    switch (generation) {
    case LogGeneration::Gen400: return QStringLiteral("Echovane SW2.31 Logfile 4.00");
    case LogGeneration::Gen307: return QStringLiteral("Echovane SW1.95 Logfile 3.07");
    case LogGeneration::Gen3: return QStringLiteral("Echovane SW1.50 Logfile 3.05");
    case LogGeneration::Old: break;
    }
    return QStringLiteral("Echovane Logfile");
}
inline QString autoOn(const QString &date, const QString &time, const QString &code,
                      const QString &settings = QStringLiteral("20;27;400;16"))
{
    return line({QStringLiteral("Auto on"), date, time, code, settings});
}
inline QString timerOn(const QString &date, const QString &time, const QString &code,
                       const QString &settings = QStringLiteral("20;27;400;16"))
{
    return line({QStringLiteral("Timer on"), date, time, code, settings});
}
inline QString rec(const QString &date, const QString &time, const QString &file,
                   const QString &length = QStringLiteral("2.0s"))
{
    return line({QStringLiteral("A"), date, time, file, length});
}
inline QString temp(const QString &date, const QString &time, const QString &celsius)
{
    return line({QStringLiteral("T"), date, time, celsius});
}
inline QString autoOff(const QString &date, const QString &time)
{
    return line({QStringLiteral("Auto off"), date, time});
}

// The line end follows every line, the last one included; join(Gen400, {"x"}) gives "Echovane
// SW2.31 Logfile 4.00\nx\n".
inline QString join(LogGeneration generation, const QStringList &lines,
                    const QString &lineEnd = QStringLiteral("\n"))
{
    return (QStringList{firstLine(generation)} + lines).join(lineEnd) + lineEnd;
}

} // namespace LogText

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first so nested names such as "20190501-2030/TI_002.raw" can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Returns false on an open error or a short write; Truncate lets a test rewrite LOGFILE.TXT
    // with new content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// A temporary folder to write logs into and read them back with the log reader.
class LogFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name = QStringLiteral("LOGFILE.TXT")) const
    {
        return m_dir.filePath(name);
    }
    QString writeLog(const QByteArray &bytes, const QString &name = QStringLiteral("LOGFILE.TXT"))
    {
        const QString p = path(name);
        // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }
    // Reads and parses without looking for recording files; times read in UTC.
    Result<LogAnalysis> analyse(const QString &p, bool checkFiles = false)
    {
        LogFileReader::Options options;
        options.checkFiles = checkFiles;
        options.zone = QTimeZone::utc();
        return LogFileReader::analyse(p, options);
    }
    LogAnalysis analyseText(const QString &text)
    {
        auto result = analyse(writeLog(text.toUtf8()));
        EXPECT_TRUE(result.ok()) << result.errorMessage().toStdString();
        // After a failure a default LogAnalysis is returned, so the caller goes on checking an
        // empty result.
        return result.ok() ? result.value() : LogAnalysis{};
    }

    QTemporaryDir m_dir;
};

} // namespace tessivar::test
