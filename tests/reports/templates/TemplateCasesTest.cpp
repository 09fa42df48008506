/*
 * Table-driven tests of the template engine. Each case renders a template text with its variables
 * through an engine that also has the UnrulyMarkers handler loaded. It then checks the output, the
 * error codes the delegate recorded in order, part of the first error message, and that the
 * delegate saw exactly one finish call. UnrulyMarkers breaks the handler rules so that the
 * engine's checks on block bookkeeping and resume ranges can be driven from a template. The cases
 * cover plain expressions, literal mode, blocks, loops, conditions, sections, cycles, set and
 * filters.
 */
#include "TemplateTestSupport.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace tessivar::test {
namespace {

// A marker handler that misbehaves on purpose: "both" starts and ends a block at once,
// "open" starts a block it gives no end markers for, "jump" resumes past the template.
class UnrulyMarkers : public TemplateMarker {
public:
    // The three names the engine routes to this handler, so each can appear as {% both %}, {% open
    // %} or {% jump %} in a case.
    QStringList markers() const override
    {
        return {QStringLiteral("both"), QStringLiteral("open"), QStringLiteral("jump")};
    }
    // No marker gets end markers, which is what makes "open" leave a block it cannot close; that
    // case expects error 4 and rendering to carry on.
    QStringList endMarkersForMarker(const QString &) const override { return {}; }
    // The arguments, range and current block are ignored; only the marker name and the outcome
    // matter.
    QVariant markerEncountered(const QString &marker, const std::optional<QStringList> &,
                               TemplateRange, const TemplateBlock *,
                               TemplateMarkerOutcome &out) override
    {
        // Sets both flags together. The case "{% both %}{{ fromBoth }}" expects "<both>B": the
        // return value is written, the new variable is visible after the marker, and error 0
        // reports the contradiction.
        if (marker == QLatin1String("both")) {
            out.blockStarted = out.blockEnded = true;
            out.newVariables.insert(QStringLiteral("fromBoth"), QStringLiteral("B"));
            return QStringLiteral("<both>");
        }
        // Starts a block without end markers; the case expects "<dropped>" to be missing from the
        // output while the text after the marker still renders.
        if (marker == QLatin1String("open")) {
            out.blockStarted = true;
            return QStringLiteral("<dropped>");
        }
        // Only "jump" gets here. Lengthening the resume range by one reaches past the template's
        // end, and the case "a{% jump %}b" expects rendering to stop after "a" with error 5.
        out.nextRange.length += 1;
        return {};
    }
    // There is nothing to reset between runs.
    void engineFinishedProcessingTemplate() override {}
};

// One table row. The table uses error code 3 for an expression or variable the engine cannot
// resolve, 2 for an unknown marker, 6 for blocks left open at the end, and 1 for misused markers
// or wrong marker arguments.
struct Case {
    const char *name;
    QString text;
    QVariantMap vars;
    // Expected rendered text, compared for presence first and then for content.
    std::optional<QString> output;
    // Codes in the order the delegate recorded them; an empty list means no error at all.
    QList<int> errors;
    QString messagePart = {}; // a part of the first error's message
};

// Builds a variable map from brace pairs; a repeated key keeps its last value, because
// QMap::insert replaces.
QVariantMap v(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &[k, value] : entries)
        map.insert(k, value);
    return map;
}

// Two- and three-element lists for indexing and loops. For example, "{{ items.1 }}" on ab gives
// "b", and a list loop over abc counts currentIndex 0 to 2 with endIndex 3.
const QVariantList ab{QStringLiteral("a"), QStringLiteral("b")};
const QVariantList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
// 22:15 UTC on 1 June 2024 is 00:15 on 2 June in Berlin.
const QDateTime june = QDateTime(QDate(2024, 6, 1), QTime(22, 15, 30), QTimeZone::utc());
// A list of maps whose middle entry lacks "name". "{{ people.name }}" collects the key from each
// map and yields "Ann, , Bob", with an empty slot for the missing key.
const QVariantList people{v({{QStringLiteral("name"), QStringLiteral("Ann")}}),
                          v({{QStringLiteral("age"), 3}}),
                          v({{QStringLiteral("name"), QStringLiteral("Bob")}})};

