// Reading a log file: encodings, line ends, versions, bad input and the recording-file
// check.
#include "LogFixture.h"

#include "base/TextCodec.h"
#include "import/LogFileReader.h"
#include "import/LogVersion.h"

namespace tessivar::test {
namespace {

using namespace LogText;

// One row of the version table: the first line to read and what each LogVersion function should
// return for it; an empty evVersion means no software version is expected.
struct VersionCase {
    const char *name;
    const char *firstLine;
    float logVersion;
    float logfileVersion;
    std::optional<float> evVersion;
    LogGeneration generation;
};

// Lets gtest name a failing row by its name alone instead of printing the struct's raw bytes.
void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogVersionTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(LogVersionTable, ReadsVersionsAndGeneration)
{
    const VersionCase &c = GetParam();
    const QString line = QString::fromUtf8(c.firstLine);
    EXPECT_FLOAT_EQ(LogVersion::logFileVersionFloat(line), c.logVersion);
    EXPECT_FLOAT_EQ(LogVersion::logfileVersion(line), c.logfileVersion);
    const auto ev = LogVersion::evSWVersionFloat(line);
    // Presence is compared first and the values only when both sides hold one, so an unexpected
    // empty result fails without dereferencing an empty optional.
    EXPECT_EQ(ev.has_value(), c.evVersion.has_value());
    if (ev && c.evVersion) {
        EXPECT_FLOAT_EQ(*ev, *c.evVersion);
    }
    // The generation is chosen from logFileVersionFloat, not logfileVersion; the two expected
    // values differ only in the V1.08 row (1.9999 against 1.99999), for which Gen3 is expected.
    EXPECT_EQ(LogVersion::generationForVersion(LogVersion::logFileVersionFloat(line)),
              c.generation);
}

using G = LogGeneration;
// The rows set the generation bounds: 1.9999, 3.0 and 3.05 give Gen3, 3.06 up to 3.99999 give
// Gen307, 4.00 gives Gen400, and 0, 1.0 and 5.00 give Old. A first line of one or two words reads
// as 1.0 throughout. An eight-word line takes its versions from later words, but with log version
// 3.0 it yields no software version. The NoSoftwareVersion line is the one the reader rejects as
// Defect below.
INSTANTIATE_TEST_SUITE_P(
    FirstLines, LogVersionTable,
    ::testing::Values(
        VersionCase{"Gen400", "Echovane SW2.31 Logfile 4.00", 4.0f, 4.0f, 2.31f, G::Gen400},
        // The written 3.05 is the float 3.0499999523, below the decimal bound.
        VersionCase{"Written305IsGen3", "Echovane SW1.50 Logfile 3.05", 3.05f, 3.05f, 1.5f,
                    G::Gen3},
        VersionCase{"Written306IsGen307", "Echovane SW1.60 Logfile 3.06", 3.06f, 3.06f, 1.6f,
                    G::Gen307},
        VersionCase{"Written399999IsGen307", "Echovane SW1.60 Logfile 3.99999", 3.99999f, 3.99999f,
                    1.6f, G::Gen307},
        VersionCase{"Written500IsOld", "Echovane SW5.00 Logfile 5.00", 5.0f, 5.0f, 5.0f, G::Old},
        VersionCase{"OneWord", "LOGFILE", 1.0f, 1.0f, 1.0f, G::Old},
        VersionCase{"TwoWords", "Echovane Logfile", 1.0f, 1.0f, 1.0f, G::Old},
        VersionCase{"Version108", "Echovane V1.08 Logfile", 1.9999f, 1.99999f, 1.08f, G::Gen3},
        VersionCase{"NoSoftwareVersion", "Echovane SW2.31 Logfile 1.0", 0.0f, 0.0f, std::nullopt,
                    G::Old},
        VersionCase{"EightWords", "Echovane GSM Logfile of recorder SW2.10 version 4.00", 4.0f,
                    4.0f, 2.1f, G::Gen400},
        VersionCase{"EightWordsUpToVersion3",
                    "Echovane GSM Logfile of recorder SW2.10 version 3.0", 3.0f, 3.0f,
                    std::nullopt, G::Gen3}),
    [](const auto &info) { return std::string(info.param.name); });

// Uses LogFolder's temporary folder; each test writes LOGFILE.TXT or named files into it.
class LogFileReaderTest : public LogFolder {};

TEST_F(LogFileReaderTest, LineEndsOfEveryKindParseAlike)
{
    const QStringList lines{autoOn(QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                                   QStringLiteral("AB")),
                            temp(QStringLiteral("01.05.19"), QStringLiteral("20:00:00"),
                                 QStringLiteral("12.5")),
                            rec(QStringLiteral("01.05.19"), QStringLiteral("21:00:00"),
                                QStringLiteral("AB_001.raw")),
                            autoOff(QStringLiteral("02.05.19"), QStringLiteral("06:00:00"))};
    // The log with plain "\n" ends is the reference, and it must hold one session so the
    // comparisons below are not between two empty lists.
    const LogAnalysis lf = analyseText(join(LogGeneration::Gen400, lines, QStringLiteral("\n")));
    ASSERT_EQ(lf.parsed.sessions.size(), 1);
    // Doubled ends leave empty lines between entries, and 0x2028 is the Unicode line separator.
    // Every variant must give the same sessions and the same kept lines, so the empty lines are
    // expected to vanish.
    for (const QString &end : {QStringLiteral("\r"), QStringLiteral("\r\n"),
                               QStringLiteral("\n\n"), QStringLiteral("\r\n\r\n"),
                               QString(QChar(0x2028))}) {
        const LogAnalysis other = analyseText(join(LogGeneration::Gen400, lines, end));
        // On failure the line end is printed as hex, since its raw characters would be invisible.
        EXPECT_EQ(other.parsed.sessions, lf.parsed.sessions) << end.toUtf8().toHex().constData();
        EXPECT_EQ(other.file.lines.lines, lf.file.lines.lines);
    }
}

TEST_F(LogFileReaderTest, LineNumbersCountEveryLineEndOnce)
{
    const LogLines l = LogFileReader::splitLines(QStringLiteral("ab\r\ncd\n\nx\ref\r\n"));
    EXPECT_EQ(l.lines, (QStringList{QStringLiteral("ab"), QStringLiteral("cd"),
                                    QStringLiteral("ef")}));
    EXPECT_EQ(l.numbers, (QList<int>{1, 2, 5}));
}

TEST_F(LogFileReaderTest, MacRomanLogReadsMicroSignAndUmlauts)
{
    // The filecode, a recording length and a free text line all hold characters outside ASCII, so
    // each field read back shows whether the bytes were decoded as Mac OS Roman.
    const QString text = join(LogGeneration::Gen400,
        {autoOn(QStringLiteral("01.05.19"), QStringLiteral("20:00:00"), QStringLiteral("Mü")),
         rec(QStringLiteral("01.05.19"), QStringLiteral("21:00:00"), QStringLiteral("Mü_001.raw"),
             QStringLiteral("500µs")),
         autoOff(QStringLiteral("02.05.19"), QStringLiteral("06:00:00")),
         QStringLiteral("Prüfung ÄÖÜ ß")});
    const QByteArray bytes = TextCodec::encode(text, TextEncoding::MacRoman);
    // The bytes must not be valid UTF-8; otherwise a reader that only tried UTF-8 would pass this
    // test too.
    ASSERT_TRUE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
    auto a = analyse(writeLog(bytes));
    ASSERT_TRUE(a.ok()) << a.errorMessage().toStdString();
    ASSERT_EQ(a->parsed.sessions.size(), 1);
    EXPECT_EQ(a->parsed.sessions.first().filecode, QStringLiteral("Mü"));
    EXPECT_EQ(a->parsed.sessions.first().recordings.first().length, QStringLiteral("500µs"));
    // The last line is no log entry but is still kept among the file's lines.
    EXPECT_EQ(a->file.lines.lines.last(), QStringLiteral("Prüfung ÄÖÜ ß"));
}

TEST_F(LogFileReaderTest, UnicodeLogsReadByTheirMarksOrAsUtf8)
{
    // The same two lines are encoded four ways, and each must read back to identical text.
    const QString text = join(LogGeneration::Gen400, {QStringLiteral("Prüfung µ")});
    QByteArray utf8Bom("\xEF\xBB\xBF");
    utf8Bom += text.toUtf8();
    // A character cut off by the end of a copied file does not turn the log into Mac OS
    // Roman.
    QByteArray cut = text.toUtf8() + QByteArray("\xC3");
    // The stray byte in cut comes after the final line end that join adds, so it stands alone
    // after the last line and the expected list still holds only the two lines.
    for (const QByteArray &bytes :
         {text.toUtf8(), utf8Bom, TextCodec::encode(text, TextEncoding::Utf16), cut}) {
        // read is checked here only for the lines it returns, without parsing sessions.
        auto read = LogFileReader::read(writeLog(bytes));
        ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
        // The first line must come back exactly as firstLine(Gen400) writes it.
        EXPECT_EQ(read->lines.lines, (QStringList{LogText::firstLine(LogGeneration::Gen400),
                                                  QStringLiteral("Prüfung µ")}));
    }
}

TEST_F(LogFileReaderTest, BadFilesGiveClearErrors)
{
    // One bad input: the bytes written, the LogFileReader error code expected and a piece of text
    // the message must contain.
    struct Bad {
        const char *name;
        QByteArray bytes;
        int code;
        QString fragment;
    };
    // No bytes and only empty or one-character lines both give Empty. The NoSoftwareVersion first
    // line reads as version 0 in the table above, and its file is rejected as Defect. The binary
    // row passes its size, 18, because the literal holds zero bytes that would otherwise end it
    // early. That literal is also split after \x7F so the letters after it, being hex digits, are
    // not taken into that escape.
    const QList<Bad> bad{
        {"Empty", QByteArray(), LogFileReader::Empty,
         QStringLiteral("Logfile.txt seems to be empty. No lines were read.")},
        {"OnlyShortLines", QByteArray("a\n\nb\r\n"), LogFileReader::Empty,
         QStringLiteral("Logfile.txt seems to be empty.")},
        {"Binary", QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00garbage\n", 18),
         LogFileReader::Unreadable, QStringLiteral("is not a text file")},
        {"NoSoftwareVersion", QByteArray("Echovane SW2.31 Logfile 1.0\nAuto on\t01.05.19\n"),
         LogFileReader::Defect,
         QStringLiteral("The Logfile seems to be a wrong logfile or has a massive defect. "
                        "Cancelling session import.")},
    };
    for (const Bad &b : bad) {
        // Each row gets its own file name, so an Unreadable message must name that row's own path.
        const QString p = writeLog(b.bytes, QString::fromLatin1(b.name) + QStringLiteral(".TXT"));
        auto result = analyse(p);
        ASSERT_FALSE(result.ok()) << b.name;
        EXPECT_EQ(result.error().code, b.code) << b.name;
        EXPECT_TRUE(result.errorMessage().contains(b.fragment))
            << b.name << ": " << result.errorMessage().toStdString();
        if (b.code == LogFileReader::Unreadable) {
            EXPECT_TRUE(result.errorMessage().contains(p)) << b.name;
        }
    }
    // The folder "nothing" is never created, so the file cannot be opened; this also counts as
    // Unreadable, and the message must name the path.
    auto missing = analyse(path(QStringLiteral("nothing/LOGFILE.TXT")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, LogFileReader::Unreadable);
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("nothing/LOGFILE.TXT")));

