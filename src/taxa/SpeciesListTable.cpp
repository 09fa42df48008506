/*
 * Builds and queries the species-list tree. SpeciesListBuilder takes the taxa and columns up front
 * and indexes taxa by key, abbreviations by position and sessions by column. add() then tallies
 * each result into a cell for its column and abbreviation. finish() creates one element per
 * distinct path step of the taxa found, sorts siblings by name, and per column sets presence and
 * weighted probability, marks ancestors present and raises each element to its descendants'
 * largest probability. The table owns its elements through m_elements; roots, children and the
 * name index hold raw pointers into them.
 */
#include "taxa/SpeciesListTable.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessivar {

namespace {

void sortByName(std::vector<SpeciesListElement *> &elements)
{
    // The sort is stable, so siblings with equal names keep their creation order; names compare by
    // QString's code-unit order.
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
    // Names are unique keys. finish() skips any step whose name already exists, so a name shared
    // by two paths stays under the parent it got first.
    m_byName.insert(name, raw);
    m_elements.push_back(std::move(element));
    return raw;
}

float SpeciesListTable::weightedProbability(int n, double sum)
{
    // n is 0 when a cell has a tally but no result above 0; -1 then marks it as present without a
    // probability.
    if (n == 0)
        return -1.0f;
    const float mean = float(sum / double(n));
    const float shifted = float(double(n) + 3.5);
    // For n = 2 and sum = 1.6, the mean 0.8 times log10(5.5) ≈ 0.740 gives p ≈ 0.592; for n = 1
    // and sum = 0.9, 0.9 × 0.653 gives ≈ 0.588. The factor passes 1 from n = 7 on, so p can then
    // exceed the mean.
    return mean * std::log10(shifted);
}

SpeciesListTable SpeciesListTable::build(const std::vector<TaxonRow> &taxa,
                                         QList<SpeciesListColumn> columns,
                                         const std::vector<ResultRow> &results)
{
    SpeciesListBuilder builder(taxa, std::move(columns));
    for (const ResultRow &row : results)
        builder.add(row);
    return builder.finish();
}

SpeciesListBuilder::SpeciesListBuilder(std::vector<TaxonRow> taxa,
                                       QList<SpeciesListColumn> columns)
    : m_taxa(std::move(taxa)), m_columns(std::move(columns))
{
    // Abbreviations get dense indexes in first-seen order. Taxa sharing an abbreviation share its
    // index, so their results pool in one tally.
    QHash<QString, int> abbrevIndex;
    for (std::size_t i = 0; i < m_taxa.size(); ++i) {
        m_indexOfTaxon.insert(m_taxa[i].key, int(i));
        auto found = abbrevIndex.constFind(m_taxa[i].abbrev);
        if (found == abbrevIndex.cend()) {
            found = abbrevIndex.insert(m_taxa[i].abbrev, int(m_abbrevs.size()));
            m_abbrevs.append(m_taxa[i].abbrev);
        }
        m_abbrevOfTaxon.push_back(*found);
    }
    m_found.assign(m_taxa.size(), false);
    // A session listed in several columns maps to the last of them.
    for (int c = 0; c < m_columns.size(); ++c)
        for (qint64 session : m_columns.at(c).sessions)
            m_columnOfSession.insert(session, c);
}

void SpeciesListBuilder::add(const ResultRow &row)
{
    // Results for taxa not in the list are dropped without marking anything as found.
    const int taxon = m_indexOfTaxon.value(row.taxon, -1);
    if (taxon < 0)
        return;
    m_found[std::size_t(taxon)] = true;
    // Results come session by session.
    if (row.session != m_lastSession) {
        m_lastSession = row.session;
        m_lastColumn = m_columnOfSession.value(row.session, -1);
    }
    if (m_lastColumn < 0)
        return;
    // Key = column × abbreviation count + abbreviation; with 3 abbreviations, column 2 and
    // abbreviation 1 give key 7.
    Tally &tally = m_tallies[qint64(m_lastColumn) * m_abbrevs.size()
                             + m_abbrevOfTaxon[std::size_t(taxon)]];
    // A present taxon with no probability above 0 still has its tally.
    if (row.prob > 0) {
        ++tally.n;
        tally.sum += double(row.prob);
    }
}

SpeciesListTable SpeciesListBuilder::finish()
{
    SpeciesListTable table;
    table.m_columns = m_columns;
    // Rows: the paths of the taxa found, in the order of the taxa.
    for (std::size_t t = 0; t < m_taxa.size(); ++t) {
        if (!m_found[t])
            continue;
        const TaxonRow &taxon = m_taxa[t];
        // Each path has up to four steps. An empty step is skipped, and a step whose previous step
        // was never made (empty steps never are) gets no parent and becomes a root.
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

    // Children before their parents, so that one pass raises every row.
    std::vector<SpeciesListElement *> postOrder;
    // Post-order depth-first walk that fills postOrder.
    const std::function<void(SpeciesListElement *)> visit = [&](SpeciesListElement *e) {
        for (SpeciesListElement *child : e->children)
            visit(child);
        postOrder.push_back(e);
    };
    for (SpeciesListElement *root : table.m_roots)
        visit(root);

    std::vector<SpeciesListElement *> elementOfAbbrev;
    for (const QString &abbrev : std::as_const(m_abbrevs))
        elementOfAbbrev.push_back(table.m_byName.value(abbrev));
    const qint64 abbrevCount = m_abbrevs.size();
    for (int c = 0; c < table.m_columns.size(); ++c) {
        const QString &key = table.m_columns.at(c).key;
        for (const auto &element : table.m_elements) {
            // Every element starts each column absent with 0, so cells without results still have
            // entries.
            element->dataDict.insert(key, false);
            element->probDict.insert(key, 0.0f);
        }
        for (qint64 a = 0; a < abbrevCount; ++a) {
            const auto tally = m_tallies.constFind(qint64(c) * abbrevCount + a);
            SpeciesListElement *element = elementOfAbbrev[std::size_t(a)];
            if (tally == m_tallies.cend() || !element)
                continue;
            element->dataDict.insert(key, true);
            element->probDict.insert(key,
                                     SpeciesListTable::weightedProbability(tally->n, tally->sum));
            // Every ancestor holds what its descendants hold.
            for (SpeciesListElement *up = element->parent; up; up = up->parent)
                up->dataDict.insert(key, true);
        }
        // An element without children compares against 0, so a present leaf left at -1 ends at 0.
        // A parent takes childrenMax when that is larger: its own 0.3 with a descendant at 0.59
        // becomes 0.59.
        for (SpeciesListElement *element : postOrder) {
            const float m = element->children.empty()
                                ? 0.0f
                                : SpeciesListTable::childrenMax(*element, key);
            if (m > element->probDict.value(key))
                element->probDict.insert(key, m);
        }
    }
    return table;
}

std::vector<const SpeciesListElement *> SpeciesListTable::rowOrder() const
{
    // Pre-order walk: each element comes before its children, which is the row order the text
    // outputs use.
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
    // Starting at -1 makes an element without children answer -1; the recursion covers every
    // depth.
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
