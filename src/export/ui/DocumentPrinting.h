#pragma once

#include "export/ExportOptions.h"
#include "export/ExportRun.h"
#include "export/TablePrinting.h"

#include <QObject>
#include <QPageLayout>
#include <QPointer>

#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QWidget;

namespace tessivar {

class EVDocument;
class EVPrintTextView;
class ExportRun;
class Preferences;

// File > Page Setup… and File > Print… of one document: the page set-up it keeps (one per
// document, for its life), and the print of the focused list's rows with the copy-and-print
// preset, shown in a print preview with the printer's choices. Lives as a child of its
// document; GUI thread.
class DocumentPrinting : public QObject {
    Q_OBJECT
public:
    struct Services {
        Preferences *preferences = nullptr;
        std::function<ExportOptions()> options;
    };

    // The document's printing, made on first use.
    static DocumentPrinting *of(EVDocument &document, Services services);

    const QPageLayout &pageLayout() const { return m_layout; }
    void setPageLayout(const QPageLayout &layout) { m_layout = layout; }
    static QPageLayout defaultPageLayout();

    // Asks for paper, orientation and margins; keeps them for the next prints.
    void pageSetup(QWidget *window);
    // Collects the rows on a worker, then shows the print preview.
    void print(QWidget *window, TablePrinting::FocusedList focus);
    // The print view of `rows` with the document print's table look (tests and the preview).
    std::unique_ptr<EVPrintTextView> makePrintView(const QList<QStringList> &rows) const;

Q_SIGNALS:
    // The rows were collected and the preview is about to show (tests stop here).
    void printViewReady(EVPrintTextView *view);

private:
    DocumentPrinting(EVDocument &document, Services services);
    void showPreview(QWidget *window, const QList<QStringList> &rows);

    EVDocument &m_document;
    Services m_services;
    QPageLayout m_layout = defaultPageLayout();
    QPointer<ExportRun> m_run;
};

} // namespace tessivar
