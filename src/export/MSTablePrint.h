#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextCharFormat>

class QTextDocument;
class QTextTable;

namespace tessivar {

// The look of a printed table and the text that holds it: rows of cell texts become one
// text table in a document, every cell its own block with left and right padding, a
// background (white, every second data row shaded, header row or column grey) and a text
// style. Made for one print; GUI thread (fonts).
class MSTablePrint {
public:
    enum Layout { Automatic = 0, Fixed = 1 };

    MSTablePrint();

    // Replaces the content of `document` with the table of `rows` (paragraph break, table,
    // paragraph break). The column count is the widest row's, so that no cell is dropped;
    // shorter rows leave empty cells. Answers the table; null for no rows.
    QTextTable *attributedStringFromItems(const QList<QStringList> &rows,
                                          QTextDocument &document) const;

    // What addCell gives the cell at row r, column c.
    QColor backgroundForCell(int row, int column) const;
    QTextCharFormat textStyleForCell(int row, int column) const;

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }
    bool headerRow() const { return m_headerRow; }
    void setHeaderRow(bool on) { m_headerRow = on; }
    bool headerColumn() const { return m_headerColumn; }
    void setHeaderColumn(bool on) { m_headerColumn = on; }
    bool alternateRows() const { return m_alternateRows; }
    void setAlternateRows(bool on) { m_alternateRows = on; }
    bool alternateTextRows() const { return m_alternateTextRows; }
    void setAlternateTextRows(bool on) { m_alternateTextRows = on; }
    QColor rowColor() const { return m_rowColor; }
    void setRowColor(const QColor &c) { m_rowColor = c; }
    QColor alternateRowColor() const { return m_alternateRowColor; }
    void setAlternateRowColor(const QColor &c) { m_alternateRowColor = c; }
    QColor headerColor() const { return m_headerColor; }
    void setHeaderColor(const QColor &c) { m_headerColor = c; }
    QTextCharFormat headerTextStyle() const { return m_headerTextStyle; }
    void setHeaderTextStyle(const QTextCharFormat &f) { m_headerTextStyle = f; }
    QTextCharFormat rowTextStyle() const { return m_rowTextStyle; }
    void setRowTextStyle(const QTextCharFormat &f) { m_rowTextStyle = f; }
    QTextCharFormat alternateRowTextStyle() const { return m_alternateRowTextStyle; }
    void setAlternateRowTextStyle(const QTextCharFormat &f) { m_alternateRowTextStyle = f; }
    Layout layout() const { return m_layout; }
    void setLayout(Layout layout) { m_layout = layout; }

    // Cell padding on the left and right, in points.
    static constexpr double CellPadding = 2.0;

private:
    // The shaded rows: the second, fourth ... data row, with or without a header row.
    bool isShadedRow(int row) const;

    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_headerRow = true;
    bool m_headerColumn = false;
    bool m_alternateRows = true;
    bool m_alternateTextRows = false;
    QColor m_rowColor = Qt::white;
    QColor m_alternateRowColor = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    QColor m_headerColor = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    QTextCharFormat m_headerTextStyle;
    QTextCharFormat m_rowTextStyle;
    QTextCharFormat m_alternateRowTextStyle;
    Layout m_layout = Automatic;
};

} // namespace tessivar