    // alertTitle is checked by code alone; the message is left empty.
    EXPECT_EQ(LogFileReader::alertTitle(Error(QString(), LogFileReader::Empty)),
              QStringLiteral("Logfile empty"));
    EXPECT_EQ(LogFileReader::alertTitle(Error(QString(), LogFileReader::Defect)),
              QStringLiteral("Defect Logfile"));
}

// What the open panel gives: a folder holding the log (in any case), a file named as a log,
// or something else, which is named with its problem.
TEST_F(LogFileReaderTest, ChosenFolderOrFileFindsTheLog)
{
    // card holds the log in upper case and copied holds it in mixed case, so the search in a
    // folder must match the name in either case.
    const QString card = path(QStringLiteral("card"));
    const QString copied = path(QStringLiteral("copied"));
    ASSERT_TRUE(writeFile(QDir(card).filePath(QStringLiteral("LOGFILE.TXT")), "x"));
    ASSERT_TRUE(writeFile(QDir(copied).filePath(QStringLiteral("Logfile.txt")), "x"));
    // A file named like a log but not exactly LOGFILE.TXT must be accepted when it is chosen
    // directly.
    ASSERT_TRUE(writeFile(path(QStringLiteral("LogFile-copy.txt")), "x"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("notes.txt")), "x"));
    // writeFile creates folders only for files it writes, so the empty folder needs its own
    // mkpath.
    QDir().mkpath(path(QStringLiteral("empty")));

