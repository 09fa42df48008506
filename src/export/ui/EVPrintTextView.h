#pragma once

#include <QPageLayout>
#include <QTextEdit>

class QPrinter;

namespace tessivar {

// The printed text of a table: a read-only text view as wide as the printable page
// ((paper - margins) x scale) and as tall as its laid-out text, laid out again whenever
// the page set-up changes (the print preview asks before every drawing). Made for one
// print; GUI thread.
class EVPrintTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit EVPrintTextView(const QPageLayout &layout, double scale = 1.0,
                             QWidget *parent = nullptr);

    // Lays the text out for `layout` and takes its printable width and used height.
    void printInfoDidChange(const QPageLayout &layout);
    // Draws the pages on `printer` for its page set-up (QPrintPreviewDialog::paintRequested).
    void paintPages(QPrinter *printer);

    const QPageLayout &pageLayout() const { return m_layout; }
    double scale() const { return m_scale; }

private:
    QPageLayout m_layout;
    double m_scale;
};

} // namespace tessivar
