#include "reports/templates/RegexTemplateMatcher.h"

#include "reports/templates/TemplateEngine.h"

#include <QLoggingCategory>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcTemplates, "tessivar.templates")

// Start delimiter, filter delimiter and end delimiter, each quoted literally. Group 1 is
// the start delimiter, group 2 the content, group 3 the filter part.
QString blockPattern(const QString &start, const QString &filter, const QString &end)
{
    return QStringLiteral(R"((\Q%1\E)(?:\s+)?(.*?)(?:(?:\s+)?\Q%2\E(?:\s+)?(.*?))?(?:\s+)?\Q%3\E)")
        .arg(start, filter, end);
}

const QRegularExpression &argumentPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"-("(.*?)(?<!\\)"|'(.*?)(?<!\\)'|(\S+))-"));
    return pattern;
}

const QRegularExpression &filterColon()
{
    static const QRegularExpression pattern(QStringLiteral(R"(:(?:\s+)?)"));
    return pattern;
}

} // namespace

RegexTemplateMatcher::RegexTemplateMatcher(TemplateEngine &engine) : m_engine(engine) {}

void RegexTemplateMatcher::engineSettingsChanged()
{
    m_markerStart = m_engine.markerStartDelimiter();
    m_markerEnd = m_engine.markerEndDelimiter();
    m_exprStart = m_engine.expressionStartDelimiter();
    m_exprEnd = m_engine.expressionEndDelimiter();
    m_filterDelimiter = m_engine.filterDelimiter();
    m_templateString = m_engine.templateContents();
    m_regex = QStringLiteral("(?m)(?:%1|%2)")
                  .arg(blockPattern(m_markerStart, m_filterDelimiter, m_markerEnd),
                       blockPattern(m_exprStart, m_filterDelimiter, m_exprEnd));
    m_pattern.setPattern(m_regex);
    m_pattern.optimize();
    // The expression library checks the whole text before every find unless told not to;
    // a template that is valid UTF-16 is checked once here instead.
    m_matchOptions = m_templateString.isValidUtf16()
        ? QRegularExpression::DontCheckSubjectStringMatchOption
        : QRegularExpression::NoMatchOption;
    if (!m_pattern.isValid())
        qCWarning(lcTemplates) << "template delimiters give no usable pattern:"
                              << m_pattern.errorString();
}

std::optional<TemplateMatch> RegexTemplateMatcher::firstMarkerWithinRange(TemplateRange range)
{
    if (!m_pattern.isValid() || range.location < 0 || range.location > m_templateString.size())
        return std::nullopt;
    const QRegularExpressionMatch found = m_pattern.match(
        m_templateString, range.location, QRegularExpression::NormalMatch, m_matchOptions);
    if (!found.hasMatch() || found.capturedEnd(0) > range.end())
        return std::nullopt;

    TemplateMatch match;
    match.range = {found.capturedStart(0), found.capturedLength(0)};
    // The groups of the whole match are the groups the matched text gives on its own.
    const bool marker = !found.capturedView(1).isEmpty();
    match.type = marker ? TemplateMatch::Type::Marker : TemplateMatch::Type::Expression;
    const QString content = found.captured(marker ? 2 : 5);
    const QString filter = found.captured(marker ? 3 : 6);
    if (content.isEmpty())
        return match;
    const QStringList args = argumentsFromString(content);
    if (!args.isEmpty())
        match.name = args.first();
    if (args.size() > 1)
        match.args = args.mid(1);
    if (!filter.isEmpty()) {
        QString spaced = filter;
        const QRegularExpressionMatch colon = filterColon().match(spaced);
        if (colon.hasMatch())
            spaced.replace(colon.capturedStart(), colon.capturedLength(), QLatin1Char(' '));
        const QStringList filterArgs = argumentsFromString(spaced);
        if (!filterArgs.isEmpty())
            match.filter = filterArgs.first();
        if (filterArgs.size() > 1)
            match.filterArgs = filterArgs.mid(1);
    }
    return match;
}

QStringList RegexTemplateMatcher::argumentsFromString(const QString &text)
{
    QStringList args;
    // Without quotes only the run of non-space characters can match; the same split
    // without the expression library (its \s is the ASCII white space).
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\''))) {
        auto isSpace = [](QChar c) {
            return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
        };
        qsizetype i = 0;
        while (i < text.size()) {
            while (i < text.size() && isSpace(text.at(i)))
                ++i;
            const qsizetype start = i;
            while (i < text.size() && !isSpace(text.at(i)))
                ++i;
            if (i > start)
                args.append(text.mid(start, i - start));
        }
        return args;
    }
    qsizetype position = 0;
    while (position <= text.size()) {
        const QRegularExpressionMatch m = argumentPattern().match(text, position);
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

} // namespace tessivar