// A function-local static, so the table is built on the first call, when the test instantiation
// asks for it.
const QList<Case> &cases()
{
    // Expectations to know before editing: a missing variable renders empty; an unknown marker is
    // reported even in a disabled block, while a missing variable there is not. Numeric loops
    // count their own bounds, and reversed list loops count down from the length. In conditions a
    // missing value compares as 0 and a present non-number as 1, doubles compare by their leading
    // integer, and an unknown operator makes the condition false. A set inside a loop is gone
    // after it.
    static const QList<Case> table{
        // Plain text and expressions
        {"plain text unchanged", "Hello, world.\n", {}, "Hello, world.\n", {}},
        {"empty template", "", {}, "", {}},
        {"spacing inside an expression", "{{name}}/{{  name  }}", v({{"name", "N"}}), "N/N", {}},
        {"missing variable",
         "a{{ missing }}b",
         {},
         "ab",
         {3},
         "\"missing\" is not a valid variable"},
        {"missing variable in a disabled block",
         "{% if no %}{{ missing }}{% /if %}.",
         {},
         ".",
         {}},
        {"empty expression", "a{{ }}b", {}, "ab", {3}},
        {"unknown marker", "a{% nosuch 1 %}b", {}, "ab", {2}, "\"nosuch\" is not a valid marker"},
        {"unknown marker in a disabled block", "{% if no %}{% nosuch %}{% /if %}", {}, "", {2}},
        {"list index", "{{ items.1 }}", v({{"items", ab}}), "b", {}},
        {"list index past the end", "{{ items.5 }}", v({{"items", ab}}), "", {3}},
        {"index with trailing text", "{{ items.1x }}", v({{"items", ab}}), "b", {}},
        {"nested list index",
         "{{ data.1.0 }}",
         v({{"data", QVariantList{QVariantList{1}, QVariantList{2, 3}}}}),
         "2",
         {}},
        {"key on a list of maps", "{{ people.name }}", v({{"people", people}}), "Ann, , Bob", {}},
        {"key on a list of texts", "{{ items.name }}", v({{"items", ab}}), "", {3}},
        {"engine global",
         "{{ engine.delimiters.markerStart }} {{ engine.delimiters.filter }}",
         {},
         "{% |",
         {}},
        {"boolean globals", "{{ YES }}{{ no }}{{ true }}", {}, "101", {}},
        {"text forms",
         "{{ i }} {{ b }} {{ d }} {{ tiny }} {{ huge }} {{ c }} {{ l }} {{ m }} {{ t }}",
         v({{"i", qint64(-42)},
            {"b", true},
            {"d", 2.5},
            {"tiny", 1e-7},
            {"huge", 1e21},
            {"c", QColor(0, 128, 255)},
            {"l", ab},
            {"m", v({{"a", 1}, {"b", "x"}})},
            {"t", june}}),
         "-42 1 2.5 0.0000001 1000000000000000000000 #0080ff a, b {a: 1, b: x} 2024-06-02 "
         "00:15:30",
         {}},
        {"shortest decimal", "{{ x }}", v({{"x", 0.1}}), "0.1", {}},
        {"multi-line marker is text", "{% if\nx %}", {}, "{% if\nx %}", {}},
        // Literal mode
        {"literal block", "{% literal %}{{ x }}{% /literal %}", v({{"x", 1}}), "{{ x }}", {}},
        {"literal inside literal",
         "{% literal %}{% literal %}{% /literal %}",
         {},
         "{% literal %}",
         {}},
        {"literal by expression",
         "{{ literal }}{% nosuch %}{{ /literal }}",
         {},
         "{% nosuch %}",
         {}},
        {"literal does not hold back in a disabled block",
         "{% if no %}{% literal %}{% /if %}x{% /literal %}",
         {},
         "x",
         {}},
        // Blocks and their errors
        {"unclosed loop",
         "{% for 1 to 2 %}a",
         {},
         "a",
         {6},
         "Finished processing template, but 1 block was left open (for)."},
        {"two unclosed blocks",
         "{% for 1 to 2 %}{% if yes %}a",
         {},
         "a",
         {6},
         "2 blocks were left open (for, if)"},
        {"closing if inside a loop",
         "x{% for 1 to 3 %}a{% /if %}b{% /for %}",
         {},
         "xa",
         {1},
         "Fatal Error: Marker \"/if\" reported that a block ended, but current block was started "
         "by \"for\" marker"},
        {"closing a block that is not open",
         "a{% /for %}b",
         {},
         "a",
         {1},
         "Marker \"/for\" reported that a non-existent block ended"},
        {"comment with an argument opens nothing",
         "{% comment x %}a{% /comment %}b",
         {},
         "a",
         {1}},
        {"block began and ended",
         "{% both %}{{ fromBoth }}",
         {},
         "<both>B",
         {0},
         "Marker \"both\" reported that a block simultaneously began and ended"},
        {"block without end markers",
         "{% open %}{{ x }}",
         v({{"x", 1}}),
         "1",
         {4},
         "Marker \"open\" started a block but did not supply any suitable end-markers"},
        {"invalid resume range",
         "a{% jump %}b",
         {},
         "a",
         {5},
         "Fatal Error: Marker handler \"jump\" specified an invalid range to resume processing "
         "from"},
        // Loops
        {"list loop", "{% for x in list %}{{ x }}{% /for %}", v({{"list", ab}}), "ab", {}},
        {"reversed list loop",
         "{% for x in list reversed %}{{ x }}{% /for %}",
         v({{"list", ab}}),
         "ba",
         {}},
        {"numeric loop",
         "{% for 1 to 3 %}{{ currentLoop.currentIndex }}{% /for %}",
         {},
         "123",
         {}},
        {"reversed numeric loop",
         "{% for 1 to 3 reversed %}{{ currentLoop.currentIndex }}{% /for %}",
         {},
         "321",
         {}},
        {"numeric loop with variable bounds",
         "{% for a to b %}x{% /for %}",
         v({{"a", "2"}, {"b", 4}}),
         "xxx",
         {}},
        {"list loop indices",
         "{% for x in l %}{{ currentLoop.currentIndex }}{{ x }}{{ currentLoop.endIndex }} {% /for "
         "%}",
         v({{"l", abc}}),
         "0a3 1b3 2c3 ",
         {}},
        {"reversed list loop indices",
         "{% for x in l reversed %}{{ currentLoop.currentIndex }}{{ x }}{% /for %}",
         v({{"l", abc}}),
         "3c2b1a",
         {}},
        {"loop over a map's values",
         "{% for x in m %}{{ x }}{% /for %}",
         v({{"m", v({{"b", 2}, {"a", 1}})}}),
         "12",
         {}},
        {"loop over an empty list",
         "[{% for x in l %}{{ x }}{% /for %}]",
         v({{"l", QVariantList{}}}),
         "[]",
         {}},
        {"loop over a missing variable",
         "[{% for x in nothing %}{{ x }}{% /for %}]",
         {},
         "[]",
         {}},
        {"loop with non-numeric bounds", "[{% for a to 3 %}x{% /for %}]", {}, "[]", {}},
        {"loop that does not run inside a false condition",
         "{% if no %}{% for x in l %}X{% /for %}Y{% /if %}Z",
         v({{"l", QVariantList{}}}),
         "Z",
         {}},
        {"nested loops see their parent",
         "{% for 1 to 2 %}{% for 5 to 6 %}{{ currentLoop.parentLoop.currentIndex }}{{ "
         "currentLoop.currentIndex }} {% /for %}{% /for %}",
         {},
         "15 16 25 26 ",
         {}},
        {"loop with too few arguments", "{% for x in %}a{% /for %}", {}, "a", {1}},
        // Conditions
        {"greater than", "{% if a > 2 %}T{% else %}F{% /if %}", v({{"a", 3}}), "T", {}},
        {"greater than, missing", "{% if a > 2 %}T{% else %}F{% /if %}", {}, "F", {}},
        {"less than, missing", "{% if a < 2 %}T{% /if %}", {}, "T", {}},
        {"not missing", "{% if not flag %}T{% /if %}", {}, "T", {}},
        {"not false", "{% if not flag %}T{% /if %}", v({{"flag", false}}), "T", {}},
        {"not zero", "{% if not flag %}T{% /if %}", v({{"flag", 0}}), "T", {}},
        {"not a text NO", "{% if not flag %}T{% else %}F{% /if %}", v({{"flag", "NO"}}), "F", {}},
        {"NOT in upper case", "{% if NOT flag %}T{% /if %}", {}, "T", {}},
        {"two words without not",
         "{% if maybe flag %}T{% else %}F{% /if %}",
         v({{"flag", 1}}),
         "F",
         {}},
        {"empty text is true", "{% if s %}T{% /if %}", v({{"s", ""}}), "T", {}},
        {"double zero is false", "{% if d %}T{% else %}F{% /if %}", v({{"d", 0.0}}), "F", {}},
        {"equalsstring by value",
         "{% if name equalsstring Bob %}T{% else %}F{% /if %}",
         v({{"name", "Bob"}}),
         "T",
         {}},
        {"equalsstring against a variable",
         "{% if name equalsstring Bob %}T{% else %}F{% /if %}",
         v({{"name", "Al"}, {"Bob", "Al"}}),
         "T",
         {}},
        {"notequalsstring",
         "{% if name notequalsstring Bob %}T{% else %}F{% /if %}",
         v({{"name", "Al"}}),
         "T",
         {}},
        {"equal numbers with leading integers",
         "{% if 12abc == n %}T{% /if %}",
         v({{"n", "12"}}),
         "T",
         {}},
        {"double compared by its leading integer",
         "{% if d = 5 %}T{% /if %}",
         v({{"d", 5.9}}),
         "T",
         {}},
        {"missing is zero", "{% if missing = 0 %}T{% /if %}", {}, "T", {}},
        {"present non-number is one", "{% if s = 1 %}T{% /if %}", v({{"s", "abc"}}), "T", {}},
        {"not equal", "{% if 3 <> 4 %}T{% /if %}{% if 3 != 3 %}F{% /if %}", {}, "T", {}},
        {">= and <=", "{% if 3 >= 3 %}a{% /if %}{% if 4 <= 3 %}b{% /if %}", {}, "a", {}},
        {"negative numbers", "{% if -5 < -2 %}T{% /if %}", {}, "T", {}},
        {"and, or",
         "{% if a and b %}1{% /if %}{% if a && c %}2{% /if %}{% if c or a %}3{% /if %}{% if c || "
         "d %}4{% /if %}",
         v({{"a", 1}, {"b", "x"}}),
         "13",
         {}},
        {"remainder",
         "{% if 7 % 2 %}a{% /if %}{% if 6 % 2 %}b{% /if %}{% if -7 % 2 %}c{% /if %}",
         {},
         "a",
         {}},
        {"remainder by zero is false", "{% if 7 % 0 %}T{% else %}F{% /if %}", {}, "F", {}},
        {"unknown operator", "{% if 1 is 1 %}T{% else %}F{% /if %}", {}, "F", {}},
        {"if without arguments", "{% if %}a{% /if %}", {}, "a", {1}},
        {"if/else/else, true",
         "{% if x %}A{% else %}B{% else %}C{% /if %}",
         v({{"x", 1}}),
         "A",
         {}},
        {"if/else/else, false",
         "{% if x %}A{% else %}B{% else %}C{% /if %}",
         v({{"x", 0}}),
         "B",
         {}},
        {"else inside a loop inside a condition",
         "{% if x %}{% for 1 to 2 %}a{% else %}b{% /for %}{% else %}c{% /if %}",
         v({{"x", 1}}),
         "abab",
         {}},
        {"nested false conditions",
         "{% if no %}{% if yes %}A{% else %}B{% /if %}C{% /if %}D",
         {},
         "D",
         {}},
        // Sections and comments
        {"section", "{% section s %}a{% /section %}b", {}, "ab", {}},
        {"comment", "{% comment %}hidden {{ missing }}{% /comment %}shown", {}, "shown", {}},
        // Cycles and variables
        {"cycle four times",
         "{% for 1 to 4 %}{% cycle odd even %} {% /for %}",
         {},
         "odd even odd even ",
         {}},
        {"two cycles count apart",
         "{% for 1 to 2 %}{% cycle a b %}{% cycle a b %}{% /for %}",
         {},
         "aabb",
         {}},
        {"cycle in a disabled block still advances",
         "{% for 1 to 3 %}{% if currentLoop.currentIndex = 2 %}{% cycle a b c %}{% /if %}{% /for "
         "%}",
         {},
         "b",
         {}},
        {"set with a quoted text",
         "{% set title 'Annual report' %}{{ title }}",
         {},
         "Annual report",
         {}},
        {"set lives in its loop",
         "{% for 1 to 2 %}{% set title Report %}{{ title }}{% /for %}{{ title }}",
         {},
         "ReportReport",
         {3}},
        {"set in a disabled block", "{% if no %}{% set t A %}{% /if %}{{ t }}", {}, "", {3}},
        {"set changes an enclosing block",
         "{% for 1 to 1 %}{% set t A %}{% for 1 to 1 %}{% set t B %}{% /for %}{{ t }}{% /for %}",
         {},
         "B",
         {}},
        {"set keeps the value's own text",
         "{% set t other %}{{ t }}",
         v({{"other", "X"}}),
         "other",
         {}},
        {"set a map entry",
         "{% set m.a 5 %}{{ m.a }}{{ m.b }}",
         v({{"m", v({{"a", 1}, {"b", 2}})}}),
         "52",
         {}},
        {"set a list element", "{% set items.0 z %}{{ items }}", v({{"items", ab}}), "z, b", {}},
        {"set with an empty quoted value", "{% set t \"\" %}{{ t }}", {}, "", {3}},
        {"run variable hides a block variable",
         "{% for name in l %}{{ name }}{% /for %}",
         v({{"name", "X"}, {"l", ab}}),
         "Xb",
         {}},
        {"now formatted",
         "{% now | date_format: 'yyyy' %}",
         {},
         QString::number(QDate::currentDate().year()),
         {}},
        // Matcher and filters
        {"filter without colon", "{{ d | date_format 'HH:mm' }}", v({{"d", june}}), "00 15", {}},
        {"date_format",
         "{{ d | date_format: 'dd.MM.yyyy' }} {{ d|date_format:'EEEE HH:mm:ss' }}",
         v({{"d", june}}),
         "02.06.2024 Sunday 00:15:30",
         {}},
        {"date_format on a text",
         "{{ t | date_format: 'yyyy' }}",
         v({{"t", "today"}}),
         "today",
         {}},
        {"date_format with two arguments",
         "{{ d | date_format: 'yyyy' 'MM' }}",
         v({{"d", june}}),
         "2024-06-02 00:15:30",
         {}},
        {"filter delimiter inside quotes ends the content",
         "{% if a equalsstring 'x|y' %}T{% else %}F{% /if %}",
         v({{"a", "'x"}}),
         "T",
         {}},
        {"unknown filter leaves the value", "{{ x | nosuch }}", v({{"x", "a"}}), "a", {}},
        {"uppercase, lowercase, capitalized",
         "{{ s | uppercase }}/{{ s | lowercase }}/{{ s | capitalized }}",
         v({{"s", "hello wORLD o'neil"}}),
         "HELLO WORLD O'NEIL/hello world o'neil/Hello World O'neil",
         {}},
        {"uppercase of a number", "{{ n | uppercase }}", v({{"n", 3}}), "3", {}},
        {"color_format HEX on red",
         "{{ c | color_format: HEX }}",
         v({{"c", QColor(Qt::red)}}),
         "ff0000",
         {}},
        {"color_format truncates",
         "{{ c | color_format: hex }}",
         v({{"c", QColor::fromRgbF(0.5f, 0.999f, 0.0f)}}),
         "7ffe00",
         {}},
        {"color_format on a text",
         "{{ c | color_format: hex }}",
         v({{"c", "#ff0000"}}),
         "#ff0000",
         {}},
        {"color_format with another argument",
         "{{ c | color_format: rgb }}",
         v({{"c", QColor(Qt::red)}}),
         "#ff0000",
         {}},
        {"add_int on a text", "{{ n | add_int: 5 }}", v({{"n", "12"}}), "17", {}},
        {"add_int on missing", "a{{ n | add_int: 5 }}", {}, "a", {3}},
        {"subtract_int", "{{ n | subtract_int: 5 }}", v({{"n", 3}}), "-2", {}},
        {"add_int truncates doubles", "{{ n | add_int: 1.9 }}", v({{"n", -2.7}}), "-1", {}},
        {"add_int sums past 32 bits",
         "{{ n | add_int: 2147483647 }}",
         v({{"n", "99999999999"}}),
         "4294967294",
         {}},
        {"add_int on a list is unchanged", "{{ l | add_int: 1 }}", v({{"l", ab}}), "a, b", {}},
        {"add_int without an argument", "{{ n | add_int }}", v({{"n", "12"}}), "12", {}},
        {"tab_list", "{{ x | tab_list }}|", v({{"x", "a"}}), "a\t|", {}},
        {"filter on a marker's value", "{% cycle abc | uppercase %}", {}, "ABC", {}},
    };
    return table;
}

