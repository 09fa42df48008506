// Reading recorder folders without a document: the XML descriptions, the date finder, the
// log scan and the session worked out of a folder.
#include "FolderRecorderFixture.h"

#include "import/FolderRecorderReader.h"
#include "import/FolderRecorderSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

using namespace FolderRecorder;

// All planning and expected times use UTC, which is why a plan's time zone text is "0".
const QTimeZone Utc = QTimeZone::utc();

// Shorthand for a UTC time in June 2021, the month every fixture uses.
QDateTime at(int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(2021, 6, d), QTime(h, mi, s), Utc);
}

class FolderRecorderReaderTest : public ::testing::Test {
protected:
    // Writes a file into the temporary folder, failing the test if writing fails, and returns its
    // full path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(writeFixtureFile(path, bytes));
        return path;
    }
    QTemporaryDir m_dir;
};

// Outside files are refused with the file's name and the reason; none is silently taken.
TEST_F(FolderRecorderReaderTest, BadXmlFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // A valid description for recording "a"; the truncated case uses its first half.
    const QByteArray good = recordingXml({QStringLiteral("a")});
    // Each case must be refused with an error naming the file and the reason. The cases are an
    // external entity in a DOCTYPE, half a file, 1 MiB of padding plus tags (over the 1 MB limit),
    // ten binary bytes starting with a NUL, and an empty file.
    const QList<Case> cases = {
        {"entity.xml",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<r><Filename>&x;</Filename></r>",
         "document type"},
        {"truncated.xml", good.left(good.size() / 2), "not well-formed"},
        {"huge.xml",
         "<r><Filename>a.wav</Filename><Pad>" + QByteArray(1024 * 1024, 'x') + "</Pad></r>",
         "larger than 1 MB"},
        {"binary.xml", QByteArray("\x00\x01\x02garbage", 10), "not well-formed"},
        {"empty.xml", QByteArray(), "not well-formed"},
    };
    for (const Case &c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        auto read = readRecordingXml(path);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.errorMessage().contains(path)) << c.name;
        EXPECT_TRUE(read.errorMessage().contains(QLatin1String(c.reason)))
            << c.name << ": " << read.errorMessage().toStdString();
    }
    // Well formed but without "Filename": no recording and no complaint.
    auto other = readRecordingXml(write(QStringLiteral("other.xml"), "<r><DateTime/></r>"));
    ASSERT_TRUE(other.ok());
    // An ok result with an empty optional is how "not a recording" differs from "broken file".
    EXPECT_FALSE(other->has_value());
}

// Each element is the first of its name anywhere below the root, with all its text.
TEST_F(FolderRecorderReaderTest, ElementsAreTheFirstOfTheirNameAnywhere)
{
    // The first Filename in document order is the nested x.wav, not the later y.wav. The first
    // DateTime is the one inside Meta, with its child's text joined in, so "22:00:00" is kept.
    auto read = readRecordingXml(write(
        QStringLiteral("nested.xml"),
        "<r><Meta><DateTime>01.06.2021 <b>22:00:00</b></DateTime></Meta>"
        "<DateTime>02.06.2021 01:00:00</DateTime><File><Filename>x.wav</Filename></File>"
        "<Filename>y.wav</Filename></r>"));
    ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->filename, QStringLiteral("x.wav"));
    EXPECT_EQ((*read)->dateTime, QStringLiteral("01.06.2021 22:00:00"));
    EXPECT_FALSE((*read)->temperature.has_value());
    // With no GPS element, hasGps stays false.
    EXPECT_FALSE((*read)->hasGps);
}

