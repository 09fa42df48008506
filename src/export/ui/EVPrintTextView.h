#pragma once

#include "export/TablePrintPager.h"

#include <QPageLayout>
#include <QWidget>

class QPrinter;

namespace tessivar {

// The printed form of a table: a view as wide as the printable page ((paper - margins) x
// scale) and as tall as the laid-out rows, laid out again whenever the page set-up changes
// (the print preview asks before every drawing), and painted page by page on a printer.
// Made for one print; GUI thread.
class EVPrintTextView : public QWidget {
    Q_OBJECT
public:
    EVPrintTextView(const MSTablePrint &look, QList<QStringList> rows,
                    const QPageLayout &layout, double scale = 1.0, QWidget *parent = nullptr);

    // Lays the rows out for `layout` and takes its printable width and the rows' height.
    void printInfoDidChange(const QPageLayout &layout);
    // Draws the pages on `printer` for its page set-up (QPrintPreviewDialog::paintRequested).
    void paintPages(QPrinter *printer);

    const QPageLayout &pageLayout() const { return m_layout; }
    double scale() const { return m_scale; }
    const TablePrintPager &pager() const { return m_pager; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TablePrintPager m_pager;
    QPageLayout m_layout;
    double m_scale;
};

} // namespace tessivar
