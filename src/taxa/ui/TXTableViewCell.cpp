/*
 * Item delegate that paints taxon rows and fixes their height. layoutViewsForSmallSize switches
 * between the compact and tall layouts and signals that all size hints changed. toggleColorPreview
 * only stores its flag. paint takes its colours from textColors and any picture from imagePath,
 * then draws one or two lines of text.
 */
#include "taxa/ui/TXTableViewCell.h"

#include "taxa/TaxonTreeModel.h"

#include <QApplication>
#include <QFile>
#include <QPainter>

namespace tessivar {

TXTableViewCell::TXTableViewCell(QObject *parent) : QStyledItemDelegate(parent) {}

void TXTableViewCell::layoutViewsForSmallSize(bool small)
{
    if (small == m_small)
        return;
    m_small = small;
    // The invalid index stands for no single row, since every row's height changes together.
    Q_EMIT sizeHintChanged(QModelIndex());
}

void TXTableViewCell::toggleColorPreview(bool shown)
{
    // No repaint or signal is sent here, so the new setting shows on the next paint.
    m_colorShown = shown;
}

TXTableViewCell::TextColors TXTableViewCell::textColors(const QModelIndex &index,
                                                        const QPalette &palette) const
{
    const QColor text = palette.color(QPalette::Text);
    // For a selected row, paint has already replaced Text with HighlightedText, so all three texts
    // use that colour.
    if (!m_colorShown)
        return {text, text, text};
    const auto colour = [&index, &text](int role) {
        const QColor c = index.data(role).value<QColor>();
        // A missing or invalid role colour falls back to the text colour. For example, a taxon
        // with no group colour keeps its group text in the plain text colour.
        return c.isValid() ? c : text;
    };
    return {colour(TaxonTreeModel::GenusColorRole), colour(TaxonTreeModel::SpeciesColorRole),
            colour(TaxonTreeModel::GroupColorRole)};
}

QString TXTableViewCell::imagePath(const QString &abbrev)
{
    const QString path = QStringLiteral(":/taxa/%1.png").arg(abbrev);
    // An empty abbreviation never checks a path. Otherwise the resource is looked up again on
    // every paint.
    return !abbrev.isEmpty() && QFile::exists(path) ? path : QString();
}

void TXTableViewCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // The selection background is filled here because the base class's paint is never called.
    if (selected)
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::Highlight));
    QPalette palette = opt.palette;
    if (selected)
        palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
    const TextColors colors = textColors(index, palette);

    painter->save();
    QRect area = opt.rect.adjusted(4, 0, -8, 0);
    const QString image = imagePath(index.data(TaxonTreeModel::AbbrevRole).toString());
    if (!image.isEmpty()) {
        // The picture is square and inset 4 px. In a 55 px tall row it is 47 px wide, and the text
        // starts 53 px further right.
        const int side = area.height() - 8;
        painter->drawPixmap(QRect(area.left(), area.top() + 4, side, side), QPixmap(image));
        area.setLeft(area.left() + side + 6);
    }
    QFont bold = opt.font;
    bold.setBold(true);
    // In a tall 55 px row, the first line runs 26 px from top+4 to top+29. The second line then
    // spans top+30 to top+50, which is 21 px.
    const int firstLine = m_small ? area.height() : 26;
    const QRect mainLine(area.left(), area.top() + (m_small ? 0 : 4), area.width(), firstLine);
    painter->setFont(opt.font);
    painter->setPen(colors.group);
    const QString group = index.data(TaxonTreeModel::GroupRole).toString();
    painter->drawText(mainLine, Qt::AlignRight | Qt::AlignVCenter, group);
    // The group is drawn first, right-aligned. Its width plus a 12 px gap is then taken off the
    // name's rect, so the two texts do not overlap.
    const int groupWidth = QFontMetrics(opt.font).horizontalAdvance(group) + 12;
    painter->setFont(bold);
    painter->setPen(colors.main);
    painter->drawText(mainLine.adjusted(0, 0, -groupWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    if (!m_small) {
        const QRect second(area.left(), mainLine.bottom() + 1, area.width(),
                           area.bottom() - mainLine.bottom() - 4);
        painter->setFont(opt.font);
        painter->setPen(colors.abbrev);
        const QString abbrev = index.data(TaxonTreeModel::AbbrevRole).toString();
        painter->drawText(second, Qt::AlignRight | Qt::AlignVCenter, abbrev);
        const int abbrevWidth = QFontMetrics(opt.font).horizontalAdvance(abbrev) + 12;
        // The common name uses the palette's text colour even when the colour preview is on.
        QColor nameColor = palette.color(QPalette::Text);
        painter->setPen(nameColor);
        painter->drawText(second.adjusted(0, 0, -abbrevWidth, 0),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(TaxonTreeModel::NameRole).toString());
    }
    painter->restore();
}

QSize TXTableViewCell::sizeHint(const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width comes from the base class, and the height is one of the two fixed constants.
    size.setHeight(m_small ? CompactRowHeight : TallRowHeight);
    return size;
}

} // namespace tessivar
