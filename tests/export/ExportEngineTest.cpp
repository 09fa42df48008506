/*
 * Checks the export of sessions and recordings as delimited text and as lists of rows, and the
 * number and date formatting used for them. Most tests set ExportOptions from the fixture's
 * defaults, pick the edge session or some of its recordings by id, and compare the output of
 * exportStringWithFields or an EVData2CSVExport engine with exact text. Species fields either
 * repeat the other fields on one line per species or spread into pairs side by side. Two tests run
 * Python to read the output as an outside program would, and the ExportFormat tests need no
 * fixture.
 */
#include "ExportFixture.h"

#include "export/ExportFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace tessivar::test {
namespace {

using Export = ExportFixture;

// One row of the text table: the fields, which ids to export, the options to set and the exact
// text expected.
struct TextCase {
    const char *name;
    QStringList fields;
    bool recordings;       // rows per recording (of the given ones) or the edge session
    QList<int> which;      // recordings of the edge session, by index
    QString separator;
    QString lineEnd;
    bool decimalComma;
    bool speciesInLines;
    QString expected;
};

TEST_F(Export, TextOutputFollowsTheRulesOfEveryValue)
{
    const QString semi = QStringLiteral(";");
    const QString lf = QStringLiteral("\n");
    const QStringList species{QStringLiteral("Recording.filename"),
                              QStringLiteral("Recording.mySpecies")};
    const QString pairsHeader =
        QStringLiteral("Recording.filename;Species1;Prob1;Species2;Prob2;Species3;Prob3;\n");
    // Every cell, header cells included, ends with the separator; coordinates keep all digits
    // while height rounds to three; a cell holding the separator or a quote is quoted with its
    // quotes doubled; side by side the header names three pairs even when a recording has four.
    const QList<TextCase> cases{
        {"coordinates keep their digits, numbers three",
         {QStringLiteral("myLocation.latitude"), QStringLiteral("myLocation.height"),
          QStringLiteral("myLocation.longitude")},
         false, {}, semi, lf, false, true,
         QStringLiteral("myLocation.latitude;myLocation.height;myLocation.longitude;\n"
                        "49.0123456789;1.235;-11;\n")},
        {"decimal commas are quoted in comma files",
         {QStringLiteral("myLocation.latitude"), QStringLiteral("myLocation.height")},
         false, {}, QStringLiteral(","), lf, true, true,
         QStringLiteral("myLocation.latitude,myLocation.height,\n\"49,0123456789\",\"1,235\",\n")},
        {"decimal commas need no quotes with semicolons",
         {QStringLiteral("myLocation.height")}, false, {}, semi, lf, true, true,
         QStringLiteral("myLocation.height;\n1,235;\n")},
        {"session sample date is the locale's medium date",
         {QStringLiteral("Session.filecode"), QStringLiteral("Session.sampledate"),
          QStringLiteral("Session.recordingsCount")},
         false, {}, semi, lf, false, true,
         QStringLiteral("Session.filecode;Session.sampledate;Session.recordingsCount;\n"
                        "EDGE-01;Dec 8, 2026;4;\n")},
        {"recording rows date with time in the local zone",
         {QStringLiteral("Session.sampledate"), QStringLiteral("Recording.recordingTime")},
         true, {0}, semi, lf, false, true,
         QStringLiteral("Session.sampledate;Recording.recordingTime;\n"
                        "08.12.2026 13:00:00;08.12.2026 21:05:09;\n")},
        {"floats by their shortest decimal, booleans as 1",
         {QStringLiteral("Recording.length"), QStringLiteral("Recording.temperature"),
          QStringLiteral("Recording.marked")},
         true, {0}, semi, lf, false, true,
         QStringLiteral("Recording.length;Recording.temperature;Recording.marked;\n"
                        "1.5;12.346;1;\n")},
        {"species in lines repeat the other fields", species, true, {0}, semi, lf, false, true,
         QStringLiteral("Recording.filename;Species;Prob;\n"
                        "e1.raw;Ppip;29;\ne1.raw;Pnat;96;\ne1.raw;Nnoc;50;\n")},
        {"a recording without species gives one line", species, true, {3}, semi, lf, false,
         true, QStringLiteral("Recording.filename;Species;Prob;\ne4.raw;;;\n")},
        {"one species side by side, two empty pairs", species, true, {1}, semi, lf, false,
         false, pairsHeader + QStringLiteral("e2.raw;Eser;53;;;;;\n")},
        {"four species side by side, no empty pair", species, true, {2}, semi, lf, false,
         false, pairsHeader + QStringLiteral("e3.raw;Ppip;40;Pnat;30;Nnoc;20;Eser;10;\n")},
        {"no species side by side, three empty pairs", species, true, {3}, semi, lf, false,
         false, pairsHeader + QStringLiteral("e4.raw;;;;;;;\n")},
        {"tab separator in the species header",
         {QStringLiteral("Session.filecode"), QStringLiteral("Recording.mySpecies")}, true, {},
         QStringLiteral("\t"), lf, false, false,
         QStringLiteral("Session.filecode\tSpecies1\tProb1\tSpecies2\tProb2\tSpecies3\tProb3\t"
                        "\n")},
        {"CR LF ends every line", {QStringLiteral("Recording.filename")}, true, {0, 1}, semi,
         QStringLiteral("\r\n"), false, true,
         QStringLiteral("Recording.filename;\r\ne1.raw;\r\ne2.raw;\r\n")},
        {"an absent comment is an empty cell",
         {QStringLiteral("Recording.filename"), QStringLiteral("Recording.comment")}, true,
         {0, 3}, semi, lf, false, true,
         QStringLiteral("Recording.filename;Recording.comment;\ne1.raw;;\ne4.raw;plain;\n")},
        {"a relationship or an unknown key is an empty cell",
         {QStringLiteral("myLocation"), QStringLiteral("noSuchKey"),
          QStringLiteral("Session.filecode")},
         false, {}, semi, lf, false, true,
         QStringLiteral("myLocation;noSuchKey;Session.filecode;\n;;EDGE-01;\n")},
        {"a separator or quote inside a cell is quoted",
         {QStringLiteral("Session.comment")}, false, {}, semi, lf, false, true,
         QStringLiteral("Session.comment;\n\"say \"\"hi\"\"; ok\";\n")},
    };
    for (const TextCase &c : cases) {
        // Tags any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        ExportOptions o = options(c.separator);
        o.lineSeparator = c.lineEnd;
        o.decimalComma = c.decimalComma;
        o.speciesInLines = c.speciesInLines;
        // Session cases export the edge session; recording cases replace it with the chosen
        // recordings, so with which empty, as in the tab case, only the header is written.
        QList<ObjectId> records{m_session->objectId()};
        if (c.recordings) {
            records.clear();
            for (int i : c.which)
                records << m_recordings[i]->objectId();
        }
        // Compared as std::string, which gtest prints in full on a mismatch.
        EXPECT_EQ(exportStringWithFields(context(), records, c.fields, c.recordings, o)
                      .toStdString(),
                  c.expected.toStdString());
    }
}

TEST_F(Export, RowsOutputHasHeadingsAndSpacesForAbsentValues)
{
    // In row output an absent value is a single space, not an empty string.
    EVData2CSVExport engine(context(), options());
    engine.setWithRecordings(true);
    engine.setRecordIds(ids({m_recordings[0], m_recordings[3]}));
    const QStringList fields{QStringLiteral("Recording.comment"),
                             QStringLiteral("Recording.mySpecies")};
    QList<QStringList> rows = engine.exportArrayFromFields(fields);
    // Five rows: the header, three species lines for the first recording and one line for the
    // fourth, which has no species.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Recording.comment"),
                                    QStringLiteral("Species"), QStringLiteral("Prob")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral(" "), QStringLiteral("Ppip"),
                                    QStringLiteral("29")}));
    // The fourth recording has a comment but no species, so both species columns get a space.
    EXPECT_EQ(rows[4], (QStringList{QStringLiteral("plain"), QStringLiteral(" "),
                                    QStringLiteral(" ")}));

    ExportOptions sideBySide = options();
    sideBySide.speciesInLines = false;
    EVData2CSVExport pairs(context(), sideBySide);
    pairs.setWithRecordings(true);
    pairs.setRecordIds(ids({m_recordings[1]}));
    rows = pairs.exportArrayFromFields(fields);
    ASSERT_EQ(rows.size(), 2);
    // Row headers spell "Species 1" with a space, unlike "Species1" in text output, and still name
    // three pairs.
    EXPECT_EQ(rows[0].join(u'|'),
              QStringLiteral("Recording.comment|Species 1|Prob 1|Species 2|Prob 2|Species 3|"
                             "Prob 3"));
    // One species fills the first pair; the other two pairs are spaces.
    EXPECT_EQ(rows[1].join(u'|'), QStringLiteral(" |Eser|53| | | | "));

    // A session export's header is the field list as it stands.
    EVData2CSVExport sessions(context(), options());
    sessions.setRecordIds({m_session->objectId()});
    rows = sessions.exportArrayFromFields({QStringLiteral("Session.filecode")});
    // A session export has no species columns, only the field names and their values.
    EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("Session.filecode")},
                                        {QStringLiteral("EDGE-01")}}));
}

