#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tessivar {

// The conventions of one tabular export, taken from the preferences by the caller
// ("CSVColumnSeparator", "CSVLineSeparator", "CSVDecimalSeparator", "ExportSpeciesInLines")
// and handed in whole, so that the engine never reads a preference itself. Plain value.
struct ExportOptions {
    QString columnSeparator = QStringLiteral(",");
    QString lineSeparator = QStringLiteral("\n");
    bool decimalComma = false;
    // One line per species of a recording; otherwise up to three species side by side.
    bool speciesInLines = true;
    QLocale locale;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
};

} // namespace tessivar
