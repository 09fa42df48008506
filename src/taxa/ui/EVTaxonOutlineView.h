#pragma once

#include <QTreeView>

namespace tessivar {

// The editor's outline: each row filled with the tint of its taxon's depth (the branch
// area too), and in tall rows the disclosure mark moved 17 px up, level with the first
// line of text. GUI thread.
class EVTaxonOutlineView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int DisclosureLift = 17;

    explicit EVTaxonOutlineView(QWidget *parent = nullptr);

    bool tallRows() const { return m_tall; }
    void setTallRows(bool tall);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

private:
    bool m_tall = true;
};

} // namespace tessivar
