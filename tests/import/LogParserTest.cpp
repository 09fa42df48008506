// The four log parsers on small logs written in each generation, read through the log
// reader so that the dispatch by the first line is part of every case.
#include "LogFixture.h"

#include "import/LogParser.h"

namespace tessivar::test {
namespace {

using namespace LogText;

// D1 and D2 are consecutive days; most sessions run from 20:00 on D1 to 06:00 on D2.
const QString D1 = QStringLiteral("01.05.19");
const QString D2 = QStringLiteral("02.05.19");

// One session reduced to the fields compared. describe turns each into text, so all sessions of a
// case are compared as one string.
struct ExpectedSession {
    QString start;           // "startdate starttime"
    QString end;             // "enddate endtime"
    int recmode = 0;
    QStringList recordings;  // "filename:length"
    int temperatures = 0;    // -1: the key is absent
    QString filecode;        // empty: not checked
};

// Whether the parse result must carry an error: Corrupt means parsed.error must be set.
enum class Err { None, Corrupt };

// One table row. The generation picks the first line written, and through it the parser that reads
// the rest.
struct ParseCase {
    const char *name;
    LogGeneration generation;
    QStringList lines;
    QList<ExpectedSession> sessions;
    Err error = Err::None;
};

// Example: "01.05.19 20:00:00 -> 02.05.19 06:00:00 type 0 recs [AB_001.raw:2.0s] temps 1 code AB".
QString describe(const ExpectedSession &s)
{
    return QStringLiteral("%1 -> %2 type %3 recs [%4] temps %5 code %6")
        .arg(s.start, s.end)
        .arg(s.recmode)
        .arg(s.recordings.join(u", "))
        .arg(s.temperatures)
        .arg(s.filecode);
}

// Builds the same view from a parsed record. A session without a temperature list gives -1. The
// filecode is copied only when withCode is set, so rows that leave it empty match whatever was
// read.
ExpectedSession actual(const SessionImportRecord &s, bool withCode)
{
    ExpectedSession e;
    e.start = s.startdate + u' ' + s.starttime;
    e.end = s.enddate + u' ' + s.endtime;
    e.recmode = s.recmode;
    for (const RecordingImportRecord &r : s.recordings)
        e.recordings << r.filename + u':' + r.length;
    e.temperatures = s.temperatures ? int(s.temperatures->size()) : -1;
    if (withCode)
        e.filecode = s.filecode;
    return e;
}

// Rec1 uses rec's default length, so these recordings appear as "name:2.0s" in the expected lists.
const QString Rec1 = rec(D1, QStringLiteral("21:00:00"), QStringLiteral("AB_001.raw"));
const QString Rec2 = rec(D1, QStringLiteral("22:00:00"), QStringLiteral("AB_002.raw"));
const QString Temp1 = temp(D1, QStringLiteral("20:00:00"), QStringLiteral("12.5"));
const QString Start1 = D1 + QStringLiteral(" 20:00:00");
// Off ends the first session at EndOff; Off2 ends the second session a day later.
const QString Off = autoOff(D2, QStringLiteral("06:00:00"));
const QString EndOff = D2 + QStringLiteral(" 06:00:00");
const QString EndRec1 = D1 + QStringLiteral(" 21:00:00");
const QString EndRec2 = D1 + QStringLiteral(" 22:00:00");
const QString Header1 = autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB"));
const QString Header2 = autoOn(D2, QStringLiteral("20:00:00"), QStringLiteral("CD"));
const QString Rec3 = rec(D2, QStringLiteral("21:00:00"), QStringLiteral("CD_001.raw"));
const QString Off2 = autoOff(QStringLiteral("03.05.19"), QStringLiteral("06:00:00"));
// The session after a damaged one; rows that expect it show that trouble in the first session does
// not reach the next.
const ExpectedSession Second{D2 + QStringLiteral(" 20:00:00"),
                             QStringLiteral("03.05.19 06:00:00"), 0,
                             {QStringLiteral("CD_001.raw:2.0s")}, 0, {}};
const QStringList TwoRecs{QStringLiteral("AB_001.raw:2.0s"), QStringLiteral("AB_002.raw:2.0s")};
const QStringList OneRec{QStringLiteral("AB_001.raw:2.0s")};
// Marks the following line as a test recording. The tables expect that recording's length to
// become TESTSIGNAL_ON or TESTSIGNAL_OFF, or TESTSIGNAL in Gen3 logs, depending on where it
// stands. A test after a session's end line joins the earlier session.
const QString MicTest = QStringLiteral("Microphone-test-record");
const QString TestRec = rec(D1, QStringLiteral("23:00:00"), QStringLiteral("TEST.raw"),
                            QStringLiteral("1.0s"));
// A four-field battery line; its date and time become the session's end, equal to EndOff.
const QString BatteryEnd = line({QStringLiteral("Battery"), QStringLiteral("low"), D2,
                                 QStringLiteral("06:00:00")});

// Adds a sixth header field. The table expects ROZ1 to give recmode 6, WBX 9 and an unknown value
// 0. After a GSM model line, an unknown value gives 6 in Gen400 and is ignored in Gen307.
QString withMode(const QString &header, const QString &mode)
{
    return header + u'\t' + mode;
}

// Returned by reference because ValuesIn copies the rows when the suite is instantiated. In the
// rows, Auto on gives recmode 0 and Timer on gives 3. A battery end gives 1 after Auto on and 4
// after Timer on. Not enough space gives 5 after Timer on, and 2 after Auto on either with a
// low-battery line before it or in an Old log. Most damaged sessions keep the expected 99 and end
// at their last read recording's time.
const QList<ParseCase> &cases()
{
    using G = LogGeneration;
    // Built once on the first call. Gen400 reads a session with a write error on to its last
    // recording, while Gen3 stops at the error and keeps only the recording before it. A
    // seven-character battery end time gets a trailing zero. Old rows expect no temperature list
    // (-1) and drop a " CEST" suffix from header times. In OldAutomaticSession the filecode OLD1
    // appears only in the recording name R-OLD1-001.raw.
    static const QList<ParseCase> list{
        {"AutomaticSession",
         G::Gen400,
         {Header1, Temp1, Rec1, Rec2, Off},
         {{Start1, EndOff, 0, TwoRecs, 1, QStringLiteral("AB")}}},
        {"TimerSession",
         G::Gen307,
         {timerOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")), Rec1, Off},
         {{Start1, EndOff, 3, OneRec, 0, {}}}},
        {"BatteryEndTimeOfSevenCharactersGetsAZero",
         G::Gen400,
         {Header1, Rec1,
          line({QStringLiteral("Battery"), QStringLiteral("low"), D2, QStringLiteral("06:00:0")})},
         {{Start1, EndOff, 1, OneRec, 0, {}}}},
        {"BatteryEndTimeOfEightCharactersKept",
         G::Gen307,
         {timerOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")), Rec1,
          line({QStringLiteral("Battery"), QStringLiteral("low"), D2,
                QStringLiteral("06:00:01")})},
         {{Start1, D2 + QStringLiteral(" 06:00:01"), 4, OneRec, 0, {}}}},
        {"CardFull",
         G::Gen400,
         {timerOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB")), Rec1,
          line({QStringLiteral("Not enough space"), D2, QStringLiteral("03:00:00")})},
         {{Start1, D2 + QStringLiteral(" 03:00:00"), 5, OneRec, 0, {}}}},
        {"ExternalBatteryLowOneField",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("External battery low"), Rec2, Off},
         {{Start1, EndOff, 1, TwoRecs, 0, {}}}},
        {"ExternalBatteryLowThreeFields",
         G::Gen307,
         {Header1, Rec1,
          line({QStringLiteral("External battery low"), D1, QStringLiteral("23:00:00")}), Off},
         {{Start1, EndOff, 1, OneRec, 0, {}}}},
        {"LowBatteryAndBatteryEndAddOne",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("External battery low"), Rec2, BatteryEnd},
         {{Start1, EndOff, 1, TwoRecs, 0, {}}}},
        {"CardFullWinsOverLowBattery",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("External battery low"), Rec2,
          line({QStringLiteral("Not enough space"), D2, QStringLiteral("06:00:00")})},
         {{Start1, EndOff, 2, TwoRecs, 0, {}}}},
        {"WriteErrorReadToItsEnd",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("Write error"), Rec2, Off, Header2, Rec3, Off2},
         {{Start1, EndRec2, 99, TwoRecs, 0, {}}, Second},
         Err::Corrupt},
        {"Gen3WriteErrorEndsTheBody",
         G::Gen3,
         {Header1, Rec1, QStringLiteral("Write error"), Rec2, Off, Header2, Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, 0, {}}, Second},
         Err::Corrupt},
        {"SixFieldBodyLine",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("A\tx\tx\tx\tx\tx"), Rec2, Off, Header2, Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, 0, {}}, Second},
         Err::Corrupt},
        {"LongLineAfterBodyLine",
         G::Gen307,
         {Header1, Rec1, QStringLiteral("A\t") + QString(120, u'x'), Off, Header2, Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, 0, {}}, Second},
         Err::Corrupt},
        {"BatteryLineAfterStatusLineLosesNoSession",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("External battery low"), BatteryEnd, Header2, Rec3, Off2},
         {{Start1, EndOff, 1, OneRec, 0, {}}, Second}},
        {"BatteryLineAfterBodyTestLosesNoSession",
         G::Gen400,
         {Header1, Rec1, MicTest, TestRec, QStringLiteral("TSL-Result\t12"), BatteryEnd, Header2,
          Rec3, Off2},
         {{Start1, EndOff, 1, {OneRec.first(), QStringLiteral("TEST.raw:TESTSIGNAL_ON")}, 0, {}},
          Second}},
        {"ProblemSessionStaysAtType99",
         G::Gen400,
         {Header1, Rec1, MicTest, QStringLiteral("broken"), Rec2, BatteryEnd},
         {{Start1, EndOff, 99, TwoRecs, 0, {}}}},
        {"HeaderWithoutEndLineLosesNoSession",
         G::Gen400,
         {Header1, Rec1, Header2, Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, 0, {}}, Second},
         Err::Corrupt},
        {"OneFieldBatteryLineBeforeNextHeaderEndsTheSession",
         G::Gen400,
         {Header1, Rec1, Rec2, QStringLiteral("Battery"), Header2, Rec3, Off2},
         {{Start1, EndRec2, 1, TwoRecs, 0, {}}, Second}},
        {"LogCutInsideALine",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("A\t01.05.19\t22:0")},
         {{Start1, EndRec1, 99, OneRec, 0, {}}},
         Err::Corrupt},
        {"LogEndsInsideABody",
         G::Gen307,
         {Header1, Rec1},
         {{Start1, EndRec1, 99, OneRec, 0, {}}},
         Err::Corrupt},
        {"SixFieldHeaderModes",
         G::Gen400,
         {withMode(Header1, QStringLiteral("ROZ1")), Rec1, Off,
          withMode(Header2, QStringLiteral("WBX")), Rec3, Off2,
          withMode(
              autoOn(QStringLiteral("03.05.19"), QStringLiteral("20:00:00"), QStringLiteral("EF")),
              QStringLiteral("XYZ")),
          autoOff(QStringLiteral("04.05.19"), QStringLiteral("06:00:00"))},
         {{Start1, EndOff, 6, OneRec, 0, {}},
          {D2 + QStringLiteral(" 20:00:00"),
           QStringLiteral("03.05.19 06:00:00"),
           9,
           {QStringLiteral("CD_001.raw:2.0s")},
           0,
           {}},
          {QStringLiteral("03.05.19 20:00:00"),
           QStringLiteral("04.05.19 06:00:00"),
           0,
           {},
           0,
           {}}}},
        {"GsmModelLineMakesSixFieldHeadersWindTurbine",
         G::Gen400,
         {QStringLiteral("Model GSM-Echovane SW"), withMode(Header1, QStringLiteral("XYZ")), Off,
          Header2, Off2},
         {{Start1, EndOff, 6, {}, 0, {}},
          {D2 + QStringLiteral(" 20:00:00"), QStringLiteral("03.05.19 06:00:00"), 0, {}, 0, {}}}},
        {"Gen307IgnoresTheGsmModelLine",
         G::Gen307,
         {QStringLiteral("Model GSM-Echovane SW"), withMode(Header1, QStringLiteral("XYZ")), Off},
         {{Start1, EndOff, 0, {}, 0, {}}}},
        {"MicrophoneTestBetweenSessionsGoesToTheEarlierOne",
         G::Gen307,
         {Header1, Rec1, Off, MicTest, TestRec, Header2, Rec3, Off2},
         {{Start1, EndOff, 0, {OneRec.first(), QStringLiteral("TEST.raw:TESTSIGNAL_OFF")}, 0, {}},
          Second}},
        {"Gen3MicrophoneTestsAreTestSignal",
         G::Gen3,
         {Header1, Rec1, MicTest, TestRec, Rec2, Off, MicTest, TestRec, Header2, Rec3, Off2},
         {{Start1,
           EndOff,
           0,
           {OneRec.first(), QStringLiteral("TEST.raw:TESTSIGNAL"), TwoRecs.last(),
            QStringLiteral("TEST.raw:TESTSIGNAL")},
           0,
           {}},
          Second}},
        {"TslResultBetweenSessionsSkipped",
         G::Gen400,
         {Header1, Rec1, Off, MicTest, TestRec, QStringLiteral("TSL-Result\t12"), Header2, Rec3,
          Off2},
         {{Start1, EndOff, 0, {OneRec.first(), QStringLiteral("TEST.raw:TESTSIGNAL_OFF")}, 0, {}},
          Second}},
        {"SmsLineEndsASessionAfterATest",
         G::Gen400,
         {Header1, Rec1, QStringLiteral("xx"), MicTest, TestRec,
          QStringLiteral("SMS sent at 2 tries"), Header2, Rec3, Off2},
         {{Start1,
           D1 + QStringLiteral(" 23:00:00"),
           0,
           {OneRec.first(), QStringLiteral("TEST.raw:TESTSIGNAL_OFF")},
           0,
           {}},
          Second}},
        {"ShortLinesBeforeTheEndPassedOver",
         G::Gen3,
         {Header1, Rec1, QStringLiteral("xx"), QStringLiteral("ok\tfine"), Off},
         {{Start1, EndOff, 0, OneRec, 0, {}}}},
        {"HeaderWithMissingFields",
         G::Gen400,
         {line({QStringLiteral("Auto on"), D1, QStringLiteral("20:00:00")}), Rec1, Off, Header2,
          Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, 0, {}}, Second},
         Err::Corrupt},
        {"NoSessions", G::Gen400, {QStringLiteral("Card formatted"), Rec1}, {}},
        {"OldAutomaticSession",
         G::Old,
         {QStringLiteral("Auto on\t01.05.19\t20:00:00 CEST"),
          rec(D1, QStringLiteral("21:00:00"), QStringLiteral("R-OLD1-001.raw")),
          QStringLiteral("Auto off\t02.05.19\t06:00:00 CEST")},
         {{Start1,
           EndOff,
           0,
           {QStringLiteral("R-OLD1-001.raw:2.0s")},
           -1,
           QStringLiteral("OLD1")}}},
        {"OldBatteryAndCardEnds",
         G::Old,
         {QStringLiteral("Timer on\t01.05.19\t20:00:00"), Rec1,
          QStringLiteral("Battery\t02.05.19\t06:00:00"), Header2, Rec3,
          QStringLiteral("Not enough\t03.05.19\t06:00:00")},
         {{Start1, EndOff, 4, OneRec, -1, {}},
          {D2 + QStringLiteral(" 20:00:00"),
           QStringLiteral("03.05.19 06:00:00"),
           2,
           {QStringLiteral("CD_001.raw:2.0s")},
           -1,
           {}}}},
        {"OldHeaderAfterABodyLosesNoSession",
         G::Old,
         {Header1, Rec1, Header2, Rec3, Off2},
         {{Start1, EndRec1, 99, OneRec, -1, QStringLiteral("Old Log without Filecode")},
          {D2 + QStringLiteral(" 20:00:00"),
           QStringLiteral("03.05.19 06:00:00"),
           0,
           {QStringLiteral("CD_001.raw:2.0s")},
           -1,
           {}}}},
        {"OldTwoCharacterLineIsNoEnd",
         G::Old,
         {Header1, Rec1, Rec2, QStringLiteral("xx"), Off},
         {{Start1, EndRec2, 99, TwoRecs, -1, {}}}},
    };
    return list;
}

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogParserTable : public LogFolder, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(LogParserTable, ParsesToTheExpectedRecords)
{
    const ParseCase &c = GetParam();
    const LogAnalysis analysis = analyseText(join(c.generation, c.lines));
    EXPECT_EQ(analysis.generation, c.generation);
    QStringList got;
    QStringList want;
    for (qsizetype i = 0; i < analysis.parsed.sessions.size(); ++i) {
        // Sessions beyond the expected list are described without their filecode but still land in
        // got, so any extra session fails the comparison.
        const bool withCode = i < c.sessions.size() && !c.sessions.at(i).filecode.isEmpty();
        got << describe(actual(analysis.parsed.sessions.at(i), withCode));
    }
    for (const ExpectedSession &s : c.sessions)
        want << describe(s);
    // Comparing all descriptions as one string makes gtest show every session of both sides on
    // failure.
    EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString());
    // An error is expected exactly in Corrupt rows; on a mismatch its details are printed.
    EXPECT_EQ(analysis.parsed.error.has_value(), c.error == Err::Corrupt)
        << (analysis.parsed.error ? analysis.parsed.error->details.join(u'\n').toStdString()
                                  : std::string());
}