TEST_F(Export, FixtureSessionsExportInTheGivenOrder)
{
    QList<ObjectId> sessions;
    QStringList codes;
    // Walking the fixture's sessions backwards gives an order unlike its own, showing that output
    // follows the ids given.
    for (auto it = m_contents.sessions.crbegin(); it != m_contents.sessions.crend(); ++it) {
        sessions << it->id;
        codes << it->filecode + QLatin1Char(';');
    }
    const QString text = exportStringWithFields(context(), sessions,
                                                {QStringLiteral("Session.filecode")}, false,
                                                options());
    // Each code already ends with the separator; joining with newlines and adding one more ends
    // every line.
    EXPECT_EQ(text, QStringLiteral("Session.filecode;\n") + codes.join(u'\n') + u'\n');
    // No session: the header alone.
    EXPECT_EQ(exportStringWithFields(context(), {}, {QStringLiteral("Session.filecode")}, false,
                                     options()),
              QStringLiteral("Session.filecode;\n"));
}

TEST_F(Export, RecordingsAreTheSelectedOnesFromTwoOn)
{
    const QList<ObjectId> shown = ids(m_recordings);
    // With no selection or one selected recording, all shown recordings are exported; from two
    // selected on, exactly those, in selection order.
    EXPECT_EQ(EVData2CSVExport::exportedRecordings({}, shown), shown);
    EXPECT_EQ(EVData2CSVExport::exportedRecordings({shown[2]}, shown), shown);
    EXPECT_EQ(EVData2CSVExport::exportedRecordings({shown[2], shown[0]}, shown),
              (QList<ObjectId>{shown[2], shown[0]}));
    // A Recording field asks for recording rows; Session and myLocation fields alone do not.
    EXPECT_TRUE(EVData2CSVExport::wantsRecordings({QStringLiteral("Session.filecode"),
                                                   QStringLiteral("Recording.mySpecies")}));
    EXPECT_FALSE(EVData2CSVExport::wantsRecordings({QStringLiteral("Session.filecode"),
                                                    QStringLiteral("myLocation.city")}));
}

