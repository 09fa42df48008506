#pragma once

#include "base/Result.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

namespace tessivar {

class ObjectContext;
class Taxon;

// The taxon tree of a document as an outline of one column: the taxa without parent as
// roots, ordered by genus and then abbreviation, and below each its children in the same
// order. It follows the context's changes (a reset when the tree's shape changed, else a
// change of every row). setData() edits through TaxonEditing, one named undo step per edit.
// Owned by the editor window; GUI thread (the context's).
class TaxonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,  // the editable fields, by attribute
        AbbrevRole,
        GenusRole,
        SpeciesRole,
        GroupRole,
        SpeciesColorRole,  // QColor; invalid when absent or unreadable
        GenusColorRole,
        GroupColorRole,
        DepthRole,         // the deepest identification step set, 1 to 4 (0: none)
        CanDeleteRole,
    };

    explicit TaxonTreeModel(ObjectContext *context, QObject *parent = nullptr);
    ~TaxonTreeModel() override;

    // Reads the tree from the context again; an error leaves the model empty.
    Status reload();

    Taxon *taxon(const QModelIndex &index) const;
    QModelIndex indexOf(const Taxon *taxon) const;
    // The index path of a row (its row, its parent's row, ... from the top): the length is
    // the selected taxon's level.
    QList<int> indexPath(const QModelIndex &index) const;
    int taxonCount() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Genus, species, name, group and abbreviation by their roles (text), the species
    // colour by SpeciesColorRole (QColor). A refused abbreviation answers false and sets
    // lastError().
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString lastError() const { return m_lastError; }

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    void contextChanged();
    void emitAllChanged(const QModelIndex &parent);
    // Builds the nodes from the context; false on a fetch error (`error` says why).
    bool build(std::vector<std::unique_ptr<Node>> &nodes, QList<Node *> &roots,
               QString *error) const;
    static QList<QPair<const Taxon *, const Taxon *>> shape(const QList<Node *> &roots);

    QPointer<ObjectContext> m_context;
    std::vector<std::unique_ptr<Node>> m_nodes;
    QList<Node *> m_roots;
    QHash<const Taxon *, Node *> m_byTaxon;
    QString m_lastError;
};

} // namespace tessivar