class TemplateCases : public ::testing::TestWithParam<Case> {};

TEST_P(TemplateCases, rendersAndReports)
{
    const Case &c = GetParam();
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // Loaded into every case's engine, so "both", "open" and "jump" are known markers throughout
    // the table.
    engine->loadMarker(std::make_shared<UnrulyMarkers>());
    // The delegate collects the error codes and messages raised while this runs.
    const std::optional<QString> out = engine->processTemplate(c.text, c.vars);
    // Stops the case when presence differs, before the optional is dereferenced.
    ASSERT_EQ(out.has_value(), c.output.has_value());
    if (out) {
        EXPECT_EQ(out->toStdString(), c.output->toStdString());
    }
    // The whole list is compared, so an extra or missing error fails as surely as a wrong code.
    EXPECT_EQ(delegate.errorCodes(), c.errors);
    // The message part is only checked when one is given and an error was recorded; a missing
    // error already fails the code comparison above.
    if (!c.messagePart.isEmpty() && !delegate.errorMessages().isEmpty()) {
        EXPECT_TRUE(delegate.errorMessages().first().contains(c.messagePart))
            << delegate.errorMessages().first().toStdString();
    }
    // Every run that has a matcher ends with one finish call.
    EXPECT_EQ(delegate.count(QStringLiteral("finish")), 1);
}

// Test names are built from the case titles. Each character that is not a letter or digit becomes
// '_', so "greater than, missing" becomes "greater_than__missing".
INSTANTIATE_TEST_SUITE_P(Table, TemplateCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
} // namespace tessivar::test
