/*
 * Checks the splitting of delimited text into rows of fields. Each csvRowsFor member parses with
 * one fixed separator. chooseSeparator counts the separators that lie outside quotes and picks
 * one. rowsForChoice then parses with that choice. Each case carries a name, which is printed when
 * it fails.
 */
#include "locations/DelimitedRows.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

using Rows = DelimitedRows::Rows;

// Rules shown by the cases: a doubled quote inside quotes is one quote character. Text before and
// after a quoted part joins it into one field. Blanks after a separator are dropped, but blanks
// before it are kept. A trailing empty field is dropped, so ";;" gives two fields, not three.
// Empty lines give no row.
TEST(DelimitedRowsTest, SemicolonRowsFollowTheScannerRules)
{
    struct Case {
        const char *name;
        QString text;
        Rows rows;
    };
    const QList<Case> cases = {
        {"three fields and a break", "a;b;c\n", {{"a", "b", "c"}}},
        {"empty middle field stays", "a;;c", {{"a", "", "c"}}},
        {"empty last field dropped", "a;b;\n", {{"a", "b"}}},
        {"two separators only", ";;\n", {{"", ""}}},
        {"blank after separator dropped, before kept", " a ; b", {{" a ", "b"}}},
        {"quoted separator, break and doubled quote",
         "\"x;y\"\"z\";\"1\n2\"\n",
         {{"x;y\"z", "1\n2"}}},
        {"text around quotes joins the field", "ab\"c;d\"ef;g", {{"abc;def", "g"}}},
        {"empty lines and final break give no rows", "a\n\n\nb\n\n", {{"a"}, {"b"}}},
        {"no line break at all", "a;b", {{"a", "b"}}},
        {"CR LF is one break", "a;b\r\nc\r\n", {{"a", "b"}, {"c"}}},
        {"other line breaks", QStringLiteral("a\u2028b\u0085c\fd"), {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"empty text", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DelimitedRows::csvRowsForSemicolon(c.text), c.rows) << c.name;
}

TEST(DelimitedRowsTest, OtherSeparatorsAndTheCountedChoice)
{
    // The comma member treats semicolons as plain text.
    EXPECT_EQ(DelimitedRows::csvRowsForComma(u"a,b;c,\"d,e\""), (Rows{{"a", "b;c", "d,e"}}));
    // In the tab member consecutive tabs count as one separator.
    EXPECT_EQ(DelimitedRows::csvRowsForTab(u"a\t\tb\tc"), (Rows{{"a", "b", "c"}}));

    using C = DelimitedRows::Choice;
    struct Case {
        const char *name;
        QString text;
        C choice;
    };
    // Worked: "49,1;11,2;x;y" has 2 commas and 3 semicolons, so Semicolon wins. In "a,b;c" there
    // is 1 of each, and a tie gives SemicolonOrTab. The last case counts 2 semicolons, because the
    // 4 quoted commas are not counted.
    const QList<Case> cases = {
        {"commas most", "a,b,c;d", C::Comma},
        {"semicolons most, decimal commas", "49,1;11,2;x;y", C::Semicolon},
        {"tie", "a,b;c", C::SemicolonOrTab},
        {"tabs most", "a\tb\tc;d", C::SemicolonOrTab},
        {"commas in quotes do not count", "a;b;\"1,2,3,4,5\"", C::Semicolon},
    };
    // The choice is compared against the name, printed when a case fails.
    for (const Case &c : cases)
        EXPECT_EQ(DelimitedRows::chooseSeparator(c.text), c.choice) << c.name;
    // Tabs and semicolons both separate; a tab inside quotes stays text, and two tabs
    // are an empty field, as two semicolons are.
    EXPECT_EQ(DelimitedRows::rowsForChoice(u"a\t\tc;\"x\ty\"", C::SemicolonOrTab),
              (Rows{{"a", "", "c", "x\ty"}}));
}

} // namespace
} // namespace tessivar::test
