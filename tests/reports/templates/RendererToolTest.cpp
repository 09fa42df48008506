/*
 * Runs the tessivar_template tool as a separate process once per case and compares its exit code,
 * standard output and standard error byte for byte with golden files named after the case. Each
 * run starts in the fixture folder, so the case arguments are file names relative to it. A fixed
 * time zone and locale keep dates and text independent of the machine's settings. Setting
 * TESSIVAR_UPDATE_GOLDEN writes the current output over the golden files before the comparison,
 * which then matches by construction.
 */
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

const QString Fixtures = QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/fixtures/templates");
// Ends in '/', so a case name is appended directly to form the golden file base.
const QString Golden = QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/golden/templates/");

// One run of tessivar_template from the fixture folder; its stdout and stderr are compared
// with tests/golden/templates/<name>.out and .err (rewritten when TESSIVAR_UPDATE_GOLDEN is
// set, on purpose only).
struct ToolCase {
    // Also the golden file base name and, with '-' turned into '_', the test name.
    const char *name;
    QStringList args;
    // Expected exit code: 0 for the rendering cases, 1 for the missing template and 2 for the
    // other failures listed below.
    int exitCode;
};

// A missing golden file yields a placeholder text instead of an empty array, so the comparison
// fails visibly rather than passing for a run that printed nothing.
QByteArray readGolden(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden>");
}

class RendererTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(RendererTool, writesTheGoldenOutputAndErrors)
{
    const ToolCase &c = GetParam();
    QProcess process;
    // Relative template and JSON paths in the arguments resolve against the fixture folder.
    process.setWorkingDirectory(Fixtures);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed time zone and locale keep formatted dates and text in the output independent of the
    // machine running the test.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSIVAR_TEMPLATE_TOOL), c.args);
    // A run longer than 30 s ends the test here, before any output is read.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();

    const QString base = Golden + QString::fromLatin1(c.name);
    // Golden files are rewritten only when the variable is set, and a file that cannot be opened
    // stops the test.
    if (qEnvironmentVariableIsSet("TESSIVAR_UPDATE_GOLDEN")) {
        for (const auto &[suffix, bytes] : {std::pair{".out", out}, std::pair{".err", err}}) {
            QFile file(base + QString::fromLatin1(suffix));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
    // Compared as std::string so a failure prints both texts.
    EXPECT_EQ(out.toStdString(), readGolden(base + QStringLiteral(".out")).toStdString());
    EXPECT_EQ(err.toStdString(), readGolden(base + QStringLiteral(".err")).toStdString());
}

// Option and value pairs that replace each default delimiter, used by the delimiters case.
const QStringList otherDelimiters{QStringLiteral("--marker-start"),     QStringLiteral("<%"),
                                  QStringLiteral("--marker-end"),       QStringLiteral("%>"),
                                  QStringLiteral("--expression-start"), QStringLiteral("[["),
                                  QStringLiteral("--expression-end"),   QStringLiteral("]]"),
                                  QStringLiteral("--filter"),           QStringLiteral("#")};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RendererTool,
    ::testing::Values(
        ToolCase{"report", {"report.html", "report.json", "--globals", "globals.json"}, 0},
        ToolCase{"report-without-variables", {"report.html"}, 0},
        ToolCase{"delimiters", QStringList{"delimiters.html", "delimiters.json"} + otherDelimiters,
                 0},
        ToolCase{"bad-json", {"report.html", "bad.json"}, 2},
        ToolCase{"bad-date", {"report.html", "baddate.json"}, 2},
        ToolCase{"bad-globals", {"report.html", "--globals", "array.json"}, 2},
        ToolCase{"missing-variables", {"report.html", "nosuch.json"}, 2},
        ToolCase{"missing-template", {"nosuch.html"}, 1},
        ToolCase{"unknown-option", {"report.html", "--nosuch", "x"}, 2},
        ToolCase{"option-without-value", {"report.html", "--filter"}, 2},
        ToolCase{"no-template", {}, 2}),
    [](const ::testing::TestParamInfo<ToolCase> &info) {
        // Test names may hold only letters, digits and underscores, so "bad-json" becomes
        // "bad_json".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace tessivar::test
