#pragma once

#include <QStyledItemDelegate>

namespace tessivar {

// The row of a file list that shows a file's name over its date and size ("BackupTableViewCell"):
// the recent databases of the start window and the backups of the preferences window. The
// model gives the name as the display text and the two texts under DateRole and SizeRole.
// GUI thread only.
class BackupTableCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int DateRole = Qt::UserRole + 1;
    static constexpr int SizeRole = Qt::UserRole + 2;
    // The full path of the row's file.
    static constexpr int PathRole = Qt::UserRole + 3;
    static inline const QString Identifier = QStringLiteral("BackupTableViewCell");

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tessivar
