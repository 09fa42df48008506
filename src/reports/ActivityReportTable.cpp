/*
 * Builds the empty frame of an activity report table and reads single cells from it. withTaxonRows
 * lays out the description row, the sorted unique taxon rows and the four summary rows, and
 * indexes each row by label and sort key; value reads through that index. The fixed rows' labels
 * are translated in the "ActivityReport" context.
 */
#include "reports/ActivityReportTable.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ActivityReport", text);
}

// A row with no values, holding the label and sort key as given.
ActivityReportRow fixedRow(const QString &label, const QString &sortKey)
{
    ActivityReportRow row;
    row.taxonCol = label;
    row.sortCol = sortKey;
    return row;
}

} // namespace

QString ActivityReportTable::descriptionLabel()
{
    return tr("Description");
}

QString ActivityReportTable::sessionsLabel()
{
    return tr("# of Sessions");
}

QString ActivityReportTable::callsLabel()
{
    return tr("# of Calls");
}

QString ActivityReportTable::recordingsLabel()
{
    return tr("# of Recs");
}

QString ActivityReportTable::sumLabel()
{
    return tr("Sum s");
}

ActivityReportTable ActivityReportTable::withTaxonRows(QStringList taxonKeys)
{
    // Plain code-unit order, as the outputs and the chart expect; not the locale's.
    std::sort(taxonKeys.begin(), taxonKeys.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    // unique only drops equal neighbours, so it relies on the sort just above: {"b", "a", "b"}
    // becomes {"a", "b"}.
    taxonKeys.erase(std::unique(taxonKeys.begin(), taxonKeys.end()), taxonKeys.end());

    ActivityReportTable table;
    table.tableData.reserve(taxonKeys.size() + 5);
    table.tableData.append(fixedRow(descriptionLabel(), DescriptionSortKey));
    for (const QString &key : std::as_const(taxonKeys))
        table.tableData.append(fixedRow(key, key));
    table.tableData.append(fixedRow(sessionsLabel(), SessionsSortKey));
    table.tableData.append(fixedRow(callsLabel(), CallsSortKey));
    table.tableData.append(fixedRow(recordingsLabel(), RecordingsSortKey));
    table.tableData.append(fixedRow(sumLabel(), SumSortKey));

    // A taxon row's label and sort key are the same string, so it takes one entry; a fixed row
    // takes two, its localised label and its fixed key.
    for (int i = 0; i < table.tableData.size(); ++i) {
        table.rowLookup.insert(table.tableData.at(i).sortCol, i);
        table.rowLookup.insert(table.tableData.at(i).taxonCol, i);
    }
    // Row 0, the description, is left out of the chooser, and only the last entry, the Sum s row,
    // starts shown.
    for (int i = 1; i < table.tableData.size(); ++i)
        table.tableRows.append({table.tableData.at(i).taxonCol, false});
    table.tableRows.last().display = true;
    return table;
}

QVariant ActivityReportTable::value(const QString &rowKey, const QString &columnIdentifier) const
{
    // A key absent from rowLookup gives -1 and so an invalid QVariant, as does a column the row
    // holds no value for.
    const int index = rowIndex(rowKey);
    if (index < 0 || index >= tableData.size())
        return {};
    return tableData.at(index).values.value(columnIdentifier);
}

} // namespace tessivar