// Each row's name becomes its test name, so names must stay unique and made only of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Logs, LogParserTable, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

class LogParserTest : public LogFolder {};

TEST_F(LogParserTest, RecordsCarryTheHeaderAndTheLinesText)
{
    // The settings field comes in quotes here, and the temperature "1 0.5" must read as 10.5.
    const LogAnalysis a = analyseText(join(
        LogGeneration::Gen400,
        {autoOn(D1, QStringLiteral("20:00:00"), QStringLiteral("AB"),
                QStringLiteral("\"25;30;500;18\"")),
         temp(D1, QStringLiteral("22:00:00"), QStringLiteral("1 0.5")),
         temp(D1, QStringLiteral("23:00:00"), QStringLiteral("20.5")),
         rec(D1, QStringLiteral("22:30:00"), QStringLiteral("AB_001.raw"), QStringLiteral("3.5s")),
         Off}));
    ASSERT_EQ(a.parsed.sessions.size(), 1);
    const SessionImportRecord &s = a.parsed.sessions.first();
    // The quotes are dropped and the second value becomes the text "-30 dB"; the other three stay
    // numbers.
    EXPECT_EQ(s.settings, (RecorderSettings{25, QStringLiteral("-30 dB"), 500, 18}));
    ASSERT_TRUE(s.temperatures.has_value());
    ASSERT_EQ(s.temperatures->size(), 2);
    // Spaces inside the temperature field are ignored.
    EXPECT_EQ(s.temperatures->first(),
              (TemperatureReading{D1, QStringLiteral("22:00:00"), 10.5f}));
    ASSERT_EQ(s.recordings.size(), 1);
    EXPECT_EQ(s.recordings.first().filename, QStringLiteral("AB_001.raw"));
    EXPECT_EQ(s.recordings.first().date, D1);
    EXPECT_EQ(s.recordings.first().time, QStringLiteral("22:30:00"));
    EXPECT_EQ(s.recordings.first().length, QStringLiteral("3.5s"));
    ASSERT_TRUE(s.recordings.first().temperature.has_value());
    // The recording at 22:30 lies halfway between the readings 10.5 at 22:00 and 20.5 at 23:00,
    // and 15.5 lies halfway between those values. The temperature lines stand before the recording
    // in the file.
    EXPECT_FLOAT_EQ(*s.recordings.first().temperature, 15.5f);
}

