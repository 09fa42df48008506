#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace tessivar {

// One column of the report: the key its values are stored under, and its heading.
struct ActivityReportColumn {
    QString identifier;
    QString header;

    friend bool operator==(const ActivityReportColumn &, const ActivityReportColumn &) = default;
};

// One row of the report. The row's own label and sort key are kept apart from the column
// values, so that no column identifier can overwrite them.
struct ActivityReportRow {
    QString taxonCol;  // the label: a taxon's row key, or a fixed row's localised name
    QString sortCol;   // the sort key: the row key, or the fixed row's fixed key
    // By column identifier. Taxon rows: the measure as float (0 without activity).
    // "# of Sessions" and "# of Recs": qint64; "# of Calls" and "Sum s": float.
    // The description row: text.
    QHash<QString, QVariant> values;
};

// An entry of the chart's row chooser: every row but the description, shown or not.
struct ActivityReportTableRow {
    QString taxonCol;
    bool display = false;

    friend bool operator==(const ActivityReportTableRow &,
                           const ActivityReportTableRow &) = default;
};

// The computed activity report: the description row, the taxon rows in ascending plain
// order of their keys, then the four summary rows; the row lookup, the taxon colours and
// the chart's row list. A plain value made by ActivityReportComputation and replaced whole
// by every run; any thread.
struct ActivityReportTable {
    // Sort keys of the fixed rows.
    static inline const QString DescriptionSortKey = QStringLiteral("AADescription");
    static inline const QString SessionsSortKey = QStringLiteral("zz1 sessions #");
    static inline const QString CallsSortKey = QStringLiteral("zz2 calls");
    static inline const QString RecordingsSortKey = QStringLiteral("zz3 recs #");
    static inline const QString SumSortKey = QStringLiteral("zz4 sum s");
    // The identifier of the window's label column, which no report column may take.
    static inline const QString LabelColumnIdentifier = QStringLiteral("localizedKey");

    QList<ActivityReportColumn> columns;
    QList<ActivityReportRow> tableData;
    // Label and sort key of every row to its index in tableData.
    QHash<QString, int> rowLookup;
    // Taxon row key to the row's archived colour.
    QHash<QString, QByteArray> colorTable;
    QList<ActivityReportTableRow> tableRows;

    // The fixed rows' localised labels.
    static QString descriptionLabel();
    static QString sessionsLabel();
    static QString callsLabel();
    static QString recordingsLabel();
    static QString sumLabel();

    // A table of the description row, one row per key of `taxonKeys` (sorted here,
    // duplicates dropped) and the four summary rows, with rowLookup and tableRows filled;
    // no columns and no values yet.
    static ActivityReportTable withTaxonRows(QStringList taxonKeys);

    // Index of the row whose label or sort key is `key`; -1 when there is none.
    int rowIndex(const QString &key) const { return rowLookup.value(key, -1); }
    // The value of a row in a column; invalid when either is unknown or the cell is empty.
    QVariant value(const QString &rowKey, const QString &columnIdentifier) const;
    // Number of taxon rows (rows between the description and the summaries).
    int taxonRowCount() const { return std::max(0, int(tableData.size()) - 5); }
};

} // namespace tessivar
