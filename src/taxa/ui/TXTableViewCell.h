#pragma once

#include <QStyledItemDelegate>

namespace tessivar {

// Draws one taxon row of the editor's outline: tall rows (55 px) show the scientific name
// with the group at the right and, below, the common name and the abbreviation; compact
// rows (24 px) hide those two. With the colour preview the scientific name takes the genus
// colour, the abbreviation the species colour and the group the group colour; otherwise all
// texts keep the palette's text colour. An image named after the abbreviation is drawn
// where the application has one. Owned by the editor; GUI thread.
class TXTableViewCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int TallRowHeight = 55;
    static constexpr int CompactRowHeight = 24;

    explicit TXTableViewCell(QObject *parent = nullptr);

    bool smallSize() const { return m_small; }
    // Nothing happens when the size is the current one.
    void layoutViewsForSmallSize(bool small);
    bool colorShown() const { return m_colorShown; }
    void toggleColorPreview(bool shown);

    // The colours each text is drawn in for `index` with the current settings.
    struct TextColors {
        QColor main;    // scientific name
        QColor abbrev;
        QColor group;
    };
    TextColors textColors(const QModelIndex &index, const QPalette &palette) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Resource path of the image for an abbreviation; empty when the application has none.
    static QString imagePath(const QString &abbrev);

private:
    bool m_small = false;
    bool m_colorShown = false;
};

} // namespace tessivar
