#pragma once

#include <QDialog>

class QLabel;
class QTableView;

namespace tessivar {

class ImportRowModel;

// The import sheet of the Locations window: the rows read from a location file with a tick
// each, "Toggle Selection", "Cancel" and "Import". Window-modal on the Locations window;
// the rows belong to the window's ImportRowModel. GUI thread.
class LocationImportSheet : public QDialog {
    Q_OBJECT
public:
    LocationImportSheet(ImportRowModel *rows, QWidget *parent);

    QTableView *table() const { return m_table; }
    // The line under the table: rows read, ticked and skipped.
    QString summary() const;

signals:
    // "Import" was pressed.
    void importRequested();

private:
    void updateSummary();

    ImportRowModel *m_rows;
    QTableView *m_table;
    QLabel *m_summary;
};

} // namespace tessivar
