// The matcher's scan against the pattern it stands for, and templates that would make a
// backtracking search run for ever.
#include "TemplateTestSupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// The argument split as the pattern of quoted texts and runs defines it.
QStringList argumentsByPattern(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"-("(.*?)(?<!\\)"|'(.*?)(?<!\\)'|(\S+))-"));
    QStringList args;
    qsizetype position = 0;
    while (position <= text.size()) {
        const QRegularExpressionMatch m = pattern.match(text, position);
        if (!m.hasMatch())
            break;
        QString arg;
        for (int group = 1; group <= 3 && arg.isEmpty(); ++group)
            arg = m.captured(group);
        if (arg.isEmpty())
            break;
        args.append(arg);
        position = m.capturedEnd(0);
    }
    return args;
}

// The match record that the matcher's own pattern gives from `location` on.
std::optional<TemplateMatch> matchByPattern(const QRegularExpression &pattern,
                                            const QString &text, qsizetype location)
{
    const QRegularExpressionMatch found = pattern.match(text, location);
    if (!found.hasMatch())
        return std::nullopt;
    TemplateMatch match;
    match.range = {found.capturedStart(0), found.capturedLength(0)};
    const bool marker = !found.capturedView(1).isEmpty();
    match.type = marker ? TemplateMatch::Type::Marker : TemplateMatch::Type::Expression;
    const QString content = found.captured(marker ? 2 : 5);
    QString filter = found.captured(marker ? 3 : 6);
    if (content.isEmpty())
        return match;
    const QStringList args = argumentsByPattern(content);
    if (!args.isEmpty())
        match.name = args.first();
    if (args.size() > 1)
        match.args = args.mid(1);
    if (!filter.isEmpty()) {
        const QRegularExpressionMatch colon =
            QRegularExpression(QStringLiteral(R"(:(?:\s+)?)")).match(filter);
        if (colon.hasMatch())
            filter.replace(colon.capturedStart(), colon.capturedLength(), QLatin1Char(' '));
        const QStringList filterArgs = argumentsByPattern(filter);
        if (!filterArgs.isEmpty())
            match.filter = filterArgs.first();
        if (filterArgs.size() > 1)
            match.filterArgs = filterArgs.mid(1);
    }
    return match;
}

std::string describe(const std::optional<TemplateMatch> &m)
{
    if (!m)
        return "none";
    QString s = QStringLiteral("%1 at %2+%3")
                    .arg(m->type == TemplateMatch::Type::Marker ? QStringLiteral("marker")
                                                                : QStringLiteral("expression"))
                    .arg(m->range.location)
                    .arg(m->range.length);
    s += QStringLiteral(" name=[%1] args=[%2] filter=[%3] filterArgs=[%4]")
             .arg(m->name.value_or(QStringLiteral("-")),
                  m->args ? m->args->join(QLatin1Char('/')) : QStringLiteral("-"),
                  m->filter.value_or(QStringLiteral("-")),
                  m->filterArgs ? m->filterArgs->join(QLatin1Char('/')) : QStringLiteral("-"));
    return s.toStdString();
}

// Up to `maxPieces` pieces drawn from `pieces`.
QString randomText(QRandomGenerator &random, const QStringList &pieces, int maxPieces)
{
    const int length = int(random.bounded(maxPieces + 1));
    QString text;
    for (int i = 0; i < length; ++i)
        text += pieces.at(int(random.bounded(int(pieces.size()))));
    return text;
}

// Delimiters as the reports use them and as a template may set them.
struct Delimiters {
    const char *name;
    QString markerStart, markerEnd, expressionStart, expressionEnd, filter;
};

