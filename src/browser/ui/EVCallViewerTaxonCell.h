#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace tessivar {

// A row of the call browser's species list: the taxon as the taxon tree shows it, and at
// its right the quick key that enters it ("" without one). Owned by the species list;
// GUI thread.
class EVCallViewerTaxonCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The quick key of a row's taxon.
    using KeyFor = std::function<QString(const QModelIndex &index)>;

    EVCallViewerTaxonCell(KeyFor keyFor, QObject *parent = nullptr);

    QString keyText(const QModelIndex &index) const
    {
        return m_keyFor ? m_keyFor(index) : QString();
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    KeyFor m_keyFor;
};

} // namespace tessivar
