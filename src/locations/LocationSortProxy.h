#pragma once

#include <QColor>
#include <QSortFilterProxyModel>

namespace tessivar {

// The Locations window's order and filter over a LocationListModel: by name then town, by
// town then name, or by number of sessions (fewest first), and a search text matched
// against name, town, county, natural region, country and comment. Owned by the window;
// main thread only.
class LocationSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum Sorting { ByName = 0, ByCity = 1, BySessionCount = 2 };

    explicit LocationSortProxy(QObject *parent = nullptr);

    // The sort pop-up's item index; other indexes keep the current order.
    void setSorting(int index);
    int sorting() const { return m_sorting; }

    // Case-insensitive; empty shows every location.
    void setSearchText(const QString &text);
    QString searchText() const { return m_searchText; }
    bool isFiltered() const { return !m_searchText.isEmpty(); }
    // The list's background: reddish while a filter is set, blue-grey otherwise.
    static QColor backgroundTint(bool filtered);

Q_SIGNALS:
    void filterChanged(bool filtered);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int compareColumn(int column, int leftRow, int rightRow) const;

    int m_sorting = ByName;
    QString m_searchText;
};

} // namespace tessivar
