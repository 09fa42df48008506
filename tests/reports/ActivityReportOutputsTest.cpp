/*
 * Checks the export forms of a report table: delimited text and row lists in normal and transposed
 * orientation, number formatting, measure names, and the variables handed to an HTML template. The
 * export functions take a pair of flags. The first flag transposes, so file codes become rows and
 * row labels become header fields. The second flag writes decimal commas. smallTable is the shared
 * input: a description row holding dates as text, and two taxon rows with float and integer
 * values.
 */
#include "reports/ActivityReportOutputs.h"
#include "reports/QtPrinters.h"

#include <gtest/gtest.h>

namespace tessivar {
namespace {

using namespace ActivityReportOutputs;

// Builds a row from its label, sort key and values, in that order.
ActivityReportRow row(const QString &label, const QString &sortKey,
                      const QHash<QString, QVariant> &values)
{
    return {label, sortKey, values};
}

// The description row D and the taxon rows A and B over the file codes X and Y.
ActivityReportTable smallTable()
{
    ActivityReportTable table;
    table.columns = {{"X", "X"}, {"Y", "Y"}};
    // The values mix float, qint64 and text so that each kind's formatting shows: 1.5f prints
    // "1.5", 0.333f prints "0.33", 1234.567f prints "1234.57" and qint64 7 prints "7".
    table.tableData = {
        row("D", ActivityReportTable::DescriptionSortKey,
            {{"X", QStringLiteral("5/1/19")}, {"Y", QStringLiteral("5/2/19 / 5/3/19")}}),
        row("A", "A", {{"X", 1.5f}, {"Y", 0.333f}}),
        row("B", "B", {{"X", 1234.567f}, {"Y", qint64(7)}}),
    };
    return table;
}

TEST(ActivityReportOutputs, TextFormsInBothOrientations)
{
    const ActivityReportTable table = smallTable();
    // Transposed, the corner cell is a single space and lines have no trailing separator. In the
    // normal form the header begins with "Taxon" and every line ends with the separator. No line
    // break follows the last line in either form.
    EXPECT_EQ(exportString(table, {true, false}, ";"),
              QStringLiteral(" ;D;A;B\n"
                             "X;5/1/19;1.5;1234.57\n"
                             "Y;5/2/19 / 5/3/19;0.33;7"));
    EXPECT_EQ(exportString(table, {false, false}, ";"),
              QStringLiteral("Taxon;X;Y;\n"
                             "D;5/1/19;5/2/19 / 5/3/19;\n"
                             "A;1.5;0.33;\n"
                             "B;1234.57;7;"));
    // With decimal commas under a tab separator, the numbers need no quotes.
    EXPECT_EQ(exportString(table, {false, true}, "\t"),
              QStringLiteral("Taxon\tX\tY\t\n"
                             "D\t5/1/19\t5/2/19 / 5/3/19\t\n"
                             "A\t1,5\t0,33\t\n"
                             "B\t1234,57\t7\t"));
}

TEST(ActivityReportOutputs, RowForms)
{
    const ActivityReportTable table = smallTable();
    // The row form holds the same fields as the text form, but without the normal form's trailing
    // empty field.
    EXPECT_EQ(exportArray(table, {true, false}),
              (QList<QStringList>{{" ", "D", "A", "B"},
                                  {"X", "5/1/19", "1.5", "1234.57"},
                                  {"Y", "5/2/19 / 5/3/19", "0.33", "7"}}));
    EXPECT_EQ(exportArray(table, {false, true}),
              (QList<QStringList>{{"Taxon", "X", "Y"},
                                  {"D", "5/1/19", "5/2/19 / 5/3/19"},
                                  {"A", "1,5", "0,33"},
                                  {"B", "1234,57", "7"}}));
    // A missing value is an empty field.
    ActivityReportTable gap = table;
    gap.tableData[1].values.remove("Y");
    // Row 2 of the normal form is taxon A, since the header is row 0 and the description is row 1.
    EXPECT_EQ(exportArray(gap, {false, false}).at(2), (QStringList{"A", "1.5", ""}));
}

TEST(ActivityReportOutputs, FieldsHoldingTheSeparatorAreQuoted)
{
    ActivityReportTable table;
    table.columns = {{"X", "Pond; north"}};
    table.tableData = {
        row("Desc", ActivityReportTable::DescriptionSortKey, {{"X", QStringLiteral("say \"hi\"")}}),
        row("A", "A", {{"X", 0.5f}}),
    };
    // "Pond; north" is quoted because it holds the separator; the description is quoted because it
    // holds quote marks, which are doubled inside.
    EXPECT_EQ(exportString(table, {false, false}, ";"),
              QStringLiteral("Taxon;\"Pond; north\";\n"
                             "Desc;\"say \"\"hi\"\"\";\n"
                             "A;0.5;"));
    // A decimal comma under the comma separator stays one number.
    EXPECT_EQ(exportString(table, {true, true}, ","),
              QStringLiteral(" ,Desc,A\n"
                             "Pond; north,\"say \"\"hi\"\"\",\"0,5\""));
}

TEST(ActivityReportOutputs, NumberFormat)
{
    struct Case {
        double value;
        bool comma;
        const char *expected;
    };
    // Values keep at most two decimals and drop trailing zeros. The halfway cases 0.125 and 0.375
    // go to the even last digit, -0.001 becomes "0" without a sign, and 1e6 prints with neither an
    // exponent nor group separators.
    const Case cases[] = {
        {double(0.333f), true, "0,33"},  {1234.567, false, "1234.57"},
        {1234.567, true, "1234,57"},     {2.5, false, "2.5"},
        {3, false, "3"},                 {0, false, "0"},
        {0.125, false, "0.12"},          {0.375, false, "0.38"},
        {-0.001, false, "0"},            {1e6, false, "1000000"},
        {double(1234.567f), false, "1234.57"}, {-2.25, true, "-2,25"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value, c.comma).toStdString(), c.expected) << c.value;
}

TEST(ActivityReportOutputs, ActType)
{
    // Each listed measure number maps to a fixed name; every other number tried, including 3, 11
    // to 15 and 99, falls back to "activity".
    const std::pair<int, const char *> names[] = {
        {0, "seconds"},
        {1, "seconds per hour (night)"},
        {2, "seconds per hour (sample time)"},
        {4, "sequences"},
        {5, "sequences per hour (night)"},
        {6, "sequences per hour (sample time)"},
        {8, "5 second classes"},
        {9, "minutes with activity"},
    };
    for (const auto &[measure, name] : names)
        EXPECT_EQ(actType(measure).toStdString(), name);
    for (int measure : {11, 12, 13, 14, 15, 3, 99})
        EXPECT_EQ(actType(measure), QStringLiteral("activity"));
}

TEST(ActivityReportOutputs, TemplateVariablesComeFromTheRowForm)
{
    ActivityReportTable table = smallTable();
    table.tableData[1].taxonCol = QStringLiteral("A;<b>&</b>");
    // Measure 4 gives "sequences". The comment and the labels are HTML-escaped, with &, <, > and
    // the apostrophe written as &#39;.
    const QVariantMap plain =
        templateVariables(table, {false, false}, 4, QStringLiteral("<script>x('1')</script>"));
    // No empty last field, and a label holding the separator stays one field.
    EXPECT_EQ(plain.value("headers").toStringList(), (QStringList{"Taxon", "X", "Y"}));
    // data holds the rows after the header, so the normal form gives three entries: D, A and B.
    const QVariantList data = plain.value("data").toList();
    ASSERT_EQ(data.size(), 3);
    EXPECT_EQ(data.at(1).toStringList(),
              (QStringList{"A;&lt;b&gt;&amp;&lt;/b&gt;", "1.5", "0.33"}));
    EXPECT_EQ(plain.value("actType").toString(), QStringLiteral("sequences"));
    EXPECT_EQ(plain.value("comment").toString(),
              QStringLiteral("&lt;script&gt;x(&#39;1&#39;)&lt;/script&gt;"));

    // Transposed with decimal commas, headers is the first transposed row and data holds one entry
    // per file code. An empty comment is still present as an empty string.
    const QVariantMap transposed = templateVariables(table, {true, true}, 12, QString());
    EXPECT_EQ(transposed.value("headers").toStringList(),
              (QStringList{" ", "D", "A;&lt;b&gt;&amp;&lt;/b&gt;", "B"}));
    const QVariantList columns = transposed.value("data").toList();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns.at(1).toStringList(),
              (QStringList{"Y", "5/2/19 / 5/3/19", "0,33", "7"}));
    EXPECT_EQ(transposed.value("actType").toString(), QStringLiteral("activity"));
    EXPECT_TRUE(transposed.contains("comment"));
    EXPECT_EQ(transposed.value("comment").toString(), QString(""));
}

} // namespace
} // namespace tessivar
