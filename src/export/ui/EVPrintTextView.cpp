#include "export/ui/EVPrintTextView.h"

#include "export/TablePrinting.h"

#include <QFontDatabase>
#include <QPrinter>

namespace tessivar {

EVPrintTextView::EVPrintTextView(const QPageLayout &layout, double scale, QWidget *parent)
    : QTextEdit(parent), m_layout(layout), m_scale(scale)
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    const QSizeF size = TablePrinting::printableSize(layout, scale);
    resize(size.toSize());
}

void EVPrintTextView::printInfoDidChange(const QPageLayout &layout)
{
    m_layout = layout;
    const QSizeF page = TablePrinting::printableSize(layout, m_scale);
    const double used = TablePrinting::layOut(*document(), page);
    resize(QSizeF(page.width(), used).toSize());
}

void EVPrintTextView::paintPages(QPrinter *printer)
{
    if (!printer)
        return;
    printInfoDidChange(printer->pageLayout());
    TablePrinting::print(*document(), *printer);
}

} // namespace tessivar