    struct Case {
        QString chosen;
        QString log;        // the file found; empty: an error
        int code = 0;       // the error's code
        QString named;      // what the error names
    };
    // A file not named as a log gives NotALog and a folder without the log gives NoLogInFolder. A
    // path that does not exist is treated as a folder, so Unreadable names the log expected inside
    // it, gone/LOGFILE.TXT.
    const QList<Case> cases{
        {card, QDir(card).filePath(QStringLiteral("LOGFILE.TXT")), 0, {}},
        {copied, QDir(copied).filePath(QStringLiteral("Logfile.txt")), 0, {}},
        {path(QStringLiteral("LogFile-copy.txt")), path(QStringLiteral("LogFile-copy.txt")), 0,
         {}},
        // Named as a log: read as it is, and its absence reported by the reader.
        {path(QStringLiteral("logfile.txt")), path(QStringLiteral("logfile.txt")), 0, {}},
        {path(QStringLiteral("notes.txt")), {}, LogFileReader::NotALog,
         path(QStringLiteral("notes.txt"))},
        {path(QStringLiteral("empty")), {}, LogFileReader::NoLogInFolder,
         path(QStringLiteral("empty"))},
        {path(QStringLiteral("gone")), {}, LogFileReader::Unreadable,
         path(QStringLiteral("gone/LOGFILE.TXT"))},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE adds the chosen path to every failure inside this iteration.
        SCOPED_TRACE(c.chosen.toStdString());
        const auto log = LogFileReader::logFileForChosenItem(c.chosen);
        // An empty expected log marks a row that must fail.
        if (!c.log.isEmpty()) {
            ASSERT_TRUE(log.ok()) << log.errorMessage().toStdString();
            EXPECT_EQ(log.value(), c.log);
            continue;
        }
        ASSERT_FALSE(log.ok());
        EXPECT_EQ(log.error().code, c.code);
        EXPECT_TRUE(log.errorMessage().contains(c.named)) << log.errorMessage().toStdString();
        // No error may name a chosen file as if it were a folder, so "notes.txt/" must not appear
        // in any failing row's message.
        EXPECT_FALSE(log.errorMessage().contains(QStringLiteral("notes.txt/")));
    }
    EXPECT_EQ(LogFileReader::alertTitle(Error(QString(), LogFileReader::NotALog)),
              QStringLiteral("Not a log file"));
}

