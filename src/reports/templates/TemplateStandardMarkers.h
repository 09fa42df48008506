#pragma once

#include "reports/templates/TemplateHandlers.h"

#include <QHash>
#include <QList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace tessivar {

// The markers every engine loads: loops ("for"), named sections, conditions ("if", "else"),
// comments, the current date ("now"), loading of further handlers, cycling values and
// setting variables. Keeps one stack per block kind, so that a closing marker is only taken
// for the innermost block it opened, and the state of every "cycle" marker; all of it is
// dropped at the end of each run. Created by its engine and used on the engine's thread.
class TemplateStandardMarkers : public TemplateMarker {
public:
    explicit TemplateStandardMarkers(TemplateEngine &engine);

    QStringList markers() const override;
    QStringList endMarkersForMarker(const QString &marker) const override;
    QVariant markerEncountered(const QString &marker, const std::optional<QStringList> &args,
                               TemplateRange range, const TemplateBlock *currentBlock,
                               TemplateMarkerOutcome &outcome) override;
    void engineFinishedProcessingTemplate() override;

    // The number an argument stands for: a leading integer ("12abc" is 12, "0" is 0) or,
    // with `variablesAllowed`, the leading integer of the text form of the number or text
    // it resolves to. Nothing when it is not numeric.
    std::optional<qint64> numberOf(const QString &argument, bool variablesAllowed) const;
    // Nothing and zero are false; any other value, empty texts and lists included, is true.
    bool truthOf(const QString &argument) const;

private:
    struct Loop {
        TemplateRange markerRange;
        TemplateRange remainingRange;
        bool disabledOutput = false;  // a loop that does not run
        bool outputWasEnabled = false;
        bool listForm = false;
        QVariantList elements;
        qsizetype nextElement = 0;
        QString variable;
    };
    struct Condition {
        TemplateRange markerRange;
        bool argumentTrue = false;
        bool shouldDisableOutput = false;
        bool elseEncountered = false;
    };
    struct Comment {
        TemplateRange markerRange;
        bool shouldDisableOutput = false;
    };
    struct Cycle {
        qsizetype lastIndex = 0;
        QStringList values;
    };

    template <typename Entry>
    static bool matches(const QList<Entry> &stack, const TemplateBlock *currentBlock)
    {
        return currentBlock && !stack.isEmpty()
            && currentBlock->startMarkerRange == stack.last().markerRange;
    }

    void startLoop(const QStringList &args, TemplateRange range, const TemplateBlock *current,
                   TemplateMarkerOutcome &out);
    void endLoop(const TemplateBlock *current, TemplateMarkerOutcome &out);
    bool condition(const QStringList &args) const;
    void startCondition(const QStringList &args, TemplateRange range, TemplateMarkerOutcome &out);
    QVariant cycle(const QStringList &args, TemplateRange range);
    void load(const QStringList &names);

    TemplateEngine &m_engine;
    QList<Loop> m_loops;
    QList<TemplateRange> m_sections;
    QList<Condition> m_conditions;
    QList<Comment> m_comments;
    QHash<std::pair<qsizetype, qsizetype>, Cycle> m_cycles;
};

} // namespace tessivar
