#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <limits>
#include <optional>

namespace tessivar {

class TemplateEngine;

// A stretch of the template text, counted in UTF-16 code units. A location of `NotFound`
// ends a run.
struct TemplateRange {
    static constexpr qsizetype NotFound = std::numeric_limits<qint64>::max();
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const TemplateRange &a, const TemplateRange &b)
    {
        return a.location == b.location && a.length == b.length;
    }
};

// One marker or expression found by a matcher. `name` is absent when the content was
// empty, `args` when there were no arguments, `filter` and `filterArgs` when not given.
struct TemplateMatch {
    enum class Type { Marker, Expression };
    TemplateRange range;  // the whole marker or expression, delimiters included
    Type type = Type::Expression;
    std::optional<QString> name;
    std::optional<QStringList> args;
    std::optional<QString> filter;
    std::optional<QStringList> filterArgs;
};

// One open block of a run: the marker that opened it, the names that may close it, its
// arguments, where it started (which identifies it) and its own variables.
struct TemplateBlock {
    QString name;
    QStringList endNames;
    QStringList args;
    TemplateRange startMarkerRange;
    QVariantMap vars;
};

// Finds the next marker or expression for an engine. Told `engineSettingsChanged` at the
// start of every run, after the template is set. Used on the engine's thread only.
class TemplateEngineMatcher {
public:
    virtual ~TemplateEngineMatcher() = default;
    virtual void engineSettingsChanged() = 0;
    virtual std::optional<TemplateMatch> firstMarkerWithinRange(TemplateRange range) = 0;
};

// What a marker handler hands back besides its value. The engine fills in the start
// values (see TemplateEngine::processTemplate) before each call.
struct TemplateMarkerOutcome {
    bool blockStarted = false;
    bool blockEnded = false;
    bool outputEnabled = true;
    TemplateRange nextRange;
    QVariantMap newVariables;
};

// Handles the markers it lists. `currentBlock` is the innermost open block when this same
// handler opened it, else null. Returns the value to write, or an invalid QVariant.
class TemplateMarker {
public:
    virtual ~TemplateMarker() = default;
    virtual QStringList markers() const = 0;
    // The names that may close a block opened by `marker`; empty for none.
    virtual QStringList endMarkersForMarker(const QString &marker) const = 0;
    virtual QVariant markerEncountered(const QString &marker,
                                       const std::optional<QStringList> &args,
                                       TemplateRange range, const TemplateBlock *currentBlock,
                                       TemplateMarkerOutcome &outcome) = 0;
    virtual void engineFinishedProcessingTemplate() = 0;
};

// Turns a value into another. A name it does not list, or unsuitable input, gives the
// value back unchanged.
class TemplateFilter {
public:
    virtual ~TemplateFilter() = default;
    virtual QStringList filters() const = 0;
    virtual QVariant filterInvoked(const QString &filter, const std::optional<QStringList> &args,
                                   const QVariant &value) = 0;
};

} // namespace tessivar
