/*
 * Styles and paints the recordings table's cells. initStyleOption sets alignment, the time band's
 * background and, with state indication on, bold fonts and text colours taken from the row's
 * Recording, fetched through RecordingTableModel. paint then handles three cases: the
 * recording-type column, drawn with a category name; the marked, audited and unsafe columns, drawn
 * as a centred glyph; and all other columns, left to the base class. The owning view supplies the
 * settings and the band query, and the delegate keeps no state per row.
 */
#include "mainwindow/tables/ui/RecordingCellDelegate.h"

#include "mainwindow/tables/RecordingTableModel.h"
#include "model/Recording.h"

#include <QApplication>
#include <QPainter>

namespace tessivar {

RecordingCellDelegate::RecordingCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// A missing type compares unequal to both numbers, so it gets no colour.
std::optional<QColor> RecordingCellDelegate::recordingTypeColour(std::optional<qint64> type)
{
    if (type == 2)
        return QColor::fromRgbF(0.826f, 0.916f, 1.0f);
    if (type == 3)
        return QColor::fromRgbF(1.0f, 0.85f, 0.843f);
    return std::nullopt;
}

void RecordingCellDelegate::initStyleOption(QStyleOptionViewItem *option,
                                            const QModelIndex &index) const
{
    // The base class runs first, so the model's text, check state and font are in place before
    // they are overridden.
    QStyledItemDelegate::initStyleOption(option, index);
    switch (index.column()) {
    case RecordingTableModel::LengthColumn:
    case RecordingTableModel::CallCountColumn:
    case RecordingTableModel::TemperatureColumn:
    case RecordingTableModel::WindspeedColumn:
        // Numeric columns are right-aligned.
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case RecordingTableModel::RecordingTypeColumn:
        option->displayAlignment = Qt::AlignCenter;
        break;
    default:
        break;
    }
    // The band background needs banding on and a query set; a type colour set further down
    // replaces it in the colour column.
    if (m_settings.timeBanding && m_isBanded && m_isBanded(index.row()))
        option->backgroundBrush = m_settings.bandColour;

    // Cells of any other model get only alignment and banding.
    const auto *model = qobject_cast<const RecordingTableModel *>(index.model());
    const Recording *recording = model ? model->recordingAt(index.row()) : nullptr;
    // This return also skips the type indication below, so turning state indication off hides the
    // type colours as well.
    if (!recording || !m_settings.indicateState)
        return;
    const int column = index.column();
    const bool selected = option->state.testFlag(QStyle::State_Selected);
    QColor text;
    if (column == RecordingTableModel::SpeciesColumn) {
        // A missing value counts as false.
        option->font.setBold(recording->audited().value_or(false));
        if (recording->unsafe().value_or(false))
            text = QColor(230, 120, 0);
    } else if (column == RecordingTableModel::FilenameColumn) {
        option->font.setBold(recording->marked().value_or(false));
    }
    if (m_settings.indicateType) {
        const std::optional<qint64> type = recording->recordingType();
        // A missing type counts as 0. Plain recordings (0 or 1) are greyed in every column, and
        // this grey replaces the orange set above for an unsafe recording.
        if (type.value_or(0) <= 1)
            text = QColor(146, 146, 150);
        // Only this column gets the fill, and only for types 2 and 3.
        if (column == RecordingTypeColourColumn)
            if (const std::optional<QColor> fill = recordingTypeColour(type))
                option->backgroundBrush = *fill;
    }
    // The metrics are rebuilt so that eliding and sizing use the bold font when it is set.
    option->fontMetrics = QFontMetrics(option->font);
    // Selected rows keep the palette's highlighted text.
    if (text.isValid() && !selected)
        option->palette.setColor(QPalette::Text, text);
}

void RecordingCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const int column = index.column();
    const bool flag = column == RecordingTableModel::MarkedColumn
        || column == RecordingTableModel::AuditedColumn
        || column == RecordingTableModel::UnsafeColumn;
    // The name comes from the raw ValueRole number, not from the display text. Drawing through the
    // style keeps the background and the selection.
    if (column == RecordingTableModel::RecordingTypeColumn) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QVariant type = index.data(RecordingTableModel::ValueRole);
        // 0 and 1 are both the plain category (shown greyed when types are indicated).
        if (!type.isValid() || type.toLongLong() <= 1)
            opt.text.clear();
        else if (type.toLongLong() == 2)
            opt.text = tr("Social call");
        else if (type.toLongLong() == 3)
            opt.text = tr("Feeding buzz");
        const QWidget *widget = option.widget;
        // Without a widget, the application's style draws the cell.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    if (!flag) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The check state is read before the indicator is removed, so the style draws only the
    // background and the selection.
    const bool checked = opt.checkState == Qt::Checked;
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // An unchecked flag cell stays empty but still shows its background.
    if (!checked)
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QColor mark = column == RecordingTableModel::UnsafeColumn ? QColor(230, 120, 0)
                                                              : QColor(52, 120, 198);
    // On a selected row the mark takes the highlighted text colour, so it stays visible on the
    // selection colour.
    if (selected)
        mark = option.palette.color(QPalette::HighlightedText);
    // Saving and restoring keeps this pen and font out of later cells drawn with the same painter.
    painter->save();
    painter->setPen(mark);
    QFont font = opt.font;
    font.setBold(true);
    painter->setFont(font);
    // "!" marks an unsafe recording; the other two flags get the check mark.
    painter->drawText(option.rect, Qt::AlignCenter,
                      column == RecordingTableModel::UnsafeColumn ? QStringLiteral("!")
                                                                  : QStringLiteral("\u2713"));
    painter->restore();
}

} // namespace tessivar
