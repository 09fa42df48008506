#include "reports/templates/RegexTemplateMatcher.h"

#include "reports/templates/TemplateEngine.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <limits>

namespace tessivar {

namespace {

Q_LOGGING_CATEGORY(lcTemplates, "tessivar.templates")

QString tr(const char *text)
{
    return QCoreApplication::translate("tessivar::RegexTemplateMatcher", text);
}

// The white space of the patterns: ASCII space, tab, line feed, vertical tab, form feed,
// carriage return. Only a line feed ends a line.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n');
}

// Start delimiter, filter delimiter and end delimiter, each quoted literally. Group 1 is
// the start delimiter, group 2 the content, group 3 the filter part.
QString blockPattern(const QString &start, const QString &filter, const QString &end)
{
    return QStringLiteral(R"((\Q%1\E)(?:\s+)?(.*?)(?:(?:\s+)?\Q%2\E(?:\s+)?(.*?))?(?:\s+)?\Q%3\E)")
        .arg(start, filter, end);
}

// White space before the filter and end delimiters is optional anyway; a delimiter that
// begins with some is scanned without it.
QString withoutLeadingSpace(const QString &delimiter)
{
    qsizetype i = 0;
    while (i < delimiter.size() && isSpace(delimiter.at(i)))
        ++i;
    return delimiter.mid(i);
}

// The end of the quoted argument whose opening `quote` is at `open`: the position of the
// first `quote` after it on its line that no backslash precedes; -1 when there is none.
// `closer[i]` is the first such quote at or after i in the whole text.
qsizetype closingQuote(const std::vector<qsizetype> &closer,
                       const std::vector<qsizetype> &lineEnd, qsizetype open)
{
    const qsizetype from = open + 1;
    const qsizetype at = closer[size_t(from)];
    return at >= 0 && at < lineEnd[size_t(from)] ? at : -1;
}

std::vector<qsizetype> closers(const QString &text, QChar quote)
{
    std::vector<qsizetype> next(size_t(text.size()) + 1, -1);
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const bool closes =
            text.at(i) == quote && (i == 0 || text.at(i - 1) != QLatin1Char('\\'));
        next[size_t(i)] = closes ? i : next[size_t(i) + 1];
    }
    return next;
}

} // namespace

RegexTemplateMatcher::RegexTemplateMatcher(TemplateEngine &engine) : m_engine(engine) {}

RegexTemplateMatcher::~RegexTemplateMatcher() = default;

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

    m_scanFilter = withoutLeadingSpace(m_filterDelimiter);
    m_markers = Kind{m_markerStart, withoutLeadingSpace(m_markerEnd), {}, {}, -1, false};
    m_expressions = Kind{m_exprStart, withoutLeadingSpace(m_exprEnd), {}, {}, -1, false};
    m_spaceEnd.clear();
    // The tables hold positions as 32-bit numbers.
    m_usable = m_templateString.size() < std::numeric_limits<qint32>::max();
    if (!m_usable) {
        qCWarning(lcTemplates) << "template too long to be searched for markers:"
                               << m_templateString.size() << "characters";
        return;
    }
    const qsizetype n = m_templateString.size();
    m_spaceEnd.assign(size_t(n) + 1, qint32(n));
    for (qsizetype i = n - 1; i >= 0; --i)
        m_spaceEnd[size_t(i)] = isSpace(m_templateString.at(i)) ? m_spaceEnd[size_t(i) + 1]
                                                                : qint32(i);
    buildTables(m_markers);
    buildTables(m_expressions);
}

bool RegexTemplateMatcher::delimiterAt(const QString &delimiter, qsizetype at) const
{
    return at + delimiter.size() <= m_templateString.size()
        && QStringView(m_templateString).mid(at, delimiter.size()) == delimiter;
}

void RegexTemplateMatcher::buildTables(Kind &kind) const
{
    // From the end of the template backwards, so that every position's answer can use the
    // answers of the positions after it. A content end C completes a match when the end
    // delimiter follows the white space at C, or when the filter delimiter does and a
    // filter part on one line, white space and the end delimiter follow it. The content
    // itself may not cross a line end; white space around it may.
    const QString &text = m_templateString;
    const qsizetype n = text.size();
    kind.contentEnd.assign(size_t(n) + 1, -1);
    kind.filterEnd.assign(size_t(n) + 1, -1);
    for (qsizetype x = n; x >= 0; --x) {
        const bool lastOnLine = x == n || isLineEnd(text.at(x));
        const qsizetype space = m_spaceEnd[size_t(x)];
        const bool closes = delimiterAt(kind.end, space);
        if (closes && kind.lastEnd < 0)
            kind.lastEnd = space;
        kind.filterEnd[size_t(x)] =
            closes ? qint32(x) : (lastOnLine ? -1 : kind.filterEnd[size_t(x) + 1]);
        bool filtered = false;
        if (delimiterAt(m_scanFilter, space)) {
            const qsizetype filterStart = m_spaceEnd[size_t(space + m_scanFilter.size())];
            filtered = kind.filterEnd[size_t(filterStart)] >= 0;
        }
        kind.contentEnd[size_t(x)] = closes || filtered
            ? qint32(x)
            : (lastOnLine ? -1 : kind.contentEnd[size_t(x) + 1]);
    }
}

