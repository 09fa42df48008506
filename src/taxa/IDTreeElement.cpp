#include "taxa/IDTreeElement.h"

#include "model/ColorArchive.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tessivar {

void IDTreeElement::increaseCountBy(float amount, qint64 wallMinute)
{
    if (!lastMinute || *lastMinute != wallMinute)
        eventCount += amount;
    lastMinute = wallMinute;
}

void IDTreeElement::increaseAvgProbBy(double p)
{
    avgProb += p;
    if (p > 0)
        ++probCount;
}

void IDTreeElement::setParent(IDTreeElement *node)
{
    parent = node;
    if (node)
        node->children.push_back(this);
}

std::optional<double> IDTreeElement::averageProbability() const
{
    if (probCount == 0)
        return std::nullopt;
    return avgProb / double(probCount);
}

QString IDTreeElement::description() const
{
    return QStringLiteral("ID Tree Element with %1 with count %2 and color %3")
        .arg(label)
        .arg(double(eventCount), 0, 'f', 6)
        .arg(fillColor.isValid() ? fillColor.name(QColor::HexArgb) : QStringLiteral("none"));
}

const IDTreeElement *IDTree::node(int level, const QString &label) const
{
    if (level < 0 || level > 3)
        return nullptr;
    const auto found = levels[std::size_t(level)].find(label);
    return found == levels[std::size_t(level)].end() ? nullptr : found->second.get();
}

std::vector<IDTreeElement *> IDTree::sorted(int level) const
{
    std::vector<IDTreeElement *> nodes;
    for (const auto &[label, node] : levels[std::size_t(level)])
        nodes.push_back(node.get());
    return nodes;
}

std::vector<IDTreeElement *> IDTree::sortedChildren(const IDTreeElement &node)
{
    std::vector<IDTreeElement *> children = node.children;
    std::stable_sort(children.begin(), children.end(),
                     [](const IDTreeElement *a, const IDTreeElement *b) {
                         return a->label < b->label;
                     });
    return children;
}

namespace {

QColor colourOf(const QByteArray &stored, const QString &what)
{
    const Result<QColor> colour = ColorArchive::readColor(stored, what);
    return colour.ok() && colour->isValid() ? *colour : IDTreeBuilder::orange();
}

} // namespace

IDTreeBuilder::IDTreeBuilder(std::vector<TaxonRow> taxa, IDTreeMeasure measure, QTimeZone zone)
    : m_taxa(std::move(taxa)), m_measure(measure), m_zone(std::move(zone))
{
    for (std::size_t i = 0; i < m_taxa.size(); ++i)
        m_indexOfKey.insert(m_taxa[i].key, int(i));
    m_nodes.assign(m_taxa.size(), {});
    m_seen.assign(m_taxa.size(), false);
}

QColor IDTreeBuilder::orange()
{
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f);
}

qint64 IDTreeBuilder::wallMinute(qint64 timeMs)
{
    // Zone offsets change on whole hours; one lookup per hour of recordings is enough.
    const qint64 hour = timeMs >= 0 ? timeMs / 3600000 : (timeMs - 3599999) / 3600000;
    if (hour != m_offsetHour) {
        m_offsetHour = hour;
        m_offsetMs = qint64(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(
                         timeMs, QTimeZone::utc()))) * 1000;
    }
    const qint64 local = timeMs + m_offsetMs;
    return local >= 0 ? local / 60000 : (local - 59999) / 60000;
}

void IDTreeBuilder::add(const ResultRow &row)
{
    const int index = m_indexOfKey.value(row.taxon, -1);
    if (index < 0)
        return;
    const TaxonRow &taxon = m_taxa[std::size_t(index)];
    std::array<IDTreeElement *, 4> &nodes = m_nodes[std::size_t(index)];
    if (!m_seen[std::size_t(index)]) {
        m_seen[std::size_t(index)] = true;
        for (std::size_t level = 0; level < 4; ++level) {
            const QString &step = taxon.steps[level];
            if (step.isEmpty())
                continue;
            std::unique_ptr<IDTreeElement> &slot = m_tree.levels[level][step];
            if (!slot) {
                slot = std::make_unique<IDTreeElement>();
                slot->label = step;
            }
            nodes[level] = slot.get();
        }
    }
    const qint64 minute =
        m_measure == IDTreeMeasure::Minutes && row.hasTime ? wallMinute(row.timeMs) : 0;
    for (std::size_t level = 0; level < 4; ++level) {
        IDTreeElement *node = nodes[level];
        if (!node)
            continue;
        switch (m_measure) {
        case IDTreeMeasure::Recordings:
            node->increaseCountBy(1.0f);
            break;
        case IDTreeMeasure::Seconds:
            node->increaseCountBy(row.length);
            break;
        case IDTreeMeasure::Minutes:
            node->increaseCountBy(1.0f, minute);
            break;
        }
        if (taxon.abbrev == node->label)
            node->increaseAvgProbBy(double(row.prob));
        if (row.preName == node->label)
            node->increaseAvgProbBy(double(row.preProb));
    }
}

IDTree IDTreeBuilder::finish()
{
    std::vector<int> order;
    for (std::size_t i = 0; i < m_taxa.size(); ++i)
        if (m_seen[i])
            order.push_back(int(i));
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_taxa[std::size_t(a)].abbrev < m_taxa[std::size_t(b)].abbrev;
    });
    QHash<IDTreeElement *, bool> placed;
    for (int index : order) {
        const TaxonRow &taxon = m_taxa[std::size_t(index)];
        for (std::size_t level = 0; level < 4; ++level) {
            IDTreeElement *node = m_nodes[std::size_t(index)][level];
            if (!node || placed.contains(node))
                continue;
            placed.insert(node, true);
            const QString &step = taxon.steps[level];
            if (level == 0) {
                if (taxon.group == step)
                    node->fillColor = colourOf(taxon.groupColor, taxon.abbrev);
                if (taxon.abbrev == step)
                    node->fillColor = colourOf(taxon.speciesColor, taxon.abbrev);
                continue;
            }
            auto above = m_tree.levels[level - 1].find(taxon.steps[level - 1]);
            if (!taxon.steps[level - 1].isEmpty() && above != m_tree.levels[level - 1].end())
                node->setParent(above->second.get());
            if (taxon.abbrev != step)
                continue;
            node->fillColor = colourOf(taxon.speciesColor, taxon.abbrev);
            if (IDTreeElement *parent = node->parent) {
                const int parentIndex = m_indexOfKey.value(taxon.parent, -1);
                const QByteArray stored =
                    parentIndex >= 0 ? m_taxa[std::size_t(parentIndex)].speciesColor
                                     : QByteArray();
                if (level != 2 || !parent->fillColor.isValid())
                    parent->fillColor = colourOf(stored, parent->label);
            }
        }
    }
    // Without a top level nothing is counted.
    if (m_tree.levels[0].empty())
        for (IDTree::Level &level : m_tree.levels)
            for (auto &[label, node] : level) {
                node->eventCount = 0;
                node->avgProb = 0;
                node->probCount = 0;
            }
    return std::move(m_tree);
}

IDTree setupDataDisplay(const std::vector<TaxonRow> &taxa,
                        const std::vector<ResultRow> &results, IDTreeMeasure measure,
                        const QTimeZone &zone)
{
    IDTreeBuilder builder(taxa, measure, zone);
    for (const ResultRow &row : results)
        builder.add(row);
    return builder.finish();
}

} // namespace tessivar
