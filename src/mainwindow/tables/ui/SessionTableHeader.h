#pragma once

#include "store/FetchRequest.h"

#include <QHeaderView>
#include <QList>

class QAction;
class QMenu;

namespace tessivar {

// The session table's header: one flat section whose title is a pull-down menu of sort
// orders ("Sort by Sampledate" ... "Sort by flag", then "Ascending" / "Descending").
// Choosing an entry retitles the header and asks for the new order by signal. Owned by
// SessionTableView; GUI thread.
class SessionTableHeader : public QHeaderView {
    Q_OBJECT
public:
    // Menu entries 1..7 of the pull-down, in order (0 is its title "Sort Sessions").
    struct SortItem {
        QString title;
        QString key;
    };
    static QList<SortItem> sortItems();

    explicit SessionTableHeader(QWidget *parent = nullptr);

    // The chosen entry (1..7; 0 before any choice) and direction.
    int currentItem() const { return m_item; }
    bool isAscending() const { return m_ascending; }
    QString title() const;
    // The keys of the current choice, in the current direction.
    QList<SortDescriptor> sortDescriptors() const;

    // Chooses entry `item` (1..7) and the direction, and announces the order.
    void chooseItem(int item);
    void chooseAscending(bool ascending);
    // Shows a stored order without announcing it: the entry whose key is the first
    // descriptor's key, in that descriptor's direction.
    void showSortDescriptors(const QList<SortDescriptor> &descriptors);

    QMenu *sortMenu() const { return m_menu; }

Q_SIGNALS:
    void sortRequested(const QList<SortDescriptor> &descriptors);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;

private:
    void updateChecks();

    QMenu *m_menu;
    QList<QAction *> m_itemActions;
    QAction *m_ascendingAction;
    QAction *m_descendingAction;
    int m_item = 0;
    bool m_ascending = true;
    bool m_pressed = false;
};

} // namespace tessivar
