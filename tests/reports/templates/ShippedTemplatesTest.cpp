/*
 * Renders each template shipped in resources/templates with sample variables and checks the
 * resulting HTML as a real parser sees it, rather than as text. The HTML goes to a Python script
 * built on html.parser. Its JSON answer gives the table's class, its header and body cells, the
 * comment and the values of the metadata list. Each Shipped case holds the variables and the
 * values it expects. Without python3 the test is skipped.
 */
#include "TemplateTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Templates are read from the source tree, not from installed resources.
QString templatePath(const char *name)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates/") + QString::fromLatin1(name);
}

// Turns C strings into a QVariantList of QStrings, the form the template variables take.
QVariantList texts(std::initializer_list<const char *> items)
{
    QVariantList list;
    for (const char *s : items)
        list.append(QString::fromUtf8(s));
    return list;
}

// What Python's html.parser reads from the HTML: see html_cells.py.
QJsonObject readByPython(const QString &html)
{
    // An empty object comes back when python3 is missing; the test skips before reaching this in
    // that case.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python,
                  {QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/reports/templates/html_cells.py")});
    // The HTML goes to the script on standard input as UTF-8; closing the channel lets the script
    // see the end of its input.
    process.write(html.toUtf8());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Output that is not a JSON object yields an empty object, so every field check in the test
    // then fails.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// The same cells as texts(), but as a JSON array for comparison with the parser's answer.
QJsonArray json(std::initializer_list<const char *> items)
{
    QJsonArray array;
    for (const char *s : items)
        array.append(QString::fromUtf8(s));
    return array;
}

struct Shipped {
    const char *name;
    const char *file;
    QVariantMap vars;
    // The class attribute the parser reports for the table, for example "data transposed".
    const char *tableClass;
    QJsonArray th;
    QJsonArray rows;
    // Expected comment text, empty when the comment variable is an empty string.
    const char *comment;
    int metaValues; // the measure and the creation date, or the date alone
};

class ShippedTemplates : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedTemplates, renderIntoHtmlWithTheExpectedCells)
{
    // Checked again here so the test reports a skip instead of failing on readByPython's empty
    // answer.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const Shipped &c = GetParam();
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    // Renders from the file path. A missing value means the engine gave up, and any error recorded
    // by the delegate fails the case even when HTML came back.
    const auto html = engine->processTemplateInFileAtPath(templatePath(c.file), c.vars);
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(delegate.errorCodes().isEmpty())
        << delegate.errorMessages().join('\n').toStdString();

    const QJsonObject seen = readByPython(*html);
    EXPECT_EQ(seen.value(QStringLiteral("tableClass")).toString(),
              QString::fromLatin1(c.tableClass));
    EXPECT_EQ(seen.value(QStringLiteral("th")).toArray(), c.th);
    EXPECT_EQ(seen.value(QStringLiteral("rows")).toArray(), c.rows);
    EXPECT_EQ(seen.value(QStringLiteral("comment")).toString(), QString::fromUtf8(c.comment));
    const QJsonArray dd = seen.value(QStringLiteral("dd")).toArray();
    ASSERT_EQ(dd.size(), c.metaValues);
    // With two values the first is the measure, taken from the case's actType variable.
    if (c.metaValues == 2) {
        EXPECT_EQ(dd.at(0).toString(), c.vars.value(QStringLiteral("actType")).toString());
    }
    // The creation date: "yyyy-MM-dd HH:mm" of today.
    EXPECT_TRUE(dd.last().toString().startsWith(QDate::currentDate().toString(Qt::ISODate)))
        << dd.last().toString().toStdString();
}

// Plain layout; the ampersand in "Myotis & Co" must reach the parser's text as a single '&'.
const Shipped plainReport{
    "ActivityPlain",
    "ReportActivityTemplate.html",
    {{QStringLiteral("headers"), texts({"Taxon", "2024-06-01", "2024-06-02"})},
     {QStringLiteral("data"), QVariantList{texts({"Date", "night", "night"}),
                                           texts({"Pipistrellus pipistrellus", "12", "3"}),
                                           texts({"Myotis & Co", "0", "7.5"})}},
     {QStringLiteral("actType"), QStringLiteral("sequences per hour (night)")},
     {QStringLiteral("comment"), QStringLiteral("Wind after 2 a.m.")}},
    "data plain",
    json({"Taxon", "2024-06-01", "2024-06-02"}),
    QJsonArray{json({"Date", "night", "night"}), json({"Pipistrellus pipistrellus", "12", "3"}),
               json({"Myotis & Co", "0", "7.5"})},
    "Wind after 2 a.m.",
    2};

// Transposed layout: the same template, with a first header of a single space and an empty
// comment.
const Shipped transposedReport{
    "ActivityTransposed",
    "ReportActivityTemplate.html",
    {{QStringLiteral("headers"), texts({" ", "Field", "Ppip", "Sum"})},
     {QStringLiteral("data"), QVariantList{texts({"2024-06-01", "night", "4", "4"})}},
     {QStringLiteral("actType"), QStringLiteral("seconds")},
     {QStringLiteral("comment"), QString()}},
    "data transposed",
    json({" ", "Field", "Ppip", "Sum"}),
    QJsonArray{json({"2024-06-01", "night", "4", "4"})},
    "",
    2};

// The third cell holds markup, and the parser must see an img element there, reported as "img:"
// plus its src, so the template passes that value through unescaped. Without actType only the
// creation date is listed, and the non-ASCII comment checks that UTF-8 survives the round trip.
const Shipped speciesList{
    "SpeciesList",
    "SpeciesListTemplate.html",
    {{QStringLiteral("headers"), texts({" ", "Pond", "Forest"})},
     {QStringLiteral("data"),
      QVariantList{
          texts({"Pipistrellus pipistrellus", "1",
                 "<img src=\"SpeciesList_Yes.png\" width=\"16\" height=\"16\" alt=\"\">"}),
          texts({"Nyctalus noctula", "0", "0.4"})}},
     {QStringLiteral("comment"), QStringLiteral("Größe über 5 µm")}},
    "data",
    json({" ", "Pond", "Forest"}),
    QJsonArray{json({"Pipistrellus pipistrellus", "1", "img:SpeciesList_Yes.png"}),
               json({"Nyctalus noctula", "0", "0.4"})},
    "Größe über 5 µm",
    1};

INSTANTIATE_TEST_SUITE_P(Resources, ShippedTemplates,
                         ::testing::Values(plainReport, transposedReport, speciesList),
                         [](const ::testing::TestParamInfo<Shipped> &info) {
                             // The case name becomes the test name.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tessivar::test
