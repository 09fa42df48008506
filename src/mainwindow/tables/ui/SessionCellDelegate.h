#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

namespace tessivar {

// Draws one session of the session table in one cell: recording-mode icon, date, file
// code, project and location, flag and the badge with the number of recordings. In
// condensed rows only the icon, the date, the file code and the badge remain. A session
// whose folder is missing shows its file code in red (orange when selected). Reads the
// row through SessionTableModel's columns and roles. Owned by SessionTableView; GUI thread.
class SessionCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int NormalRowHeight = 55;
    static constexpr int CondensedRowHeight = 40;

    explicit SessionCellDelegate(QObject *parent = nullptr);

    bool isCondensed() const { return m_condensed; }
    void setCondensed(bool condensed) { m_condensed = condensed; }
    int rowHeight() const { return m_condensed ? CondensedRowHeight : NormalRowHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The badge of `count` recordings in a cell: at least 22 wide, 5 from the right edge,
    // 23.5 below the top, 14 high; empty for no recordings.
    static QRectF badgeRect(const QRectF &cell, qint64 count);
    // The bundled image of a flag ("0".."6") or recording mode ("AutoSession", ...); a
    // null icon for an empty or unknown name.
    static QIcon icon(const QString &name);
    static QFont badgeFont();
    // The text colour of the file code: red for a missing folder, orange when selected.
    static QColor fileCodeColour(bool locationInvalid, bool selected, const QPalette &palette);

private:
    void paintBadge(QPainter *painter, const QRectF &rect, qint64 count, bool selected,
                    bool focused, const QPalette &palette) const;

    bool m_condensed = false;
};

} // namespace tessivar
