#pragma once

#include "reports/templates/TemplateEngineDelegate.h"
#include "reports/templates/TemplateHandlers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace tessivar {

// Turns a template text and a map of variables into an output text. Plain text is copied,
// expressions ("{{ name | filter }}") write a variable, markers ("{% name args %}") are
// handed to the marker handlers registered by name, which may open and close blocks. The
// engine knows no marker or filter itself; a matcher finds the next marker or expression.
// Made and owned by a report; one thread and one run at a time. Globals, handlers,
// delimiters and the matcher persist between runs; everything else is reset at each run.
class TemplateEngine {
public:
    static QString engineVersion() { return QStringLiteral("1.0.1"); }

    // Empty tables, the default delimiters, the standard markers and filters; no matcher.
    TemplateEngine();
    ~TemplateEngine();
    TemplateEngine(const TemplateEngine &) = delete;
    TemplateEngine &operator=(const TemplateEngine &) = delete;

    // Globals: variables that live across runs.
    void setObject(const QVariant &value, const QString &key) { m_globals.insert(key, value); }
    void addEntriesFromDictionary(const QVariantMap &entries);
    QVariant objectForKey(const QString &key) const { return m_globals.value(key); }

    // Registers the handler under each name it lists that is not taken yet; the first
    // handler under a name keeps it. A null handler is ignored.
    void loadMarker(std::shared_ptr<TemplateMarker> handler);
    void loadFilter(std::shared_ptr<TemplateFilter> handler);

    QString markerStartDelimiter() const { return m_markerStart; }
    void setMarkerStartDelimiter(const QString &s) { m_markerStart = s; }
    QString markerEndDelimiter() const { return m_markerEnd; }
    void setMarkerEndDelimiter(const QString &s) { m_markerEnd = s; }
    QString expressionStartDelimiter() const { return m_expressionStart; }
    void setExpressionStartDelimiter(const QString &s) { m_expressionStart = s; }
    QString expressionEndDelimiter() const { return m_expressionEnd; }
    void setExpressionEndDelimiter(const QString &s) { m_expressionEnd = s; }
    QString filterDelimiter() const { return m_filterDelimiter; }
    void setFilterDelimiter(const QString &s) { m_filterDelimiter = s; }
    QString literalStartMarker() const { return m_literalStart; }
    void setLiteralStartMarker(const QString &s) { m_literalStart = s; }
    QString literalEndMarker() const { return m_literalEnd; }
    void setLiteralEndMarker(const QString &s) { m_literalEnd = s; }

    TemplateEngineMatcher *matcher() const { return m_matcher.get(); }
    void setMatcher(std::unique_ptr<TemplateEngineMatcher> matcher);
    // Not owned; may be null.
    TemplateEngineDelegate *delegate() const { return m_delegate; }
    void setDelegate(TemplateEngineDelegate *delegate) { m_delegate = delegate; }

    const QString &templateContents() const { return m_template; }
    TemplateRange remainingRange() const { return m_remaining; }
    QVariantMap templateVariables() const { return m_variables; }

    // The value of a dotted name: run variables first, then globals, then the variables of
    // the open blocks from the innermost outwards. Invalid when nothing is found.
    QVariant resolveVariable(const QString &name) const;
    // The same, and where the value was found: the list, map or record holding it (the
    // container of run variables, globals or block variables for a name without dots) and
    // its key there. Either out-value may be null.
    QVariant valueForVariable(const QString &name, QVariant *parent, QString *parentKey) const;
    // Sets a variable. A name that does not resolve yet, or any name with `force`, is
    // stored (dots and all, as one key) in the innermost block or the run variables; else
    // the value replaces the one found, in its list, map or record.
    void setValue(const QVariant &value, const QString &name, bool forceCurrentStackFrame);

    void reportError(const QString &message, int code, bool continuing);
    void reportBlockBoundaryStarted(bool started);
    void reportTemplateProcessingFinished();

    // The output text; nothing when no matcher is set (reported as error 7).
    std::optional<QString> processTemplate(const QString &text, const QVariantMap &variables);
    // Reads the file (encoding from a byte-order mark, else UTF-8) and processes it. A file
    // that cannot be read gives nothing, without an error callback.
    std::optional<QString> processTemplateInFileAtPath(const QString &path,
                                                       const QVariantMap &variables);

private:
    struct Resolution;
    Resolution resolve(const QString &name, bool withParent = false) const;
    void setRunGlobals();
    bool outputEnabled() const { return m_outputDisabledCount == 0; }
    // What the run does after a marker: write its value, go to the next match, or stop.
    enum class MarkerStep { Output, Next, Stop };
    MarkerStep handleMarker(const TemplateMatch &match, QVariant &value, bool &hasHandler);
    void setNewVariables(const QVariantMap &vars, bool force);

    QString m_markerStart;
    QString m_markerEnd;
    QString m_expressionStart;
    QString m_expressionEnd;
    QString m_filterDelimiter;
    QString m_literalStart;
    QString m_literalEnd;

    QVariantMap m_globals;
    QHash<QString, std::shared_ptr<TemplateMarker>> m_markers;
    QStringList m_markerOrder;  // registration order, for the end-of-run calls
    QHash<QString, std::shared_ptr<TemplateFilter>> m_filters;
    QVariantMap m_variables;
    QList<TemplateBlock> m_blocks;
    qint64 m_outputDisabledCount = 0;
    bool m_literal = false;
    QString m_template;
    TemplateRange m_remaining;
    TemplateEngineDelegate *m_delegate = nullptr;
    std::unique_ptr<TemplateEngineMatcher> m_matcher;
};

} // namespace tessivar