TEST_F(Export, CancelledExportAnswersNothing)
{
    CancellationSource source;
    // Cancelled before the engine runs: both forms of output are empty, not even a header.
    source.cancel();
    EVData2CSVExport engine(context(), options());
    engine.setRecordIds({m_session->objectId()});
    engine.setCancellation(source.token());
    EXPECT_TRUE(engine.exportStringWithFields({QStringLiteral("Session.filecode")}).isEmpty());
    EXPECT_TRUE(engine.exportArrayFromFields({QStringLiteral("Session.filecode")}).isEmpty());
}

// What a spreadsheet program or script reads: the comment with its separator and quote is
// one field.
TEST_F(Export, PythonCsvReadsAQuotedCommentAsOneField)
{
    const QString text = exportStringWithFields(
        context(), {m_session->objectId()},
        {QStringLiteral("Session.filecode"), QStringLiteral("Session.comment")}, false,
        options());
    const QString path = m_home.file(QStringLiteral("out.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    QProcess python;
    // Opening with newline='' leaves line ends to the csv reader, and the delimiter matches the
    // export's semicolon.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray row = rows[1].toArray();
    ASSERT_EQ(row.size(), 3);  // the trailing separator leaves an empty last field
    EXPECT_EQ(row[0].toString(), QStringLiteral("EDGE-01"));
    // The reader undoes the quoting: doubled quotes become single and the semicolon stays inside
    // the field.
    EXPECT_EQ(row[1].toString(), QStringLiteral("say \"hi\"; ok"));
}

TEST(ExportFormat, NumbersRoundHalfToEvenWithoutGrouping)
{
    struct Case {
        QString text;
        int digits;
        QString expected;
    };
    // Rounding works on the decimal text, half to even: 1.2345 keeps its even 4, 1.2355 rounds up
    // to 6, 1.23450001 is above half and rounds up, and 9.9996 becomes 10.000 with trailing zeros
    // dropped.
    const QList<Case> cases{
        {QStringLiteral("1.23456"), 3, QStringLiteral("1.235")},
        {QStringLiteral("1.2345"), 3, QStringLiteral("1.234")},   // half to even
        {QStringLiteral("1.2355"), 3, QStringLiteral("1.236")},
        {QStringLiteral("1.23450001"), 3, QStringLiteral("1.235")},
        {QStringLiteral("1234567.5"), 0, QStringLiteral("1234568")},
        {QStringLiteral("1500"), 3, QStringLiteral("1500")},     // no "1,500"
        {QStringLiteral("9.9996"), 3, QStringLiteral("10")},
        {QStringLiteral("-0.0001"), 3, QStringLiteral("0")},
        {QStringLiteral("-2.5"), 0, QStringLiteral("-2")},
        {QStringLiteral("1e-5"), 14, QStringLiteral("0.00001")},
        {QStringLiteral("49.0123456789"), 14, QStringLiteral("49.0123456789")},
        {QStringLiteral("N 49"), 3, QStringLiteral("N 49")},     // not a number: unchanged
    };
    // Also -0.0001 rounds to zero without a sign, -2.5 goes to the even -2, 1e-5 is written
    // without an exponent, and text that is not a number comes back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(ExportFormat::roundedDecimal(c.text, c.digits, u'.'), c.expected)
            << qPrintable(c.text);
    // The given separator replaces the point, and without grouping 1234 stays whole.
    EXPECT_EQ(ExportFormat::roundedDecimal(QStringLiteral("1234.5"), 3, u','),
              QStringLiteral("1234,5"));
    // A float is written by its own shortest decimal, 0.1, not by the longer digits of its double
    // value; one third stops at three digits.
    EXPECT_EQ(ExportFormat::number(0.1f, 3, u'.'), QStringLiteral("0.1"));
    EXPECT_EQ(ExportFormat::number(1.0 / 3.0, 3, u'.'), QStringLiteral("0.333"));
}

// The quick date formatter agrees with the plain one across both changes of summer time.
TEST(ExportFormat, QuickDatesAgreeAcrossSummerTimeChanges)
{
    const QTimeZone berlin("Europe/Berlin");
    // The quick formatter holds its zone and must match ExportFormat::dateTime for every instant.
    ExportFormat::DateTimeFormatter quick(berlin);
    // On both days this zone changes summer time at 01:00 UTC.
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        QDateTime t(day, QTime(0, 0), Qt::UTC);
        // From midnight UTC, 60 steps of 433 seconds reach 59 × 433 = 25,547 seconds, about 7.1
        // hours, crossing the change and landing on varied minutes and seconds.
        for (int step = 0; step < 60; ++step, t = t.addSecs(7 * 60 + 13))
            ASSERT_EQ(quick.format(t), ExportFormat::dateTime(t, berlin))
                << qPrintable(t.toString(Qt::ISODate));
    }
    // An invalid date and time formats as an empty string.
    EXPECT_EQ(quick.format(QDateTime()), QString());
}

} // namespace
} // namespace tessivar::test