TEST(TemplateMatcher, findsWhatItsPatternFinds)
{
    const Delimiters sets[] = {
        {"standard", QStringLiteral("{%"), QStringLiteral("%}"), QStringLiteral("{{"),
         QStringLiteral("}}"), QStringLiteral("|")},
        {"other", QStringLiteral("<%"), QStringLiteral("%>"), QStringLiteral("[["),
         QStringLiteral("]]"), QStringLiteral("#")},
        {"sharing characters", QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("{{"),
         QStringLiteral("}}"), QStringLiteral("::")},
    };
    // A fixed seed: every run checks the same texts. Letters that name no marker, so
    // that the runs that set the matcher up open no blocks.
    QRandomGenerator random(20261212);
    for (const Delimiters &d : sets) {
        SCOPED_TRACE(d.name);
        TemplateEngine engine;
        auto *matcher = new RegexTemplateMatcher(engine);
        engine.setMatcher(std::unique_ptr<TemplateEngineMatcher>(matcher));
        engine.setMarkerStartDelimiter(d.markerStart);
        engine.setMarkerEndDelimiter(d.markerEnd);
        engine.setExpressionStartDelimiter(d.expressionStart);
        engine.setExpressionEndDelimiter(d.expressionEnd);
        engine.setFilterDelimiter(d.filter);
        const QStringList pieces = QStringList{d.markerStart, d.markerEnd, d.expressionStart,
                                               d.expressionEnd, d.filter}
            + QStringLiteral("  \t\n\r:ab'\"\\").split(QString(), Qt::SkipEmptyParts);
        int matches = 0;
        for (int round = 0; round < 4000; ++round) {
            const QString text = randomText(random, pieces, 20);
            engine.processTemplate(text, {});
            const QRegularExpression pattern(matcher->regex());
            ASSERT_TRUE(pattern.isValid());
            for (qsizetype at = 0; at <= text.size(); ++at) {
                const auto expected = matchByPattern(pattern, text, at);
                const auto found = matcher->firstMarkerWithinRange({at, text.size() - at});
                matches += expected.has_value();
                ASSERT_EQ(describe(found), describe(expected))
                    << "text [" << text.toStdString() << "] from " << at;
            }
        }
        // The texts met the interesting cases, not only plain text.
        EXPECT_GT(matches, 5000);
    }
}

TEST(TemplateMatcher, splitsArgumentsAsItsPatternDoes)
{
    QRandomGenerator random(7);
    const QStringList pieces =
        QStringLiteral("  \t\nab\"\"''\\").split(QString(), Qt::SkipEmptyParts);
    for (int round = 0; round < 20000; ++round) {
        const QString text = randomText(random, pieces, 16);
        ASSERT_EQ(RegexTemplateMatcher::argumentsFromString(text), argumentsByPattern(text))
            << "[" << text.toStdString() << "]";
    }
}

// A start delimiter followed by a long run of white space on one line and no end: the
// pattern search would try every split of the run; the scan answers at once. Without an
// end delimiter after it the text stays text and the engine is told, once.
TEST(TemplateEngineRuns, unclosedStartBeforeLongWhiteSpaceIsTextAndReported)
{
    const QString spaces = QString(100000, QLatin1Char(' ')) + QString(100000, QLatin1Char('\t'));
    struct Case {
        const char *name;
        QString text;
        QList<int> errors;
    };
    const Case cases[] = {
        {"expression", QStringLiteral("<p>\n{{") + spaces, {RegexTemplateMatcher::UnclosedCode}},
        {"marker", QStringLiteral("<p>\n{%") + spaces + QStringLiteral("x {{ y"),
         {RegexTemplateMatcher::UnclosedCode, RegexTemplateMatcher::UnclosedCode}},
        // An end delimiter on a later line: not this marker's, so text, and no report.
        {"end on a later line", QStringLiteral("{%") + spaces + QStringLiteral("a\nb %}"), {}},
        {"filter without end", QStringLiteral("<p>\n{{ a |") + spaces + QStringLiteral("| b"),
         {RegexTemplateMatcher::UnclosedCode}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        auto engine = reportEngine(&delegate);
        const auto out = engine->processTemplate(c.text, {});
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, c.text);
        EXPECT_EQ(delegate.errorCodes(), c.errors);
        for (const auto &event : delegate.events) {
            if (event.kind == QLatin1String("error")) {
                EXPECT_TRUE(event.continuing);
            }
        }
        if (!c.errors.isEmpty()) {
            const QString message = delegate.errorMessages().first();
            EXPECT_TRUE(message.contains(QLatin1String("line 2"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String("never closed"))) << message.toStdString();
        }
    }

    // Markers and expressions around the unclosed one still work (a search that gives up
    // on the long stretch would miss those after it).
    RecordingDelegate delegate;
    auto engine = reportEngine(&delegate);
    const QVariantMap vars{{QStringLiteral("a"), 1}};
    const QString text = QStringLiteral("{{ a }}{{") + spaces + QStringLiteral("\n{% if a %}y");
    EXPECT_EQ(engine->processTemplate(text, vars),
              QStringLiteral("1{{") + spaces + QStringLiteral("\ny"));
    EXPECT_EQ(delegate.errorCodes(), (QList<int>{RegexTemplateMatcher::UnclosedCode, 6}));
    delegate.events.clear();
    const QString stray = QStringLiteral("{%") + spaces + QStringLiteral("%");
    EXPECT_EQ(engine->processTemplate(stray + QStringLiteral("\n{{ a }}"), vars),
              stray + QStringLiteral("\n1"));
    EXPECT_EQ(delegate.errorCodes(), QList<int>{RegexTemplateMatcher::UnclosedCode});
}

} // namespace
} // namespace tessivar::test
