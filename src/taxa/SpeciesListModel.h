#pragma once

#include "taxa/SpeciesListTable.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>

namespace tessivar {

// The species list as an outline: column 0 ("TaxonColumn") the row names, then one column
// per key of the table with the cell's image as decoration (through `images`, which turns a
// presence into the "SpeciesAvailable" picture and the refined images into theirs).
// Changing includeProbs only repaints. Owned by the species list window; GUI thread.
class SpeciesListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static inline const QString TaxonColumn = QStringLiteral("TaxonColumn");
    using ImageSource = std::function<QVariant(SpeciesListImage image)>;

    explicit SpeciesListModel(ImageSource images, QObject *parent = nullptr);

    void setTable(std::shared_ptr<const SpeciesListTable> table);
    const std::shared_ptr<const SpeciesListTable> &table() const { return m_table; }
    bool includeProbs() const { return m_includeProbs; }
    void setIncludeProbs(bool on);
    // The column's key ("TaxonColumn" for column 0).
    QString columnKey(int column) const;
    const SpeciesListElement *element(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<SpeciesListElement *> &childrenOf(const QModelIndex &parent) const;

    ImageSource m_images;
    std::shared_ptr<const SpeciesListTable> m_table;
    bool m_includeProbs = true;
};

} // namespace tessivar
