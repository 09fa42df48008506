// The report table as the window shows it: the row order without regard to case, the cell
// kinds by measure and row, and the refill that keeps the columns.
#include "reports/ActivityReportModel.h"
#include "reports/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Builds a table through withTaxonRows, then adds each column with the header "<id> head". Row 0
// gets the text "desc <id>" and every later row i gets the number 1.5 * i, so row 1 holds 1.5 and
// row 2 holds 3.0.
ActivityReportTable table(const QStringList &keys, const QStringList &columns)
{
    ActivityReportTable t = ActivityReportTable::withTaxonRows(keys);
    for (const QString &c : columns) {
        t.columns.append({c, c + QStringLiteral(" head")});
        t.tableData[0].values.insert(c, QString(QStringLiteral("desc ") + c));
        for (int i = 1; i < t.tableData.size(); ++i)
            t.tableData[i].values.insert(c, 1.5 * i);
    }
    return t;
}

// Reads the display text of column 0 row by row, so the list shows the order the model presents
// rather than the table's own order.
QStringList shownLabels(const ActivityReportModel &model)
{
    QStringList labels;
    for (int row = 0; row < model.rowCount(); ++row)
        labels.append(model.index(row, 0).data().toString());
    return labels;
}

TEST(ActivityReportModelTest, RowsSortWithoutRegardToCaseBetweenDescriptionAndSummaries)
{
    ActivityReportModel model;
    model.setTable(table({QStringLiteral("ppip"), QStringLiteral("Nnoc"),
                          QStringLiteral("Mdau")},
                         {QStringLiteral("X")}),
                   ReportMeasure::Sequences, true);
    // The description stays first and the four summary rows come last in this fixed order. The
    // taxa between them are ordered by label, whatever order the keys were given in.
    EXPECT_EQ(shownLabels(model),
              (QStringList{QStringLiteral("Description"), QStringLiteral("Mdau"),
                           QStringLiteral("Nnoc"), QStringLiteral("ppip"),
                           QStringLiteral("# of Sessions"), QStringLiteral("# of Calls"),
                           QStringLiteral("# of Recs"), QStringLiteral("Sum s")}));
    // Column 0 has the fixed header "Taxon"; later headers show a column's header text, not its
    // identifier.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Taxon"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("X head"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("desc X"));
    EXPECT_EQ(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
              ActivityReportModel::descriptionTint());
    // With three taxa, row 4 is the first summary row and carries the group flag; row 3, the last
    // taxon, does not.
    EXPECT_TRUE(model.index(4, 1).data(ActivityReportModel::GroupRowRole).toBool());
    EXPECT_FALSE(model.index(3, 1).data(ActivityReportModel::GroupRowRole).toBool());
}

TEST(ActivityReportModelTest, CellKindsFollowTheRowAndTheMeasure)
{
    using Kind = ActivityReportModel::CellKind;
    ActivityReportModel model;
    const ActivityReportTable t = table({QStringLiteral("Nnoc")}, {QStringLiteral("X")});
    // Each measure is paired with the kind its taxon cells should have: the per-hour measures show
    // as Duration like Seconds, and the rest as Count.
    const std::pair<ReportMeasure, Kind> measures[] = {
        {ReportMeasure::Seconds, Kind::Duration},
        {ReportMeasure::SequencesPerHourNight, Kind::Duration},
        {ReportMeasure::TimeBaseClassesPerHourSample, Kind::Duration},
        {ReportMeasure::Sequences, Kind::Count},
        {ReportMeasure::FiveSecondClasses, Kind::Count},
        {ReportMeasure::MinutesWithActivity, Kind::Count},
        {ReportMeasure::TimeBaseClasses, Kind::Count},
    };
    for (const auto &[measure, kind] : measures) {
        model.setTable(t, measure, true);
        const auto kindAt = [&model](int row, int column) {
            return Kind(model.index(row, column).data(ActivityReportModel::CellKindRole).toInt());
        };
        // With one taxon n is 6: row 0 is the description, row 1 the taxon, rows 2 to 4 the three
        // count summaries and row 5 "Sum s".
        const int n = model.rowCount();
        EXPECT_EQ(kindAt(0, 0), Kind::Label);
        EXPECT_EQ(kindAt(0, 1), Kind::Description);
        EXPECT_EQ(kindAt(1, 1), kind) << int(measure);
        for (int row = n - 4; row <= n - 2; ++row)
            EXPECT_EQ(kindAt(row, 1), Kind::Count) << row;
        EXPECT_EQ(kindAt(n - 1, 1), kind) << "Sum s follows the measure";
    }
    // Duration keeps two decimals, Count shows a whole number, and an invalid QVariant gives an
    // empty string.
    EXPECT_EQ(ActivityReportModel::formatValue(2.5, Kind::Duration), QStringLiteral("2.50"));
    EXPECT_EQ(ActivityReportModel::formatValue(3.0, Kind::Count), QStringLiteral("3"));
    EXPECT_EQ(ActivityReportModel::formatValue(QVariant(), Kind::Count), QString());
}

TEST(ActivityReportModelTest, KeepingTheColumnsRefillsRowsWithoutAReset)
{
    ActivityReportModel model;
    const QStringList columns{QStringLiteral("X"), QStringLiteral("Y")};
    model.setTable(table({QStringLiteral("Nnoc")}, columns), ReportMeasure::Seconds, true);
    // The spies are attached after the first fill, so they count only what the later calls emit.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.setTable(table({QStringLiteral("Nnoc"), QStringLiteral("Ppip")}, columns),
                   ReportMeasure::Sequences, false);
    EXPECT_EQ(resets.count(), 0);
    // Passing false with the same column identifiers refills in place. Adding the taxon Ppip emits
    // one rowsInserted and no reset, and the row count becomes 7: the description, two taxa and
    // four summaries.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("Ppip"));

    // Other columns are always rebuilt, even when asked to keep them.
    model.setTable(table({QStringLiteral("Nnoc")}, {QStringLiteral("Z")}),
                   ReportMeasure::Sequences, false);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Z head"));
}

} // namespace
} // namespace tessivar::test