TEST_F(FolderRecorderReaderTest, PositionGivesCoordinatesOnlyAsTwoParts)
{
    struct Case {
        const char *name;
        QString gps;
        QString latitude;
        QString longitude;
    };
    // Only the first case gives coordinates, split at its single blank. A double blank, text with
    // no Position element, a Position without Valid, and Valid "no" with non-numeric parts all
    // leave both empty.
    const QList<Case> cases = {
        {"position", QStringLiteral("<Valid>yes</Valid><Position>47.5 8.25</Position>"),
         QStringLiteral("47.5"), QStringLiteral("8.25")},
        {"two blanks", QStringLiteral("<Valid>yes</Valid><Position>47.5  8.25</Position>"), {},
         {}},
        {"text only", QStringLiteral("47.5 8.25"), {}, {}},
        {"position alone", QStringLiteral("<Position>47.5 8.25</Position>"), {}, {}},
        {"not numbers", QStringLiteral("<Valid>no</Valid><Position>N/A N/A</Position>"), {}, {}},
    };
    for (const Case &c : cases) {
        FixtureRecording r{QStringLiteral("rec")};
        r.dateTime = QStringLiteral("01.06.2021 22:00:00");
        r.gps = c.gps;
        const QString folder = m_dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeRecorderFolder(folder, {r}));
        // planSession gets the reading, an empty second argument, the time zone, and the present
        // moment used when no date is found.
        const FolderSessionPlan plan =
            planSession(readFolder(folder, QLocale::c()), {}, Utc, at(15, 12, 0));
        ASSERT_EQ(plan.recordings.size(), 1) << c.name;
        EXPECT_EQ(plan.recordings[0].latitude, c.latitude) << c.name;
        EXPECT_EQ(plan.recordings[0].longitude, c.longitude) << c.name;
    }
}