TEST_F(LogParserTest, OldGenerationGetsFixedSettings)
{
    // A plain Old session must parse without error and carry the settings {20, "-27 dB", 400, 16}.
    const LogAnalysis a = analyseText(join(LogGeneration::Old, {Header1, Rec1, Off}));
    ASSERT_EQ(a.parsed.sessions.size(), 1);
    EXPECT_EQ(a.parsed.sessions.first().settings,
              (RecorderSettings{20, QStringLiteral("-27 dB"), 400, 16}));
    EXPECT_FALSE(a.parsed.error.has_value());
}

TEST_F(LogParserTest, SmsReportsGiveTheAverageNumberOfAttempts)
{
    const LogAnalysis a = analyseText(join(LogGeneration::Gen307,
        {QStringLiteral("SMS sent at 1 x"), Header1, Rec1, Off, QStringLiteral("SMS sent at 2 x"),
         QStringLiteral("SMS sent at 4 x")}));
    // One SMS line stands before the first session and two after it, and all three enter the
    // average.
    EXPECT_TRUE(a.parsed.isWithSMS);
    EXPECT_EQ(a.parsed.averageSMSattempts, 3);  // (2 + 3 + 5) / 3

    const LogAnalysis none = analyseText(join(LogGeneration::Gen307, {Header1, Rec1, Off}));
    EXPECT_FALSE(none.parsed.isWithSMS);
    // Without SMS lines the flag stays off and the average is 0.
    EXPECT_EQ(none.parsed.averageSMSattempts, 0);
}