bool RegexTemplateMatcher::matchAt(const Kind &kind, qsizetype at, TemplateMatch &match,
                                   QString &content, QString &filter) const
{
    if (kind.start.isEmpty() || !delimiterAt(kind.start, at))
        return false;
    const qsizetype contentStart = m_spaceEnd[size_t(at + kind.start.size())];
    const qsizetype contentEnd = kind.contentEnd[size_t(contentStart)];
    if (contentEnd < 0)
        return false;
    qsizetype end;
    const qsizetype space = m_spaceEnd[size_t(contentEnd)];
    // The filter part is tried before the plain end, as the pattern does.
    qsizetype filterStart = -1;
    qsizetype filterEnd = -1;
    if (delimiterAt(m_scanFilter, space)) {
        filterStart = m_spaceEnd[size_t(space + m_scanFilter.size())];
        filterEnd = kind.filterEnd[size_t(filterStart)];
    }
    if (filterEnd >= 0) {
        end = m_spaceEnd[size_t(filterEnd)] + kind.end.size();
        filter = m_templateString.mid(filterStart, filterEnd - filterStart);
    } else {
        end = space + kind.end.size();
        filter.clear();
    }
    content = m_templateString.mid(contentStart, contentEnd - contentStart);
    match.range = {at, end - at};
    return true;
}

void RegexTemplateMatcher::reportUnclosed(Kind &kind, qsizetype at)
{
    if (kind.unclosedReported || kind.start.isEmpty() || !delimiterAt(kind.start, at)
        || kind.lastEnd >= at + kind.start.size())
        return;
    kind.unclosedReported = true;
    const qsizetype line = QStringView(m_templateString).left(at).count(QLatin1Char('\n')) + 1;
    m_engine.reportError(tr("\"%1\" on line %2 is never closed: no \"%3\" follows it, so it "
                            "is written as text")
                             .arg(kind.start)
                             .arg(line)
                             .arg(kind.end),
                         UnclosedCode, true);
}

std::optional<TemplateMatch> RegexTemplateMatcher::firstMarkerWithinRange(TemplateRange range)
{
    if (!m_usable || range.location < 0 || range.location > m_templateString.size())
        return std::nullopt;
    TemplateMatch match;
    QString content;
    QString filter;
    bool marker = false;
    bool found = false;
    for (qsizetype at = range.location; at <= m_templateString.size() && !found; ++at) {
        if (matchAt(m_markers, at, match, content, filter)) {
            found = marker = true;
        } else if (matchAt(m_expressions, at, match, content, filter)) {
            found = true;
        } else {
            reportUnclosed(m_markers, at);
            reportUnclosed(m_expressions, at);
        }
    }
    if (!found || match.range.end() > range.end())
        return std::nullopt;

    match.type = marker ? TemplateMatch::Type::Marker : TemplateMatch::Type::Expression;
    if (content.isEmpty())
        return match;
    const QStringList args = argumentsFromString(content);
    if (!args.isEmpty())
        match.name = args.first();
    if (args.size() > 1)
        match.args = args.mid(1);
    if (!filter.isEmpty()) {
        // The first colon and the white space after it become one space.
        if (const qsizetype colon = filter.indexOf(QLatin1Char(':')); colon >= 0) {
            qsizetype after = colon + 1;
            while (after < filter.size() && isSpace(filter.at(after)))
                ++after;
            filter.replace(colon, after - colon, QLatin1Char(' '));
        }
        const QStringList filterArgs = argumentsFromString(filter);
        if (!filterArgs.isEmpty())
            match.filter = filterArgs.first();
        if (filterArgs.size() > 1)
            match.filterArgs = filterArgs.mid(1);
    }
    return match;
}

QStringList RegexTemplateMatcher::argumentsFromString(const QString &text)
{
    // At each position, in this order: a double-quoted text, a single-quoted text, a run of
    // non-space characters. A quote without its closing quote on the line starts a run.
    const qsizetype n = text.size();
    const bool quoted = text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\''));
    std::vector<qsizetype> doubleCloser, singleCloser, lineEnd;
    if (quoted) {
        doubleCloser = closers(text, QLatin1Char('"'));
        singleCloser = closers(text, QLatin1Char('\''));
        lineEnd.assign(size_t(n) + 1, n);
        for (qsizetype i = n - 1; i >= 0; --i)
            lineEnd[size_t(i)] = isLineEnd(text.at(i)) ? i : lineEnd[size_t(i) + 1];
    }
    QStringList args;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (quoted && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            const auto &closer = c == QLatin1Char('"') ? doubleCloser : singleCloser;
            if (const qsizetype close = closingQuote(closer, lineEnd, i); close >= 0) {
                // An empty quoted argument ends the list.
                if (close == i + 1)
                    break;
                args.append(text.mid(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
        }
        const qsizetype start = i;
        while (i < n && !isSpace(text.at(i)))
            ++i;
        args.append(text.mid(start, i - start));
    }
    return args;
}

} // namespace tessivar