// Sessions whose first (or, in a session folder, second) recording exists keep their
// recordings; the others are emptied and counted.
TEST_F(LogFileReaderTest, RecordingFileCheckLooksWhereTheRecorderWrote)
{
    const QString d1 = QStringLiteral("01.05.19");
    // Builds one session: its header, then one recording line per file at 21:10, 21:11 and onward,
    // then an Auto off line.
    const auto session = [](const QString &header, const QStringList &files) {
        QStringList lines{header};
        int minute = 10;
        for (const QString &f : files)
            lines << rec(QStringLiteral("01.05.19"), QStringLiteral("21:%1:00").arg(minute++), f);
        lines << autoOff(QStringLiteral("02.05.19"), QStringLiteral("06:00:00"));
        return lines;
    };
    // Automatic session: beside the log, even in a 4.00 log.
    ASSERT_TRUE(writeFile(path(QStringLiteral("AU_001.raw")), "x"));
    // Timer session of 20:30: in 20190501-2030, where only the second file exists.
    ASSERT_TRUE(writeFile(path(QStringLiteral("20190501-2030/TI_002.raw")), "x"));
    // A timer session whose files are nowhere.
    QStringList lines = session(autoOn(d1, QStringLiteral("20:00:00"), QStringLiteral("AU")),
                                {QStringLiteral("AU_001.raw")});
    // The TI folder name joins the header date 01.05.19 as 20190501 and the time 20:30 as 2030.
    // Keeping both recordings shows that the second file in that folder is enough.
    lines += session(timerOn(d1, QStringLiteral("20:30:00"), QStringLiteral("TI")),
                     {QStringLiteral("TI_001.raw"), QStringLiteral("TI_002.raw")});
    // GO has no files anywhere and AX_001.raw was never written beside the log, so these two
    // sessions are emptied and counted.
    lines += session(timerOn(d1, QStringLiteral("21:30:00"), QStringLiteral("GO")),
                     {QStringLiteral("GO_001.raw"), QStringLiteral("GO_002.raw")});
    lines += session(autoOn(d1, QStringLiteral("22:00:00"), QStringLiteral("AX")),
                     {QStringLiteral("AX_001.raw")});

    // checkFiles is true here, which turns on the recording-file check that the fixture leaves off
    // by default.
    auto a = analyse(writeLog(join(LogGeneration::Gen400, lines).toUtf8()), true);
    ASSERT_TRUE(a.ok()) << a.errorMessage().toStdString();
    // All four sessions stay in the result; a missing file empties a session's recordings but does
    // not drop the session.
    ASSERT_EQ(a->parsed.sessions.size(), 4);
    EXPECT_EQ(a->parsed.sessions.at(0).recordings.size(), 1);
    EXPECT_EQ(a->parsed.sessions.at(1).recordings.size(), 2);
    EXPECT_TRUE(a->parsed.sessions.at(2).recordings.isEmpty());
    EXPECT_TRUE(a->parsed.sessions.at(3).recordings.isEmpty());
    EXPECT_EQ(a->sessionsWithoutFiles, 2);
    // recordingFilesMissingText builds the message from the count alone.
    EXPECT_EQ(LogFileReader::recordingFilesMissingText(2),
              QStringLiteral("For 2 sessions no recording files were found. These sessions "
                             "were set to zero recordings in the displayed table."));

    // Up to log version 3.05 a timer session's files lie beside the log too.
    ASSERT_TRUE(writeFile(path(QStringLiteral("TI_001.raw")), "x"));
    // Writing the Gen3 log replaces LOGFILE.TXT while the .raw files and the session folder stay;
    // only the first line differs from the Gen400 log.
    auto old = analyse(writeLog(join(LogGeneration::Gen3, lines).toUtf8()), true);
    ASSERT_TRUE(old.ok());
    // With TI_001.raw now beside the log, the timer session keeps its two recordings. GO and AX
    // still have none, so the count stays 2.
    EXPECT_EQ(old->parsed.sessions.at(1).recordings.size(), 2);
    EXPECT_EQ(old->sessionsWithoutFiles, 2);
}

} // namespace
} // namespace tessivar::test
