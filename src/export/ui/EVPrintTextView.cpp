/*
 * Shows a table's print pages stacked one below the other in a widget and sends the same pages to
 * a printer. TablePrintPager does the layout and drawing, and this view only sizes itself to the
 * printable page and to the height the pager used.
 */
#include "export/ui/EVPrintTextView.h"

#include "export/TablePrinting.h"

#include <QPainter>
#include <QPrinter>

namespace tessivar {

EVPrintTextView::EVPrintTextView(const MSTablePrint &look, QList<QStringList> rows,
                                 const QPageLayout &layout, double scale, QWidget *parent)
    : QWidget(parent), m_pager(look, std::move(rows)), m_layout(layout), m_scale(scale)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    const QSizeF size = TablePrinting::printableSize(layout, scale);
    resize(size.toSize());
}

void EVPrintTextView::printInfoDidChange(const QPageLayout &layout)
{
    m_layout = layout;
    const QSizeF page = TablePrinting::printableSize(layout, m_scale);
    // The pager returns the height its rows used at this page size. The widget takes that height,
    // kept at 1 or more so that an empty table still gives the widget a size.
    const double used = m_pager.layOut(page);
    resize(QSizeF(page.width(), std::max(1.0, used)).toSize());
    update();
}

void EVPrintTextView::paintPages(QPrinter *printer)
{
    if (!printer)
        return;
    // Lays out again for the printer's own page set-up first, so the printed pages match that
    // printer and not the set-up last shown.
    printInfoDidChange(printer->pageLayout());
    m_pager.print(*printer);
}

void EVPrintTextView::paintEvent(QPaintEvent *)
{
    // The pages one below the other, one point to one pixel.
    QPainter painter(this);
    // Each page is shifted down by the summed heights of the pages before it. For example, pages
    // 700 and 300 tall put page 2 at y = 1000.
    double y = 0;
    for (int page = 0; page < m_pager.pageCount(); ++page) {
        painter.save();
        painter.translate(0, y);
        m_pager.paintPage(painter, page);
        painter.restore();
        y += m_pager.pageHeight(page);
    }
}

} // namespace tessivar
