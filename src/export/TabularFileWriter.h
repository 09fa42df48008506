#pragma once

#include "base/Result.h"
#include "base/TextCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

// The choices of the CSV accessory, as its pop-up entries number them.
struct CSVWriteOptions {
    int columnSeparator = 0;  // 0 ",", 1 ";", 2 tab
    int lineSeparator = 0;    // 0 LF, 1 CR LF
    TextEncoding encoding = TextEncoding::Utf8;
    bool quoteFields = false; // every field in double quotes
};

// Writes tables of text rows (already formatted by their caller) as CSV text or as an xlsx
// workbook with one sheet of text cells. Both write the whole file or nothing: a failed
// write leaves an existing file at the target as it was. Stateless; any thread.
namespace TabularFileWriter {

inline const QString SheetName = QStringLiteral("Tessivar-Export");
// The limits of a workbook sheet.
inline constexpr qsizetype MaxWorkbookRows = 1048576;
inline constexpr qsizetype MaxWorkbookColumns = 16384;

// Entry of the encoding pop-up for a stored encoding number (4, 10, 30); -1 for others.
int encodingEntry(int encodingNumber);
TextEncoding encodingForEntry(int entry);

// Every row ends with the line end. Quoting on: every field quoted, quotes doubled. Off: a
// field holding the separator, a double quote, CR or LF is quoted (quotes doubled); every
// other field is written as it is.
QString csvText(const QList<QStringList> &rows, const CSVWriteOptions &options);

// Fails, naming the file, when the encoding cannot hold a character (nothing is replaced)
// or the file cannot be written.
Status saveCSVFile(const QString &path, const QList<QStringList> &rows,
                   const CSVWriteOptions &options);

// The workbook is built beside `path` with little memory (rows are streamed) and moved to
// `path` only when complete. Fails past the sheet limits, naming the limit.
Status saveExcelFile(const QString &path, const QList<QStringList> &rows);

} // namespace TabularFileWriter
} // namespace tessivar
