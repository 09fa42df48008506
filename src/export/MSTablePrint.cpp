/*
 * Turns rows of cell texts into one styled QTextTable for printing. The constructor seeds the row,
 * alternate-row and header styles from the system font, with the header in bold. backgroundForCell
 * and textStyleForCell stack the row, shaded-row, header-row and header-column choices, and later
 * layers win. attributedStringFromItems applies both results to every cell of a fresh table in the
 * given document.
 */
#include "export/MSTablePrint.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace tessivar {

MSTablePrint::MSTablePrint()
{
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_rowTextStyle.setFont(system);
    m_alternateRowTextStyle.setFont(system);
    QFont bold = system;
    bold.setBold(true);
    m_headerTextStyle.setFont(bold);
}

bool MSTablePrint::isShadedRow(int row) const
{
    // With a header row, rows 2 and 4 are shaded, which are data rows two and four. Without one,
    // rows 1 and 3 are shaded, the same data rows counted from 0.
    return m_headerRow ? row % 2 == 0 && row > 0 : row % 2 == 1;
}

QColor MSTablePrint::backgroundForCell(int row, int column) const
{
    QColor color = m_rowColor;
    if (m_alternateRows && isShadedRow(row))
        color = m_alternateRowColor;
    // The header colour replaces the shade. A cell in row 0 that is also in a header column ends
    // up with the header colour either way.
    if (row == 0 && m_headerRow)
        color = m_headerColor;
    if (column == 0 && m_headerColumn)
        color = m_headerColor;
    return color;
}

QTextCharFormat MSTablePrint::textStyleForCell(int row, int column) const
{
    QTextCharFormat style = m_rowTextStyle;
    // merge overlays only the properties the other format sets, so each layer changes what it
    // names and keeps the rest.
    if (m_alternateTextRows && isShadedRow(row))
        style.merge(m_alternateRowTextStyle);
    if (row == 0 && m_headerRow)
        style.merge(m_headerTextStyle);
    if (column == 0 && m_headerColumn)
        style.merge(m_headerTextStyle);
    return style;
}

QTextTable *MSTablePrint::attributedStringFromItems(const QList<QStringList> &rows,
                                                    QTextDocument &document) const
{
    document.clear();
    // The table is as wide as the longest row, for example 3 columns for rows of 2, 3 and 1 cells.
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    QTextCursor cursor(&document);
    // An empty list, or rows with no cells at all, leave one empty block and answer a null table.
    if (rows.isEmpty() || columns == 0) {
        cursor.insertBlock();
        return nullptr;
    }
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    // Fixed layout splits the width evenly, for example 25% each for 4 columns. Automatic leaves
    // the widths to Qt's table layout.
    if (m_layout == Fixed) {
        QList<QTextLength> widths;
        for (qsizetype c = 0; c < columns; ++c)
            widths << QTextLength(QTextLength::PercentageLength, 100.0 / double(columns));
        format.setColumnWidthConstraints(widths);
    }
    QTextTable *table = cursor.insertTable(int(rows.size()), int(columns), format);
    QTextBlockFormat block;
    block.setAlignment(m_alignment);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        for (int c = 0; c < int(columns); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            const QColor background = backgroundForCell(r, c);
            QTextCharFormat style = textStyleForCell(r, c);
            QTextTableCellFormat cellFormat;
            // A table cell format is a char format, so the cell carries the text style besides its
            // own background and padding.
            cellFormat.merge(style);
            cellFormat.setBackground(background);
            cellFormat.setLeftPadding(CellPadding);
            cellFormat.setRightPadding(CellPadding);
            cellFormat.setTopPadding(0);
            cellFormat.setBottomPadding(0);
            cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cell.setFormat(cellFormat);
            QTextCursor at = cell.firstCursorPosition();
            at.setBlockFormat(block);
            // Missing or empty cells still get the style as their block char format, so their
            // empty line takes the style's font.
            if (c < row.size() && !row[c].isEmpty())
                at.insertText(row[c], style);
            else
                at.setBlockCharFormat(style);
        }
    }
    return table;
}

} // namespace tessivar
