#pragma once

#include "export/MSTablePrint.h"

#include <QList>
#include <QSizeF>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace tessivar {

// A paint device of 72 dots per inch, so that fonts measured or documents laid out on it
// use points: the page geometry then reads the same on screen, on paper and in a PDF.
QPaintDevice *pointPaintDevice();

// A table of text rows laid out in pages and painted page by page, with the look of an
// MSTablePrint (backgrounds, text styles, padding, alignment). Column widths follow the
// widest text of each column, narrowed in proportion when the page is too narrow (the text
// then wraps); a row never splits across pages. Large tables print this way: laying out a
// text table of thousands of rows at once takes far too long. Units are points. GUI thread.
class TablePrintPager {
public:
    TablePrintPager(const MSTablePrint &look, QList<QStringList> rows);

    // Lays the rows out for pages of `page` size; answers the height of all rows together.
    double layOut(const QSizeF &page);
    int pageCount() const { return int(m_pageStarts.size()); }
    int columnCount() const { return int(m_columnWidths.size()); }
    const QList<double> &columnWidths() const { return m_columnWidths; }
    // The rows of page `page`: [first, end).
    std::pair<int, int> rowsOfPage(int page) const;
    // The height the rows of page `page` take.
    double pageHeight(int page) const;

    // Paints page `page` at the painter's origin; the painter must be scaled so that one
    // unit is one point (device dpi / 72).
    void paintPage(QPainter &painter, int page) const;
    // Paints every page on `device` (a PDF writer or printer), one device page each; at
    // least one (blank) page.
    void print(QPagedPaintDevice &device) const;

private:
    QFont fontOf(int row, int column) const;

    MSTablePrint m_look;
    QList<QStringList> m_rows;
    QSizeF m_page;
    QList<double> m_columnWidths;
    QList<double> m_rowHeights;
    QList<int> m_pageStarts;
};

} // namespace tessivar
