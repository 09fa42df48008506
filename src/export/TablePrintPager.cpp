/*
 * Lays out and paints a text table in points, page by page, without building a text document.
 * layOut measures every cell on a 72-dpi device, then fixes the column widths, the row heights and
 * the first row of each page. rowsOfPage, pageHeight and paintPage only read those lists, so
 * layOut must run first, and again whenever the page size changes. print scales a painter on a
 * paged device to points and paints each page in turn.
 */
#include "export/TablePrintPager.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace tessivar {

QPaintDevice *pointPaintDevice()
{
    // The image is made once, on first use, and the same device is answered to every caller.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 is about 2834.6 dots per metre, which rounds to 2835 and gives 72 dots per
        // inch: one pixel is one point.
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return &device;
}

namespace {

// The same flags measure rows in layOut and paint them in paintPage, so painted text fits the
// measured heights.
constexpr int WrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

} // namespace

TablePrintPager::TablePrintPager(const MSTablePrint &look, QList<QStringList> rows)
    : m_look(look), m_rows(std::move(rows))
{
}

QFont TablePrintPager::fontOf(int row, int column) const
{
    return m_look.textStyleForCell(row, column).font();
}

double TablePrintPager::layOut(const QSizeF &page)
{
    m_page = page;
    m_columnWidths.clear();
    m_rowHeights.clear();
    m_pageStarts.clear();
    qsizetype columns = 0;
    for (const QStringList &row : m_rows)
        columns = std::max(columns, row.size());
    // Metrics per distinct font: the header and the rows use two or three in all.
    QHash<QString, QFontMetricsF> metrics;
    // Fonts are keyed by QFont::key, so equal fonts used by different cells share one metrics
    // object.
    const auto metricsOf = [&metrics](const QFont &font) -> const QFontMetricsF & {
        const QString key = font.key();
        auto it = metrics.find(key);
        if (it == metrics.end())
            it = metrics.insert(key, QFontMetricsF(font, pointPaintDevice()));
        return *it;
    };
    const double padding = 2 * MSTablePrint::CellPadding;
    // Each column starts with its padding alone, so a column that holds no text keeps 4 points.
    m_columnWidths.fill(padding, columns);
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows[r].size(); ++c)
            m_columnWidths[c] = std::max(m_columnWidths[c],
                                         metricsOf(fontOf(r, c)).horizontalAdvance(m_rows[r][c])
                                             + padding + 1);
    double total = 0;
    for (double w : std::as_const(m_columnWidths))
        total += w;
    // Example: a page 100 wide with natural widths 150, 5 and 45. The first pass gives 75, 2.5 and
    // 22.5. The 2.5 column is pinned at 8, and the second pass shares the remaining 92 as 70.8 and
    // 21.2.
    if (total > page.width() && total > 0) {
        // Narrowed in proportion; a column that would get narrower than a few points keeps
        // those, and the others share what is left.
        const double least = padding + 4;
        QList<bool> fixed(m_columnWidths.size(), false);
        const QList<double> natural = m_columnWidths;
        // Each pass either pins at least one more column or changes nothing, so the loop ends
        // after at most one pass per column plus one.
        for (bool changed = true; changed;) {
            changed = false;
            double rest = 0;
            double room = page.width();
            for (qsizetype c = 0; c < natural.size(); ++c) {
                if (fixed[c])
                    room -= least;
                else
                    rest += natural[c];
            }
            for (qsizetype c = 0; c < natural.size(); ++c) {
                if (fixed[c])
                    continue;
                m_columnWidths[c] = rest > 0 ? natural[c] * std::max(0.0, room) / rest : least;
                if (m_columnWidths[c] < least) {
                    fixed[c] = true;
                    m_columnWidths[c] = least;
                    changed = true;
                }
            }
        }
    }

    double height = 0;
    double onPage = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        double rowHeight = 0;
        for (int c = 0; c < int(columns); ++c) {
            const QFontMetricsF &fm = metricsOf(fontOf(r, c));
            const QString text = m_rows[r].value(c);
            const double inner = m_columnWidths[c] - padding;
            double h = fm.height();
            // Only text wider than the inner width is measured wrapped; all other text is one line
            // of the font's height. Missing cells of short rows measure as empty text.
            if (fm.horizontalAdvance(text) > inner)
                h = fm.boundingRect(QRectF(0, 0, inner, 1e6), WrapFlags, text).height();
            rowHeight = std::max(rowHeight, h);
        }
        m_rowHeights << rowHeight;
        // A page starts at the first row and before any row that would overrun the page, but only
        // once the page already holds a row. A row taller than the page therefore gets a page of
        // its own.
        if (m_pageStarts.isEmpty() || (onPage > 0 && onPage + rowHeight > page.height())) {
            m_pageStarts << r;
            onPage = 0;
        }
        onPage += rowHeight;
        height += rowHeight;
    }
    // With no rows there is still one page start, so pageCount is at least 1 and print paints one
    // blank page.
    if (m_pageStarts.isEmpty())
        m_pageStarts << 0;
    return height;
}

std::pair<int, int> TablePrintPager::rowsOfPage(int page) const
{
    // A page out of range answers an empty range, so pageHeight gives 0 and paintPage paints
    // nothing.
    if (page < 0 || page >= m_pageStarts.size())
        return {0, 0};
    const int end = page + 1 < m_pageStarts.size() ? m_pageStarts[page + 1] : int(m_rows.size());
    return {m_pageStarts[page], end};
}

double TablePrintPager::pageHeight(int page) const
{
    const auto [first, end] = rowsOfPage(page);
    double height = 0;
    for (int r = first; r < end; ++r)
        height += m_rowHeights[r];
    return height;
}

void TablePrintPager::paintPage(QPainter &painter, int page) const
{
    const auto [first, end] = rowsOfPage(page);
    // The painter is scaled to points; fonts in points would be scaled twice.
    const double fontScale = painter.device() ? 72.0 / painter.device()->logicalDpiY() : 1.0;
    double y = 0;
    for (int r = first; r < end; ++r) {
        double x = 0;
        const double h = m_rowHeights[r];
        for (int c = 0; c < m_columnWidths.size(); ++c) {
            const QRectF cell(x, y, m_columnWidths[c], h);
            painter.fillRect(cell, m_look.backgroundForCell(r, c));
            const QTextCharFormat style = m_look.textStyleForCell(r, c);
            QFont font = style.font();
            // Fonts sized in pixels report a pointSizeF of -1 and are left unscaled.
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * fontScale);
            painter.setFont(font);
            // A style without a foreground brush paints its text in black.
            painter.setPen(style.foreground().style() == Qt::NoBrush
                               ? QColor(Qt::black)
                               : style.foreground().color());
            const QRectF inner = cell.adjusted(MSTablePrint::CellPadding, 0,
                                               -MSTablePrint::CellPadding, 0);
            painter.drawText(inner, int(m_look.alignment() | Qt::AlignVCenter) | WrapFlags,
                             m_rows[r].value(c));
            x += m_columnWidths[c];
        }
        y += h;
    }
}

void TablePrintPager::print(QPagedPaintDevice &device) const
{
    QPainter painter(&device);
    // If the painter cannot begin on the device, nothing is painted.
    if (!painter.isActive())
        return;
    // Points to device pixels; the painter's origin is already inside the margins.
    const double scale = device.logicalDpiX() / 72.0;
    // The x and y scales come from the device's separate horizontal and vertical dpi.
    painter.scale(scale, device.logicalDpiY() / 72.0);
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0)
            device.newPage();
        paintPage(painter, page);
    }
}

} // namespace tessivar
