#include "taxa/SpeciesListTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessivar {

namespace {

void sortByName(std::vector<SpeciesListElement *> &elements)
{
    std::stable_sort(elements.begin(), elements.end(),
                     [](const SpeciesListElement *a, const SpeciesListElement *b) {
                         return a->name < b->name;
                     });
}

} // namespace

SpeciesListElement *SpeciesListTable::make(const QString &name, SpeciesListElement *parent)
{
    auto element = std::make_unique<SpeciesListElement>();
    element->name = name;
    element->parent = parent;
    SpeciesListElement *raw = element.get();
    // A step without the one above it has nowhere to hang: it shows as a top row.
    if (parent)
        parent->children.push_back(raw);
    else
        m_roots.push_back(raw);
    m_byName.insert(name, raw);
    m_elements.push_back(std::move(element));
    return raw;
}

float SpeciesListTable::weightedProbability(int n, double sum)
{
    if (n == 0)
        return -1.0f;
    const float mean = float(sum / double(n));
    const float shifted = float(double(n) + 3.5);
    return mean * std::log10(shifted);
}

SpeciesListTable SpeciesListTable::build(const std::vector<TaxonRow> &taxa,
                                         QList<SpeciesListColumn> columns,
                                         const std::vector<ResultRow> &results)
{
    SpeciesListTable table;
    table.m_columns = std::move(columns);
    QHash<qint64, const TaxonRow *> taxonOfKey;
    for (const TaxonRow &taxon : taxa)
        taxonOfKey.insert(taxon.key, &taxon);

    // Rows: the paths of the taxa found, in the order of the taxa.
    QSet<qint64> found;
    for (const ResultRow &row : results)
        found.insert(row.taxon);
    for (const TaxonRow &taxon : taxa) {
        if (!found.contains(taxon.key))
            continue;
        for (int k = 0; k < 4; ++k) {
            const QString &step = taxon.steps[std::size_t(k)];
            if (step.isEmpty() || table.m_byName.contains(step))
                continue;
            SpeciesListElement *parent =
                k > 0 ? table.m_byName.value(taxon.steps[std::size_t(k - 1)]) : nullptr;
            table.make(step, parent);
        }
    }
    sortByName(table.m_roots);
    for (const auto &element : table.m_elements)
        sortByName(element->children);

    // Per column and abbreviation: the count and sum of the probabilities above 0.
    struct Tally {
        int n = 0;
        double sum = 0;
    };
    QHash<qint64, int> columnOfSession;
    for (int c = 0; c < table.m_columns.size(); ++c)
        for (qint64 session : table.m_columns.at(c).sessions)
            columnOfSession.insert(session, c);
    std::vector<QHash<QString, Tally>> tallies(std::size_t(table.m_columns.size()));
    for (const ResultRow &row : results) {
        const int c = columnOfSession.value(row.session, -1);
        const TaxonRow *taxon = taxonOfKey.value(row.taxon);
        if (c < 0 || !taxon)
            continue;
        Tally &tally = tallies[std::size_t(c)][taxon->abbrev];
        if (row.prob > 0) {
            ++tally.n;
            tally.sum += double(row.prob);
        }
    }

    // Children before their parents, so that one pass raises every row.
    std::vector<SpeciesListElement *> postOrder;
    const std::function<void(SpeciesListElement *)> visit = [&](SpeciesListElement *e) {
        for (SpeciesListElement *child : e->children)
            visit(child);
        postOrder.push_back(e);
    };
    for (SpeciesListElement *root : table.m_roots)
        visit(root);

    for (int c = 0; c < table.m_columns.size(); ++c) {
        const QString &key = table.m_columns.at(c).key;
        for (const auto &element : table.m_elements) {
            element->dataDict.insert(key, false);
            element->probDict.insert(key, 0.0f);
        }
        const QHash<QString, Tally> &tally = tallies[std::size_t(c)];
        for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
            SpeciesListElement *element = table.m_byName.value(it.key());
            if (!element)
                continue;
            element->dataDict.insert(key, true);
            element->probDict.insert(key, weightedProbability(it->n, it->sum));
            // Every ancestor holds what its descendants hold.
            for (SpeciesListElement *up = element->parent; up; up = up->parent)
                up->dataDict.insert(key, true);
        }
        for (SpeciesListElement *element : postOrder) {
            const float m = element->children.empty() ? 0.0f : childrenMax(*element, key);
            if (m > element->probDict.value(key))
                element->probDict.insert(key, m);
        }
    }
    return table;
}

std::vector<const SpeciesListElement *> SpeciesListTable::rowOrder() const
{
    std::vector<const SpeciesListElement *> rows;
    const std::function<void(const SpeciesListElement *)> visit =
        [&](const SpeciesListElement *e) {
            rows.push_back(e);
            for (const SpeciesListElement *child : e->children)
                visit(child);
        };
    for (const SpeciesListElement *root : m_roots)
        visit(root);
    return rows;
}

const SpeciesListElement *SpeciesListTable::element(const QString &name) const
{
    return m_byName.value(name);
}

float SpeciesListTable::childrenMax(const SpeciesListElement &element, const QString &column)
{
    float running = -1.0f;
    for (const SpeciesListElement *child : element.children) {
        running = std::max(running, child->probDict.value(column));
        running = std::max(running, childrenMax(*child, column));
    }
    return running;
}

SpeciesListImage SpeciesListTable::imageFor(bool present, float probability, bool includeProbs)
{
    if (!present)
        return SpeciesListImage::No;
    if (!includeProbs)
        return SpeciesListImage::Yes;
    const double p = double(probability);
    if (p < 0.2)
        return SpeciesListImage::Yes;
    if (p < 0.6)
        return SpeciesListImage::Improb;
    if (p < 0.8)
        return SpeciesListImage::Maybe;
    return SpeciesListImage::Yes;
}

} // namespace tessivar
