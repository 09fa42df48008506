#include "analyses/environment/EnvironmentTable.h"

#include <gtest/gtest.h>

using namespace tessivar;
using LE = EnvironmentTable::LineEnding;

namespace {

QList<QStringList> rows(const EnvironmentTable &table)
{
    QList<QStringList> out;
    for (qsizetype r = 0; r < table.rowCount(); ++r)
        out.append(table.row(r));
    return out;
}

} // namespace

// Splitting cuts at the exact separators and keeps everything: blanks, quotes, empty
// fields and the empty row after a final line end, so field indices and the header row
// never move.
TEST(EnvironmentTableTest, SplitKeepsEveryLineAndField)
{
    struct Case {
        const char *name;
        QString text;
        LE ending;
        QChar separator;
        QList<QStringList> expected;
    };
    const QList<Case> cases{
        {"line feeds", "a;b\n1;2", LE::LineFeed, ';', {{"a", "b"}, {"1", "2"}}},
        {"final line end", "a;b\n1;2\n", LE::LineFeed, ';', {{"a", "b"}, {"1", "2"}, {""}}},
        {"carriage returns", "a;b\r1;2\r", LE::CarriageReturn, ';',
         {{"a", "b"}, {"1", "2"}, {""}}},
        {"crlf split at crlf only", "a\r\nb\nc", LE::CarriageReturnLineFeed, ';',
         {{"a"}, {"b\nc"}}},
        {"crlf split at lf keeps the cr", "a\r\nb", LE::LineFeed, ';', {{"a\r"}, {"b"}}},
        {"no trimming or unquoting", " \"x\" ; y \n", LE::LineFeed, ';',
         {{" \"x\" ", " y "}, {""}}},
        {"empty fields kept", ";;\n;", LE::LineFeed, ';', {{"", "", ""}, {"", ""}}},
        {"tab separator", "a\tb,c", LE::LineFeed, '\t', {{"a", "b,c"}}},
        {"empty text", "", LE::LineFeed, ';', {{""}}},
    };
    for (const Case &c : cases) {
        const auto table = EnvironmentTable::split(c.text, c.ending, c.separator);
        EXPECT_EQ(rows(*table), c.expected) << c.name;
    }
}

TEST(EnvironmentTableTest, MissingFieldsReadEmpty)
{
    const auto table = EnvironmentTable::split(QStringLiteral("d;t;v\n1.2.2024;10:00\n"),
                                               LE::LineFeed, ';');
    EXPECT_EQ(table->field(1, 2), QString());
    EXPECT_FALSE(table->hasField(1, 2));
    EXPECT_EQ(table->field(9, 0), QString());
    EXPECT_EQ(table->dateText(1, 0, true), QStringLiteral("1.2.2024 10:00"));
    EXPECT_EQ(table->dateText(1, 1, true), QStringLiteral("10:00 "));
}