TEST(FolderRecorderDates, FindsTheFirstDateAndTimeRun)
{
    struct Case {
        QString line;
        qsizetype position;  // -1: none
        QString text;
        QDateTime value;
    };
    // Positions are character offsets into the line: "001234 " is 7 characters, "Idle since " 11,
    // "sleeping until " 15. Day-first, ISO, and single-digit day, month and hour forms are all
    // found, and seconds may be absent. In the fourth line, "32.13.2021" (10), a blank (1),
    // "10:00:00" (8) and " then " (6) add up to 25. The last two lines hold no date, although one
    // has a number and a time.
    const QList<Case> cases = {
        {QStringLiteral("001234 01.06.2021 21:30:05 wakeup"), 7,
         QStringLiteral("01.06.2021 21:30:05"), at(1, 21, 30, 5)},
        {QStringLiteral("Idle since 2021-06-02 04:10:00"), 11,
         QStringLiteral("2021-06-02 04:10:00"), at(2, 4, 10)},
        {QStringLiteral("sleeping until 2.6.2021 5:07"), 15, QStringLiteral("2.6.2021 5:07"),
         at(2, 5, 7)},
        // No valid day: the next run counts.
        {QStringLiteral("32.13.2021 10:00:00 then 03.06.2021 10:00:00"), 25,
         QStringLiteral("03.06.2021 10:00:00"), at(3, 10, 0)},
        {QStringLiteral("wakeup"), -1, {}, {}},
        {QStringLiteral("battery 12.6 V at 22:00"), -1, {}, {}},
    };
    for (const Case &c : cases) {
        const auto found = findDate(c.line, Utc);
        // A negative position marks a line in which nothing may be found.
        if (c.position < 0) {
            EXPECT_FALSE(found.has_value()) << c.line.toStdString();
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.line.toStdString();
        EXPECT_EQ(found->position, c.position) << c.line.toStdString();
        EXPECT_EQ(found->text, c.text) << c.line.toStdString();
        EXPECT_EQ(found->value, c.value) << c.line.toStdString();
    }
}

TEST(FolderRecorderLog, ScanTakesTheLastStartBeforeAndTheFirstEndAfterTheReference)
{
    // The second line carries two dates, and the bare "wakeup" line carries none.
    const QStringList log = {
        QStringLiteral("A00001 01.06.2021 20:00:00 wakeup"),
        QStringLiteral("A00002 01.06.2021 20:05:00 sleeping until 01.06.2021 21:00:00"),
        QStringLiteral("wakeup"),  // no date: noted, otherwise ignored
        QStringLiteral("B00003 01.06.2021 21:00:00 record mode started"),
        QStringLiteral("B00004 02.06.2021 05:00:00 shutdown"),
        QStringLiteral("C00005 02.06.2021 20:00:00 wakeup"),
        QStringLiteral("C00006 03.06.2021 05:00:00 shutdown"),
    };
    struct Case {
        const char *name;
        QDateTime reference;
        QDateTime start;
        QDateTime end;
        QString filecode;
    };
    // For "first night", the reference is 21:30 on 1 June. The last start before it is B00003 at
    // 21:00, and the first end after it is B00004 at 05:00 the next day. For "second night", 21:00
    // on 2 June gives C00005 at 20:00 and C00006.
    const QList<Case> cases = {
        {"first night", at(1, 21, 30), at(1, 21, 0), at(2, 5, 0), QStringLiteral("BLB00003")},
        {"second night", at(2, 21, 0), at(2, 20, 0), at(3, 5, 0), QStringLiteral("BLC00005")},
        // The first start line already lies after the first recording: the scan stops.
        {"before the log", at(1, 19, 0), {}, {}, DefaultFilecode},
        // No dated recording: every start counts, no end stops the scan.
        {"no reference", {}, at(2, 20, 0), at(3, 5, 0), QStringLiteral("BLC00005")},
    };
    for (const Case &c : cases) {
        const LogScan scan = scanLog(log, c.reference, Utc);
        EXPECT_EQ(scan.start, c.start) << c.name;
        EXPECT_EQ(scan.end, c.end) << c.name;
        EXPECT_EQ(scan.filecode, c.filecode) << c.name;
    }
    // Only the bare "wakeup" line lacks a date, so the count is 1.
    EXPECT_EQ(scanLog(log, at(1, 21, 30), Utc).linesWithoutDate, 1);
    // End lines before any start line are not end lines.
    const LogScan endFirst = scanLog({QStringLiteral("X 01.06.2021 05:00:00 shutdown")},
                                     at(1, 21, 0), Utc);
    EXPECT_FALSE(endFirst.end.isValid());
}

// A start line whose date is not in the day-first pattern is accepted (its code counts) but
// gives no start; the session then keeps the time of its first recording.
TEST(FolderRecorderLog, StartInAnotherPatternKeepsOnlyItsCode)
{
    const LogScan scan =
        scanLog({QStringLiteral("ISO123 2021-06-01 20:00:00 wakeup")}, at(1, 21, 0), Utc);
    EXPECT_FALSE(scan.start.isValid());
    EXPECT_EQ(scan.filecode, QStringLiteral("BLISO123"));
}

TEST_F(FolderRecorderReaderTest, FolderGivesItsSessionInNameOrder)
{
    // Names sort otherwise than times; the names decide, case aside.
    QList<FixtureRecording> recordings(4);
    // Sorted without regard to case, the order is A_rec, b_rec, c_rec, d_rec, while by time b_rec
    // at 21:00 comes first.
    recordings[0] = {QStringLiteral("b_rec"), QStringLiteral("01.06.2021 21:00:00")};
    recordings[1] = {QStringLiteral("A_rec"), QStringLiteral("01.06.2021 23:00:00")};
    recordings[2] = {QStringLiteral("c_rec"), QStringLiteral("01.06.2021 22:00:00")};
    recordings[3] = {QStringLiteral("d_rec"), std::nullopt};
    recordings[0].temperature = QStringLiteral("12.7");
    recordings[1].temperature = QStringLiteral("-3.5");
    recordings[2].soundBytes = -1;  // the sound is missing
    recordings[3].soundBytes = -1;
    recordings[3].samplerate = QStringLiteral("250000");
    const QString folder = m_dir.filePath(QStringLiteral("night"));
    ASSERT_TRUE(writeRecorderFolder(folder, recordings));
    // notes.XML, with its upper-case extension, and the binary "._A_rec.xml" must both be skipped,
    // neither read nor reported: four recordings and no bad files.
    write(QStringLiteral("night/notes.XML"), "<r><Filename>n.wav</Filename></r>");
    write(QStringLiteral("night/._A_rec.xml"), QByteArray("\0\5\26\7 metadata", 14));

    const FolderReading reading = readFolder(folder, QLocale(QLocale::English));
    ASSERT_EQ(reading.recordings.size(), 4);
    EXPECT_TRUE(reading.badFiles.isEmpty());
    EXPECT_EQ(reading.recordings[0].filename, QStringLiteral("A_rec.wav"));
    // The session start is A_rec's time, first by name, even though b_rec is earlier.
    EXPECT_EQ(reading.sessionStart, QStringLiteral("01.06.2021 23:00:00"));
    EXPECT_EQ(reading.sessionEnd, QString());  // the last file by name has no time

    const FolderSessionPlan plan = planSession(reading, {}, Utc, at(15, 12, 0));
    EXPECT_EQ(plan.start, at(1, 23, 0));
    EXPECT_FALSE(plan.end.isValid());
    EXPECT_EQ(plan.filecode, DefaultFilecode);
    // Here the sample date is noon of the start's day: 23:00 on 1 June gives 12:00 on 1 June.
    EXPECT_EQ(plan.sampledate, at(1, 12, 0));
    // Only d_rec has rate 250000; the others keep 312500.
    EXPECT_EQ(plan.samplerate, 250000);  // the last file's rate
    EXPECT_EQ(plan.timeZone, QStringLiteral("0"));
    EXPECT_FALSE(plan.incorrectDate);
    // -3.5 becomes -3 and 12.7 becomes 12: the fraction is cut toward zero.
    EXPECT_EQ(plan.recordings[0].temperature, -3.0f);
    EXPECT_EQ(plan.recordings[1].temperature, 12.0f);
    // b_rec has 625000 bytes. The expected 1.25 is those bytes over 500000, twice the session rate
    // of 250000, not twice b_rec's own 312500.
    EXPECT_FLOAT_EQ(plan.recordings[1].length, 625000.0f / 500000.0f);
    EXPECT_EQ(plan.recordings[1].recordingTime, at(1, 21, 0));
    EXPECT_EQ(plan.recordings[2].length, 0.0f);  // missing sound
    // c_rec has no sound but keeps its time; d_rec has neither.
    EXPECT_TRUE(plan.recordings[2].recordingTime.isValid());
    EXPECT_FALSE(plan.recordings[3].recordingTime.isValid());  // no time, no sound
    // A missing sound file does not count as a missing rate.
    EXPECT_EQ(plan.recordingsWithoutRate, 0);
}

TEST_F(FolderRecorderReaderTest, NoSampleRateGivesLengthZeroAndIsCounted)
{
    // "0" is written as a zero rate, while a null string leaves the Samplerate element out. The
    // folder names "rate0" and "rate" keep the two runs apart.
    for (const QString &rate : {QStringLiteral("0"), QString()}) {
        FixtureRecording r{QStringLiteral("rec"), QStringLiteral("01.06.2021 21:00:00")};
        r.samplerate = rate;
        FixtureRecording second = r;
        second.name = QStringLiteral("rec2");
        const QString folder = m_dir.filePath(QStringLiteral("rate") + rate);
        ASSERT_TRUE(writeRecorderFolder(folder, {r, second}));
        const FolderSessionPlan plan =
            planSession(readFolder(folder, QLocale::c()), {}, Utc, at(15, 12, 0));
        ASSERT_EQ(plan.recordings.size(), 2);
        EXPECT_EQ(plan.recordings[0].length, 0.0f);
        EXPECT_EQ(plan.recordings[1].length, 0.0f);
        EXPECT_EQ(plan.recordingsWithoutRate, 2);
    }
}

TEST_F(FolderRecorderReaderTest, FolderWithoutDatesTakesThePresentMoment)
{
    const QString folder = m_dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const FolderSessionPlan plan =
        planSession(readFolder(folder, QLocale::c()), {}, Utc, at(15, 12, 0));
    // An existing but empty folder gives incorrectDate, the present moment passed in as start, and
    // no listing error.
    EXPECT_TRUE(plan.incorrectDate);
    EXPECT_EQ(plan.start, at(15, 12, 0));
    EXPECT_TRUE(plan.listingError.isEmpty());

    // A folder that does not exist gives a listing error naming it.
    const FolderReading missing = readFolder(m_dir.filePath(QStringLiteral("gone")), QLocale::c());
    EXPECT_TRUE(missing.listingError.contains(QStringLiteral("gone")));
}

TEST_F(FolderRecorderReaderTest, LogIsReadWithItsEncodingAndRefusedWhenHuge)
{
    // A missing log is not an error: the result is ok and holds no text.
    EXPECT_FALSE(readLog(m_dir.filePath(QStringLiteral("none.log")))->has_value());
    // The non-ASCII byte must come out as the character in the expected text below, so the log's
    // encoding matters.
    const QString roman = write(QStringLiteral("roman.log"), "Temp 12\xA1" "C\r\nwakeup\r\n");
    auto text = readLog(roman);
    ASSERT_TRUE(text.ok());
    // Carriage returns are dropped, and an empty last element follows the final line break.
    EXPECT_EQ(splitLines(**text),
              QStringList({QStringLiteral("Temp 12°C"), QStringLiteral("wakeup"), QString()}));

    QFile huge(m_dir.filePath(QStringLiteral("huge.log")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // resize makes the file one byte over MaxLogBytes without writing content. Such a file must be
    // refused with its name.
    ASSERT_TRUE(huge.resize(MaxLogBytes + 1));
    huge.close();
    auto refused = readLog(huge.fileName());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(huge.fileName()));
}

} // namespace
} // namespace tessivar::test
