#pragma once

#include "reports/templates/TemplateHandlers.h"

#include <QRegularExpression>
#include <QString>

namespace tessivar {

// Finds the next marker or expression of a template with one regular expression and splits
// it into name, arguments, filter and filter arguments. The pattern is built from the
// engine's delimiters once per run, when the engine calls `engineSettingsChanged`; a
// marker or expression lies on one line. Owned by its engine; used on the engine's thread.
class RegexTemplateMatcher : public TemplateEngineMatcher {
public:
    explicit RegexTemplateMatcher(TemplateEngine &engine);

    void engineSettingsChanged() override;
    std::optional<TemplateMatch> firstMarkerWithinRange(TemplateRange range) override;

    // The arguments of a text: double- or single-quoted texts (quotes dropped) or runs of
    // non-space characters. An empty quoted argument ends the list.
    static QStringList argumentsFromString(const QString &text);

    const QString &markerStart() const { return m_markerStart; }
    const QString &markerEnd() const { return m_markerEnd; }
    const QString &exprStart() const { return m_exprStart; }
    const QString &exprEnd() const { return m_exprEnd; }
    const QString &filterDelimiter() const { return m_filterDelimiter; }
    const QString &templateString() const { return m_templateString; }
    const QString &regex() const { return m_regex; }

private:
    TemplateEngine &m_engine;
    QString m_markerStart;
    QString m_markerEnd;
    QString m_exprStart;
    QString m_exprEnd;
    QString m_filterDelimiter;
    QString m_templateString;
    QString m_regex;
    QRegularExpression m_pattern;
    QRegularExpression::MatchOptions m_matchOptions;
};

} // namespace tessivar
