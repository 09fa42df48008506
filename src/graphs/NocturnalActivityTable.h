#pragma once

#include "graphs/NocturnalChartGeometry.h"
#include "graphs/SpeciesElement.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tessivar {

// How the table is written: the CSV conventions of the preferences and the locale of the
// row labels.
struct NocturnalTableFormat {
    QString columnSeparator = QStringLiteral(",");
    QString lineSeparator = QStringLiteral("\n");
    bool decimalComma = false;  // "CSVDecimalSeparator"
    QLocale locale;
};

// The numbers behind the nightly chart as delimited text: a header of "Time" and the
// series ("All" first, then the series table's order), then one row per bar position, every
// field followed by the column separator. Pure; any thread.
namespace NocturnalActivityTable {

// `earliestSampleDate`: the earliest sample date of the selected sessions (invalid: none
// selected, the header only). Clock rows are labelled from it at the start hour in a fixed
// zone, `zone`'s offset at that date, so that a night with a clock change keeps its steps.
QString text(const QList<SpeciesElement> &series, const NocturnalChartSettings &settings,
             const QDateTime &earliestSampleDate, const NocturnalTableFormat &format,
             const QTimeZone &zone = QTimeZone::systemTimeZone());

// The bytes of a table file or clipboard export: always UTF-16 with a byte-order mark.
QByteArray encode(const QString &text);

} // namespace NocturnalActivityTable
} // namespace tessivar
