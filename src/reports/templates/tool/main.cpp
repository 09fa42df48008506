// tessivar_template TEMPLATE [VARS.json] [--globals FILE.json] [--marker-start S]
//     [--marker-end S] [--expression-start S] [--expression-end S] [--filter S]
//
// Renders a template the way the reports do (standard markers and filters plus the
// extension filters) and writes the output to stdout byte for byte; every engine error goes
// to stderr as "Template error <code>: <message>". Exit 0 when text came back, 1 when the
// template could not be read, 2 for bad arguments or JSON.

#include "reports/templates/RegexTemplateMatcher.h"
#include "reports/templates/TemplateEngine.h"
#include "reports/templates/TemplateVariablesJson.h"
#include "reports/templates/ZPTemplateFilterExtensions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <map>

using namespace tessivar;

namespace {

// Exit codes for an unreadable template and for bad arguments or JSON; success returns 0 directly.
constexpr int ExitUnreadable = 1;
constexpr int ExitBadInput = 2;

const char *const Usage =
    "usage: tessivar_template TEMPLATE [VARS.json] [--globals FILE.json]\n"
    "       [--marker-start S] [--marker-end S] [--expression-start S] [--expression-end S]\n"
    "       [--filter S]\n";

// Writes the text as UTF-8 bytes, plus a newline, to stderr.
void printError(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Reports the problem, prints the usage text and returns the exit code for bad input, so callers
// can return its result directly.
int badArguments(const QString &problem)
{
    printError(QStringLiteral("tessivar_template: ") + problem);
    std::fputs(Usage, stderr);
    return ExitBadInput;
}

class StderrDelegate : public TemplateEngineDelegate {
public:
    // Only the code and message are printed. The engine reference and the flag are ignored, and
    // reported errors do not change the exit code.
    void encounteredError(TemplateEngine &, const TemplateEngineError &error, bool) override
    {
        printError(QStringLiteral("Template error %1: %2").arg(error.code).arg(error.message));
    }
};

} // namespace

int main(int argc, char **argv)
{
    TemplateEngine engine;
    // Maps each delimiter option to a setter on the engine. The lambdas hold the engine by
    // reference, which stays valid because both live in main.
    const std::map<QString, std::function<void(const QString &)>> delimiterOptions{
        {QStringLiteral("--marker-start"),
         [&](const QString &s) { engine.setMarkerStartDelimiter(s); }},
        {QStringLiteral("--marker-end"),
         [&](const QString &s) { engine.setMarkerEndDelimiter(s); }},
        {QStringLiteral("--expression-start"),
         [&](const QString &s) { engine.setExpressionStartDelimiter(s); }},
        {QStringLiteral("--expression-end"),
         [&](const QString &s) { engine.setExpressionEndDelimiter(s); }},
        {QStringLiteral("--filter"), [&](const QString &s) { engine.setFilterDelimiter(s); }},
    };

    QStringList positional;
    QString globalsPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Anything not starting with "--" is positional, including "-" and file names placed
        // between options.
        if (!arg.startsWith(QLatin1String("--"))) {
            positional.append(arg);
            continue;
        }
        const auto option = delimiterOptions.find(arg);
        // "--globals" is not in the map, so it is let through here and is handled by the branch
        // below where `option` is the end iterator.
        if (option == delimiterOptions.end() && arg != QLatin1String("--globals"))
            return badArguments(QStringLiteral("unknown option %1").arg(arg));
        if (i + 1 >= argc)
            return badArguments(QStringLiteral("%1 needs a value").arg(arg));
        // The value is consumed by advancing i, so it is never parsed as an option itself. A
        // repeated --globals keeps the last path.
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (value.isEmpty())
            return badArguments(QStringLiteral("%1 must not be empty").arg(arg));
        if (option == delimiterOptions.end())
            globalsPath = value;
        else
            option->second(value);
    }
    if (positional.isEmpty())
        return badArguments(QStringLiteral("no template given"));
    if (positional.size() > 2)
        return badArguments(QStringLiteral("too many arguments"));

    QVariantMap variables;
    // The second positional argument is the variables file. Its variables are passed to this run
    // only, while the globals file is added to the engine itself.
    if (positional.size() == 2) {
        Result<QVariantMap> read = TemplateVariablesJson::read(positional.at(1));
        if (!read) {
            printError(read.errorMessage());
            return ExitBadInput;
        }
        variables = std::move(read).value();
    }
    // Both JSON files are read before any rendering, so a bad file exits with 2 and produces no
    // output.
    if (!globalsPath.isEmpty()) {
        Result<QVariantMap> read = TemplateVariablesJson::read(globalsPath);
        if (!read) {
            printError(read.errorMessage());
            return ExitBadInput;
        }
        engine.addEntriesFromDictionary(read.value());
    }

    // The delegate and the extension filters are set up before processing, so they take effect
    // during the run.
    StderrDelegate delegate;
    engine.setDelegate(&delegate);
    engine.setMatcher(std::make_unique<RegexTemplateMatcher>(engine));
    engine.loadFilter(std::make_shared<ZPTemplateFilterExtensions>());

    const std::optional<QString> output =
        engine.processTemplateInFileAtPath(positional.first(), variables);
    // No text means that the template file itself could not be read.
    if (!output) {
        printError(QStringLiteral("%1: the template cannot be read").arg(positional.first()));
        return ExitUnreadable;
    }
    // The output is written as raw UTF-8 with no newline added, then flushed before returning.
    const QByteArray bytes = output->toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}
