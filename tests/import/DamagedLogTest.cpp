// Logs damaged the way cards damage them: stretches of zero bytes left by a power cut, and
// recording names that would lead out of the card's folders. Each keeps the sessions
// around the damage, counts the damaged lines and names them.
#include "LogFixture.h"

#include "import/LogFileReader.h"
#include "import/SessionImportRecord.h"

namespace tessivar::test {
namespace {

using namespace LogText;

QByteArray utf8(const QString &line)
{
    return line.toUtf8() + '\n';
}
QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

const QString D1 = QStringLiteral("01.05.19");
const QString D2 = QStringLiteral("02.05.19");
const QString D3 = QStringLiteral("03.05.19");

QByteArray autoSession(const QString &date, const QString &code, const QStringList &files,
                       const QString &endDate)
{
    QByteArray bytes = utf8(autoOn(date, QStringLiteral("20:00:00"), code));
    int minute = 0;
    for (const QString &file : files)
        bytes += utf8(rec(date, QStringLiteral("21:%1:00").arg(minute++, 2, 10, QChar(u'0')),
                          file));
    return bytes + utf8(autoOff(endDate, QStringLiteral("06:00:00")));
}

struct DamagedLog {
    const char *name;
    LogGeneration generation;
    QByteArray body;        // the lines after the first, zero bytes and all
    QList<int> types;       // "recmode" of each session listed
    QList<int> recordings;  // recordings of each session
    int damagedLines;
    QStringList details;    // what the error's details name; empty: no error
};

void PrintTo(const DamagedLog &c, std::ostream *os)
{
    *os << c.name;
}

QList<DamagedLog> damagedLogs()
{
    const QString ab1 = QStringLiteral("AB_001.raw");
    const QString cd1 = QStringLiteral("CD_001.raw");
    const int problem = RecordingMode::Problem;
    QList<DamagedLog> cases;

    // Line 4 is cut in its file name; the recorder started again after the zeros on the
    // same line of the file.
    cases.append({"ZerosCutARecordingLine", LogGeneration::Gen400,
                  utf8(autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")))
                      + utf8(rec(D1, QStringLiteral("21:00:00"), ab1))
                      + QByteArray("A\t01.05.19\t21:01:00\tAB_0") + zeros(600)
                      + autoSession(D2, QStringLiteral("CD"), {cd1}, D3),
                  {problem, 0}, {1, 1}, 1,
                  {QStringLiteral("Session of 01.05.19 20:00:00 (line 2): line 4 is cut off by "
                                  "zero bytes")}});
    // Zeros at the start of line 4: the session lost what stood there.
    cases.append({"ZerosBeforeALineOfASession", LogGeneration::Gen307,
                  utf8(autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")))
                      + utf8(rec(D1, QStringLiteral("21:00:00"), ab1)) + zeros(512)
                      + utf8(rec(D1, QStringLiteral("21:30:00"), QStringLiteral("AB_002.raw")))
                      + utf8(autoOff(D2, QStringLiteral("06:00:00"))),
                  {problem}, {2}, 0, {QStringLiteral("zero bytes stand before line 4")}});
    // Between two whole sessions, and at the end of the file, zeros take nothing.
    cases.append({"ZerosBetweenWholeSessions", LogGeneration::Gen400,
                  autoSession(D1, QStringLiteral("AB"), {ab1}, D2) + zeros(1024)
                      + autoSession(D2, QStringLiteral("CD"), {cd1}, D3) + zeros(300),
                  {0, 0}, {1, 1}, 0, {}});
    // A header cut after its time: its session is listed, damaged; the next imports.
    cases.append({"ZerosCutAHeader", LogGeneration::Gen400,
                  QByteArray("Timer on\t01.05.19\t22:0") + zeros(40)
                      + autoSession(D2, QStringLiteral("CD"), {cd1}, D3),
                  {problem, 0}, {0, 1}, 1,
                  {QStringLiteral("(line 2): its header is cut off by zero bytes")}});
    // A cut line between sessions damages none of them but is counted.
    cases.append({"ZerosCutALineBetweenSessions", LogGeneration::Gen307,
                  autoSession(D1, QStringLiteral("AB"), {ab1}, D2) + QByteArray("SMS se")
                      + zeros(64) + autoSession(D2, QStringLiteral("CD"), {cd1}, D3),
                  {0, 0}, {1, 1}, 1, {QStringLiteral("Line 5 is cut off by zero bytes")}});
    // A microphone test whose recording line was cut: the next recording stays a recording.
    cases.append({"ZerosCutAMicrophoneTest", LogGeneration::Gen400,
                  utf8(autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")))
                      + utf8(rec(D1, QStringLiteral("21:00:00"), ab1))
                      + utf8(QStringLiteral("Microphone-test-record"))
                      + QByteArray("A\t01.05.19\t21:3") + zeros(100)
                      + utf8(rec(D1, QStringLiteral("21:40:00"), QStringLiteral("AB_002.raw")))
                      + utf8(autoOff(D2, QStringLiteral("06:00:00"))),
                  {problem}, {2}, 1, {QStringLiteral("line 5 is cut off by zero bytes")}});
    cases.append({"OldLogCutLine", LogGeneration::Old,
                  utf8(autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")))
                      + utf8(rec(D1, QStringLiteral("21:00:00"), QStringLiteral("R-AB-001.raw")))
                      + QByteArray("A\t01.05.19\t21:0") + zeros(8) + '\n'
                      + utf8(autoOff(D2, QStringLiteral("06:00:00")))
                      + autoSession(D2, QStringLiteral("CD"), {cd1}, D3),
                  {problem, 0}, {1, 1}, 1, {QStringLiteral("line 4 is cut off by zero bytes")}});
    // Names that lead out of the card's folder are refused, each counted.
    cases.append({"NamesWithSeparatorsOrParentSteps", LogGeneration::Gen400,
                  autoSession(D1, QStringLiteral("AB"),
                              {QStringLiteral("../evil.raw"), QStringLiteral("sub/x.raw"),
                               QStringLiteral(".."), QStringLiteral("a\\b.raw"),
                               QStringLiteral("/etc/passwd"), ab1, QStringLiteral("..ok.raw")},
                              D2)
                      + autoSession(D2, QStringLiteral("CD"), {cd1}, D3),
                  {problem, 0}, {2, 1}, 5,
                  {QStringLiteral("line 3 names the file “../evil.raw”, which holds a path "
                                  "separator or a parent step")}});
    return cases;
}

class DamagedLogTable : public LogFolder, public ::testing::WithParamInterface<DamagedLog> {};

TEST_P(DamagedLogTable, KeepsTheSessionsAroundTheDamageAndCountsIt)
{
    const DamagedLog &c = GetParam();
    const QByteArray bytes = utf8(firstLine(c.generation)) + c.body;
    auto read = analyse(writeLog(bytes));
    ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
    const ParsedLog &parsed = read->parsed;

    QList<int> types;
    QList<int> recordings;
    for (const SessionImportRecord &s : parsed.sessions) {
        types << s.recmode;
        recordings << int(s.recordings.size());
        // Every session has an end the document can use, and no name leads anywhere.
        EXPECT_FALSE(s.enddate.isEmpty());
        for (const RecordingImportRecord &r : s.recordings) {
            EXPECT_FALSE(r.filename.contains(u'/') || r.filename.contains(u'\\')
                         || r.filename == QStringLiteral(".."))
                << r.filename.toStdString();
            EXPECT_FALSE(r.isTestSignal());
        }
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(recordings, c.recordings);
    EXPECT_EQ(parsed.damagedLines, c.damagedLines);
    ASSERT_EQ(parsed.error.has_value(), !c.details.isEmpty());
    if (parsed.error) {
        EXPECT_EQ(parsed.error->description,
                  QStringLiteral("The logfile was partially corrupted. Sessions with problems "
                                 "will be indicated."));
        const QString details = parsed.error->details.join(u'\n');
        for (const QString &fragment : c.details)
            EXPECT_TRUE(details.contains(fragment)) << details.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, DamagedLogTable, ::testing::ValuesIn(damagedLogs()),
                         [](const auto &info) { return std::string(info.param.name); });

class DamagedLogTest : public LogFolder {};

// Zero bytes end the line they stand in but keep the file's line numbers; a few stray
// control bytes leave a log readable, a file full of them is not one.
TEST_F(DamagedLogTest, ZeroBytesSplitLinesAndStrayBytesDoNotRefuseTheLog)
{
    const QByteArray bytes =
        QByteArray("ab\ncd") + zeros(3) + "ef\n" + zeros(2) + "\ngh\nij" + zeros(1);
    const LogLines l = LogFileReader::splitLines(QString::fromUtf8(bytes));
    EXPECT_EQ(l.lines, (QStringList{QStringLiteral("ab"), QStringLiteral("cd"),
                                    QStringLiteral("ef"), QStringLiteral("gh"),
                                    QStringLiteral("ij")}));
    EXPECT_EQ(l.numbers, (QList<int>{1, 2, 2, 4, 5}));
    EXPECT_EQ(l.cut, (QList<qsizetype>{1, 4}));
    EXPECT_EQ(l.afterZeros, (QList<qsizetype>{2, 3}));

    QByteArray stray = utf8(firstLine(LogGeneration::Gen400))
                       + autoSession(D1, QStringLiteral("AB"), {QStringLiteral("AB_001.raw")},
                                     D2);
    stray.insert(stray.indexOf("AB_001"), '\x1A');
    auto read = analyse(writeLog(stray));
    ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
    EXPECT_EQ(read->parsed.sessions.size(), 1);

    // A file of nothing but zeros holds no line.
    auto blank = analyse(writeLog(zeros(4096), QStringLiteral("BLANK.TXT")));
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(blank.error().code, LogFileReader::Empty);
}

// A damaged session may have been of a kind that writes a folder per session: it is looked
// for there first, then beside the log, and the folders searched are named when neither
// holds its files.
TEST_F(DamagedLogTest, DamagedSessionsAreLookedForInTheirFolderThenBesideTheLog)
{
    const auto damaged = [](const QString &time, const QString &code,
                            const QString &file) -> QByteArray {
        return utf8(timerOn(D1, time, code)) + utf8(rec(D1, QStringLiteral("23:00:00"), file))
               + utf8(QStringLiteral("Write error"))
               + utf8(autoOff(D2, QStringLiteral("06:00:00")));
    };
    ASSERT_TRUE(writeFile(path(QStringLiteral("20190501-2000/TI_001.raw")), "x"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("RO_001.raw")), "x"));
    const QByteArray log = utf8(firstLine(LogGeneration::Gen400))
                           + damaged(QStringLiteral("20:00:00"), QStringLiteral("TI"),
                                     QStringLiteral("TI_001.raw"))
                           + damaged(QStringLiteral("20:30:00"), QStringLiteral("RO"),
                                     QStringLiteral("RO_001.raw"))
                           + damaged(QStringLiteral("21:00:00"), QStringLiteral("GO"),
                                     QStringLiteral("GO_001.raw"));
    auto a = analyse(writeLog(log), true);
    ASSERT_TRUE(a.ok()) << a.errorMessage().toStdString();
    ASSERT_EQ(a->parsed.sessions.size(), 3);
    for (const SessionImportRecord &s : a->parsed.sessions)
        EXPECT_EQ(s.recmode, RecordingMode::Problem);
    EXPECT_EQ(a->parsed.sessions.at(0).recordings.size(), 1);
    EXPECT_EQ(a->parsed.sessions.at(1).recordings.size(), 1);
    EXPECT_TRUE(a->parsed.sessions.at(2).recordings.isEmpty());
    EXPECT_EQ(a->sessionsWithoutFiles, 1);
    ASSERT_EQ(a->missingFiles.size(), 1);
    const QString missing = a->missingFiles.first();
    EXPECT_TRUE(missing.contains(QStringLiteral("GO_001.raw"))) << missing.toStdString();
    const QString folder = path(QStringLiteral("20190501-2100"));
    EXPECT_TRUE(missing.contains(QStringLiteral("“%1”").arg(folder))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("“%1”").arg(m_dir.path())))
        << missing.toStdString();

    const RecordingFolderSearch first =
        LogFileReader::findRecordingFolder(a->parsed.sessions.at(0), m_dir.path(), 4.0f);
    EXPECT_EQ(first.found, path(QStringLiteral("20190501-2000")));
    const RecordingFolderSearch second =
        LogFileReader::findRecordingFolder(a->parsed.sessions.at(1), m_dir.path(), 4.0f);
    EXPECT_EQ(second.found, m_dir.path());
    // Up to log version 3.05 every session lies beside the log.
    EXPECT_EQ(LogFileReader::findRecordingFolder(a->parsed.sessions.at(0), m_dir.path(), 3.05f)
                  .searched,
              QStringList{m_dir.path()});
}

} // namespace
} // namespace tessivar::test
