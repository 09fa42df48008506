#pragma once

#include "reports/templates/TemplateHandlers.h"

#include <QString>

#include <vector>

namespace tessivar {

// Finds the next marker or expression of a template and splits it into name, arguments,
// filter and filter arguments. What it finds is what the pattern `regex()` finds (start
// delimiter, content, optional filter part, end delimiter, white space around each part
// optional, content and filter on one line), but by a scan whose cost grows linearly with
// the template, so that no input can make it backtrack for ever. The tables the scan needs
// are built from the engine's delimiters once per run, when the engine calls
// `engineSettingsChanged`. A start delimiter that no end delimiter follows anywhere is
// reported to the engine once per run (continuing error 8) and stays text. Owned by its
// engine; used on the engine's thread.
class RegexTemplateMatcher : public TemplateEngineMatcher {
public:
    explicit RegexTemplateMatcher(TemplateEngine &engine);
    ~RegexTemplateMatcher() override;

    void engineSettingsChanged() override;
    std::optional<TemplateMatch> firstMarkerWithinRange(TemplateRange range) override;

    // The arguments of a text: double- or single-quoted texts (quotes dropped; a quote
    // preceded by a backslash does not close) or runs of non-space characters. An empty
    // quoted argument ends the list. Linear in the text.
    static QStringList argumentsFromString(const QString &text);

    // Error code of a start delimiter that is never closed.
    static constexpr int UnclosedCode = 8;

    const QString &markerStart() const { return m_markerStart; }
    const QString &markerEnd() const { return m_markerEnd; }
    const QString &exprStart() const { return m_exprStart; }
    const QString &exprEnd() const { return m_exprEnd; }
    const QString &filterDelimiter() const { return m_filterDelimiter; }
    const QString &templateString() const { return m_templateString; }
    // The ICU pattern that describes the matches (markers' groups 1 to 3, expressions' 4
    // to 6); documentation of the scan, not compiled.
    const QString &regex() const { return m_regex; }

private:
    // Markers or expressions: their delimiters and where their content may end.
    struct Kind {
        QString start;
        QString end;
        // From a position: the first content end at or after it, on its line, that the
        // rest of a match can follow (-1: none); and the same for a filter part.
        std::vector<qint32> contentEnd;
        std::vector<qint32> filterEnd;
        qsizetype lastEnd = -1;  // where the last end delimiter of the template starts
        bool unclosedReported = false;
    };
    // Where a match of `kind` starting at `at` ends and what it holds; false when none.
    bool matchAt(const Kind &kind, qsizetype at, TemplateMatch &match, QString &content,
                 QString &filter) const;
    void buildTables(Kind &kind) const;
    bool delimiterAt(const QString &delimiter, qsizetype at) const;
    void reportUnclosed(Kind &kind, qsizetype at);

    TemplateEngine &m_engine;
    QString m_markerStart;
    QString m_markerEnd;
    QString m_exprStart;
    QString m_exprEnd;
    QString m_filterDelimiter;
    QString m_templateString;
    QString m_regex;
    // The filter delimiter as scanned (white space at its start is already optional).
    QString m_scanFilter;
    std::vector<qint32> m_spaceEnd;  // from a position: the end of its run of white space
    Kind m_markers;
    Kind m_expressions;
    bool m_usable = false;
};

} // namespace tessivar