TEST_F(LogParserTest, CardWarningGivesItsOwnErrorOrJoinsTheCorruptionError)
{
    const QString warning = QStringLiteral("Write failed. Please replace card!");
    // The warning comes after the last session's end line, with no damaged session in the log.
    const LogAnalysis card =
        analyseText(join(LogGeneration::Gen400, {Header1, Rec1, Off, warning}));
    ASSERT_TRUE(card.parsed.error.has_value());
    EXPECT_EQ(card.parsed.error->description,
              QStringLiteral("The echovane reported errors when writing to the card."));
    EXPECT_TRUE(card.parsed.error->recoverySuggestion.startsWith(
        QStringLiteral("The echovane reported defective sectors")));

    const LogAnalysis both = analyseText(join(
        LogGeneration::Gen3, {Header1, Rec1, QStringLiteral("A\tx\tx\tx\tx\tx"), Off, warning}));
    ASSERT_TRUE(both.parsed.error.has_value());
    // The corruption text comes first and the card text follows it; the suggestion then starts
    // with the corruption's.
    EXPECT_EQ(both.parsed.error->description,
              QStringLiteral("The logfile was partially corrupted. Sessions with problems will "
                             "be indicated.. The echovane reported errors when writing to the "
                             "card."));
    EXPECT_TRUE(both.parsed.error->recoverySuggestion.startsWith(
        QStringLiteral("Due to a logfile corruption")));
    EXPECT_EQ(LogParseError::Domain, QStringLiteral("TessivarErrorDomain"));
    EXPECT_EQ(LogParseError::Code, 100);
    // The details name the damaged session and its line.
    ASSERT_EQ(both.parsed.error->details.size(), 1);
    EXPECT_TRUE(both.parsed.error->details.first().contains(QStringLiteral("line 4")))
        << both.parsed.error->details.first().toStdString();
}

TEST_F(LogParserTest, CardWarningInsideASessionIsNotMissed)
{
    // The shorter "Please replace card!" inside a session must raise the same card error as the
    // full warning after the sessions.
    const LogAnalysis a = analyseText(join(LogGeneration::Gen400,
        {Header1, Rec1, QStringLiteral("Please replace card!"), Off}));
    ASSERT_TRUE(a.parsed.error.has_value());
    EXPECT_EQ(a.parsed.error->description,
              QStringLiteral("The echovane reported errors when writing to the card."));
}

} // namespace
} // namespace tessivar::test
