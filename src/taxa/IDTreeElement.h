#pragma once

#include "taxa/TaxaReading.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QTimeZone>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessivar {

// The measures of the identification tree, by the index of the species tree window's
// measure menu (item 0 is its heading).
enum class IDTreeMeasure { Recordings = 1, Seconds = 2, Minutes = 3 };

// One node of the identification tree: an abbreviation at one level of the identification
// paths, the activity counted for it in the measure and the probabilities added to it.
// Owned by its level map in an IDTree; the parent is a plain pointer into the level above.
// Any thread, one at a time.
class IDTreeElement {
public:
    QString label;
    IDTreeElement *parent = nullptr;
    // In the order the nodes joined; the drawing sorts them where it needs an order.
    std::vector<IDTreeElement *> children;
    float eventCount = 0;
    quint64 probCount = 0;  // probabilities above 0 that were added
    double avgProb = 0;     // the sum of every probability added, not yet divided
    // Wall-clock minute (local minutes since the epoch) of the last recording counted by
    // the minutes measure; empty until one was, so the first recording always counts.
    std::optional<qint64> lastMinute;
    QPointF countPos;   // where the count is written; set by the layout
    QColor fillColor;   // invalid: none

    void increaseCountBy(float amount) { eventCount += amount; }
    // The minutes measure: adds `amount` unless the recording starts in the wall-clock
    // minute (year, month, day, hour and minute) of the last one seen.
    void increaseCountBy(float amount, qint64 wallMinute);
    void increaseAvgProbBy(double p);
    void setParent(IDTreeElement *node);
    // avgProb / probCount; none without a probability above 0.
    std::optional<double> averageProbability() const;
    QString description() const;
};

// The four level maps: level L holds the nodes of IDStep(L+1) by label, in label order.
// Move-only; owns every node.
struct IDTree {
    using Level = std::map<QString, std::unique_ptr<IDTreeElement>>;
    std::array<Level, 4> levels;

    bool isEmpty() const { return levels[0].empty(); }
    const IDTreeElement *node(int level, const QString &label) const;
    // The nodes of a level in label order.
    std::vector<IDTreeElement *> sorted(int level) const;
    static std::vector<IDTreeElement *> sortedChildren(const IDTreeElement &node);
};

// Builds and counts the tree of a selection from its results, visited in counting order
// (sessions in selection order, each session's recordings by time). The nodes of a taxon
// appear when its first result is seen; finish() then gives them parents and colours in
// the order of the taxa's abbreviations, as if every node had been made before counting.
// Colours are read through ColorArchive; an absent or unreadable colour is orange.
class IDTreeBuilder {
public:
    IDTreeBuilder(std::vector<TaxonRow> taxa, IDTreeMeasure measure, QTimeZone zone);
    void add(const ResultRow &row);
    IDTree finish();

    static QColor orange();

private:
    qint64 wallMinute(qint64 timeMs);

    std::vector<TaxonRow> m_taxa;
    QHash<qint64, int> m_indexOfKey;
    std::vector<std::array<IDTreeElement *, 4>> m_nodes;
    std::vector<bool> m_seen;
    IDTreeMeasure m_measure;
    QTimeZone m_zone;
    qint64 m_offsetHour = std::numeric_limits<qint64>::min();
    qint64 m_offsetMs = 0;
    IDTree m_tree;
};

// The tree of `results` (in counting order) over `taxa`: the pure form of a rebuild.
IDTree setupDataDisplay(const std::vector<TaxonRow> &taxa,
                        const std::vector<ResultRow> &results, IDTreeMeasure measure,
                        const QTimeZone &zone);

} // namespace tessivar
