/*
 * Writes rows of cell texts as CSV or as a libxlsxwriter workbook, and maps text encodings to and
 * from entry indices 0 to 2. saveCSVFile builds the whole text with csvText, encodes it and writes
 * it with writeFileAtomically. saveExcelFile checks the sheet limits, then reserves a hidden name
 * beside the target. It streams cells into a constant-memory workbook there and renames it over
 * the target only after the workbook closed without error. Each failure after the reservation
 * removes the partial file.
 */
#include "export/TabularFileWriter.h"

#include "services/CsvSeparators.h"

#include "base/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tessivar::TabularFileWriter {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EVCSVSaveController", text);
}

void appendField(QString &out, const QString &text, const QString &separator, bool quoteAll)
{
    // Without quoteAll, a field is quoted only when it holds a quote, a line break or the
    // separator. For example, a,b becomes "a,b" with separator ",", and say "hi" becomes "say
    // ""hi""" with its quotes doubled.
    bool quote = quoteAll;
    if (!quote) {
        for (const QChar c : text)
            if (c == u'"' || c == u'\n' || c == u'\r') {
                quote = true;
                break;
            }
        // contains handles separators of more than one character.
        quote = quote || text.contains(separator);
    }
    if (!quote) {
        out += text;
        return;
    }
    out += QLatin1Char('"');
    out += QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    out += QLatin1Char('"');
}

} // namespace

int encodingEntry(int encodingNumber)
{
    switch (encodingNumber) {
    case int(TextEncoding::Utf8):
        return 0;
    case int(TextEncoding::Utf16):
        return 1;
    case int(TextEncoding::MacRoman):
        return 2;
    default:
        // An encoding without an entry answers -1.
        return -1;
    }
}

TextEncoding encodingForEntry(int entry)
{
    switch (entry) {
    case 0:
        return TextEncoding::Utf8;
    case 1:
        return TextEncoding::Utf16;
    default:
        // Any other entry, -1 included, gives MacRoman, so the two maps round-trip only for the
        // three listed encodings.
        return TextEncoding::MacRoman;
    }
}

QString csvText(const QList<QStringList> &rows, const CSVWriteOptions &options)
{
    const QString separator = csvColumnSeparator(options.columnSeparator);
    const QString lineEnd = csvLineSeparator(options.lineSeparator);
    QString out;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += separator;
            appendField(out, row[c], separator, options.quoteFields);
        }
        // A row without cells is one empty field when every field is quoted.
        if (row.isEmpty() && options.quoteFields)
            out += QStringLiteral("\"\"");
        // Every row, the last included, ends with the line separator. No rows give an empty text.
        out += lineEnd;
    }
    return out;
}

Status saveCSVFile(const QString &path, const QList<QStringList> &rows,
                   const CSVWriteOptions &options)
{
    auto bytes = TextCodec::encodeStrict(csvText(rows, options), options.encoding,
                                         QDir::toNativeSeparators(path));
    // An encoding error returns before any file is touched.
    if (!bytes)
        return bytes.error();
    return writeFileAtomically(path, *bytes);
}

Status saveExcelFile(const QString &path, const QList<QStringList> &rows)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Both limits are checked before any file is created.
    if (rows.size() > MaxWorkbookRows)
        return Error(tr("The XLS file “%1” couldn't be written: a sheet holds at most %2 rows, "
                        "and the export has %3.")
                         .arg(shown)
                         .arg(MaxWorkbookRows)
                         .arg(rows.size()));
    for (const QStringList &row : rows)
        if (row.size() > MaxWorkbookColumns)
            return Error(tr("The XLS file “%1” couldn't be written: a sheet holds at most %2 "
                            "columns, and a row of the export has %3.")
                             .arg(shown)
                             .arg(MaxWorkbookColumns)
                             .arg(row.size()));
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // A name beside the target, so that the finished workbook replaces it by a rename.
    QString partial;
    {
        // QTemporaryFile fills XXXXXX with a unique suffix and creates the file, which reserves
        // the name. The leading dot hides it on Unix-like systems.
        QTemporaryFile reserve(folder + QStringLiteral("/.") + target.fileName()
                               + QStringLiteral(".XXXXXX"));
        // The file must outlive reserve so that the workbook can be written under that name.
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return Error(tr("The XLS file “%1” couldn't be written: %2")
                             .arg(shown, reserve.errorString()));
        partial = reserve.fileName();
    }
    const QByteArray partialName = QFile::encodeName(partial);
    const QByteArray tmpdir = QFile::encodeName(folder);
    lxw_workbook_options options{};
    // Constant-memory mode flushes each row as it goes and keeps its temporary files in the
    // target's folder. It needs rows written in order, which the loop keeps.
    options.constant_memory = LXW_TRUE;
    // The strings behind tmpdir and partialName live until the function returns, past
    // workbook_close.
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *workbook = workbook_new_opt(partialName.constData(), &options);
    if (!workbook) {
        QFile::remove(partial);
        return Error(tr("The XLS file “%1” couldn't be written: the workbook could not be "
                        "created.")
                         .arg(shown));
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, SheetName.toUtf8().constData());
    lxw_error error = LXW_NO_ERROR;
    // One buffer for every cell: most cells are short ASCII, and an allocation per cell of
    // a million-cell export costs more than the writing.
    std::string utf8;
    for (qsizetype r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        const QStringList &row = rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            utf8.clear();
            const QString &text = row[c];
            bool ascii = true;
            // Pure ASCII text copies its UTF-16 units straight into the buffer. At the first unit
            // of 0x80 or above, the whole text is converted to UTF-8 instead.
            for (const QChar ch : text) {
                if (ch.unicode() >= 0x80) {
                    ascii = false;
                    break;
                }
                utf8.push_back(char(ch.unicode()));
            }
            if (!ascii)
                utf8 = text.toStdString();
            error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.c_str(),
                                           nullptr);
            if (error != LXW_NO_ERROR)
                break;
        }
    }
    // The workbook is closed even after a write error. A write error takes precedence over a close
    // error in the message.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(partial);
        return Error(tr("The XLS file “%1” couldn't be written: %2.")
                         .arg(shown, QString::fromUtf8(lxw_strerror(error))));
    }
    // The reserved name was private to us; the workbook gets the old file's permissions,
    // or those of a new file.
    QFile::setPermissions(partial, QFileInfo::exists(path)
                                       ? QFile::permissions(path)
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                             | QFile::WriteUser | QFile::ReadGroup
                                             | QFile::ReadOther);
    // On POSIX systems, rename replaces an existing target in one step, so the old workbook stays
    // until the new one is complete.
    if (std::rename(partialName.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read before QFile::remove can change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return Error(tr("The XLS file “%1” couldn't be written: %2.").arg(shown, reason));
    }
    return {};
}

} // namespace tessivar::TabularFileWriter
