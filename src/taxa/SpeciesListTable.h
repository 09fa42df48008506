#pragma once

#include "taxa/TaxaReading.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace tessivar {

// One row of the species list: an abbreviation of the identification paths, shared by
// every taxon whose path passes through it, with its presence and weighted probability per
// column key. Owned by its SpeciesListTable.
struct SpeciesListElement {
    QString name;
    SpeciesListElement *parent = nullptr;
    std::vector<SpeciesListElement *> children;  // by name
    QHash<QString, bool> dataDict;
    QHash<QString, float> probDict;

    bool isPresent(const QString &column) const { return dataDict.value(column); }
    float probability(const QString &column) const { return probDict.value(column); }
};

// One column: the key its cells are stored under and its heading.
struct SpeciesListColumn {
    QString key;
    QString title;
    QSet<qint64> sessions;  // primary keys
};

// The image of a cell.
enum class SpeciesListImage { No, Yes, Improb, Maybe };

// The presence table of the species list: rows along the identification paths of the taxa
// found, one column per key with the sessions it covers, and per cell presence and
// p = a log10(n + 3.5) (a the mean of the n probabilities above 0; -1 for n = 0), every
// ancestor of a present row present too and each row raised to the largest probability
// below it. Move-only; built on any thread, read on one.
class SpeciesListTable {
    friend class SpeciesListBuilder;

public:
    // Builds from every taxon, the columns and the results of their sessions.
    static SpeciesListTable build(const std::vector<TaxonRow> &taxa,
                                  QList<SpeciesListColumn> columns,
                                  const std::vector<ResultRow> &results);

    const QList<SpeciesListColumn> &columns() const { return m_columns; }
    const std::vector<SpeciesListElement *> &roots() const { return m_roots; }
    // Every row, depth first, siblings by name.
    std::vector<const SpeciesListElement *> rowOrder() const;
    const SpeciesListElement *element(const QString &name) const;

    // The largest probability for `column` among the element's descendants; -1 without
    // children.
    static float childrenMax(const SpeciesListElement &element, const QString &column);
    // The image of a cell: absent "No"; present "Yes" without probabilities, otherwise by
    // the probability widened to double: below 0.2 "Yes", below 0.6 "Improb", below 0.8
    // "Maybe", else "Yes".
    static SpeciesListImage imageFor(bool present, float probability, bool includeProbs);
    // p for n results above 0 of mean a, in the single precision the list keeps.
    static float weightedProbability(int n, double sum);

private:
    SpeciesListElement *make(const QString &name, SpeciesListElement *parent);

    std::vector<std::unique_ptr<SpeciesListElement>> m_elements;
    QHash<QString, SpeciesListElement *> m_byName;
    std::vector<SpeciesListElement *> m_roots;
    QList<SpeciesListColumn> m_columns;
};

// Builds a SpeciesListTable from results visited in any order, a chunk at a time, so that
// a survey's results need not be held at once. Any thread, one at a time.
class SpeciesListBuilder {
public:
    SpeciesListBuilder(std::vector<TaxonRow> taxa, QList<SpeciesListColumn> columns);
    void add(const ResultRow &row);
    SpeciesListTable finish();

private:
    struct Tally {
        int n = 0;
        double sum = 0;
    };
    std::vector<TaxonRow> m_taxa;
    QList<SpeciesListColumn> m_columns;
    QHash<qint64, int> m_indexOfTaxon;
    QHash<qint64, int> m_columnOfSession;
    std::vector<int> m_abbrevOfTaxon;
    QStringList m_abbrevs;
    std::vector<bool> m_found;
    QHash<qint64, Tally> m_tallies;  // column * abbreviations + abbreviation
    qint64 m_lastSession = -1;
    int m_lastColumn = -1;
};

} // namespace tessivar
