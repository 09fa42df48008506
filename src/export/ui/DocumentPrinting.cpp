/*
 * Keeps one page layout per document and runs the printing of its table. of() finds the
 * DocumentPrinting child by object name or creates one; the Services given on later calls are
 * therefore ignored. print() collects the copy-and-print preset and the document's selection, asks
 * TablePrinting for a job, collects the rows with an ExportRun behind a progress dialog, and then
 * showPreview builds the print view and opens a print preview on m_layout. Both pageSetup and the
 * preview write the chosen layout back to m_layout.
 */
#include "export/ui/DocumentPrinting.h"

#include "export/ExportPresets.h"
#include "export/ExportRun.h"
#include "export/ExportSelection.h"
#include "export/MSTablePrint.h"
#include "export/ui/EVPrintTextView.h"
#include "mainwindow/document/EVDocument.h"
#include "services/Preferences.h"

#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace tessivar {

DocumentPrinting::DocumentPrinting(EVDocument &document, Services services)
    : QObject(&document), m_document(document), m_services(std::move(services))
{
    // of() looks for this exact name among the document's direct children.
    setObjectName(QStringLiteral("DocumentPrinting"));
}

DocumentPrinting *DocumentPrinting::of(EVDocument &document, Services services)
{
    if (auto *existing = document.findChild<DocumentPrinting *>(
            QStringLiteral("DocumentPrinting"), Qt::FindDirectChildrenOnly))
        return existing;
    return new DocumentPrinting(document, std::move(services));
}

QPageLayout DocumentPrinting::defaultPageLayout()
{
    // 36 points is half an inch on each side.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

void DocumentPrinting::pageSetup(QWidget *window)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_layout);
    QPageSetupDialog dialog(&printer, window);
    // A cancelled dialog leaves the kept layout unchanged.
    if (dialog.exec() == QDialog::Accepted)
        m_layout = printer.pageLayout();
}

std::unique_ptr<EVPrintTextView> DocumentPrinting::makePrintView(
    const QList<QStringList> &rows) const
{
    MSTablePrint table;
    TablePrinting::setUpDocumentTable(table);
    auto view = std::make_unique<EVPrintTextView>(table, rows, m_layout);
    view->printInfoDidChange(m_layout);
    return view;
}

void DocumentPrinting::print(QWidget *window, TablePrinting::FocusedList focus)
{
    // m_run is a QPointer that is set while an ExportRun is active, so a second Print during a run
    // is ignored.
    if (m_run)
        return;
    TablePrinting::Source source;
    source.focus = focus;
    if (m_services.preferences
        && m_services.preferences->contains(ExportPresets::CPPresetKey))
        source.cpPreset = m_services.preferences->value(ExportPresets::CPPresetKey);
    source.selectedSessions = ExportSelection::records(m_document, false);
    source.recordings = ExportSelection::records(m_document, true);
    const TablePrinting::Job job = TablePrinting::jobFor(source);
    // A job without fields opens an empty preview and starts no export.
    if (job.fields.isEmpty()) {
        showPreview(window, {});
        return;
    }
    ExportRun::Request request;
    request.fields = job.fields;
    request.withRecordings = job.withRecordings;
    request.records = job.records;
    request.options = m_services.options ? m_services.options() : ExportOptions();
    m_run = new ExportRun(m_document.store(), m_document.managedObjectContext(), request, this);
    auto *progress = new QProgressDialog(tr("Preparing the print…"), tr("Cancel"), 0, 100, window);
    progress->setWindowModality(Qt::WindowModal);
    // Runs shorter than 500 ms finish before the dialog appears.
    progress->setMinimumDuration(500);
    connect(progress, &QProgressDialog::canceled, m_run, &ExportRun::cancel);
    connect(m_run, &ExportRun::progress, progress, [progress](qsizetype done, qsizetype total) {
        // Rounded down to whole percent: 3 of 8 gives 37; a total of 0 shows 0.
        progress->setValue(total > 0 ? int(done * 100 / total) : 0);
    });
    connect(m_run, &ExportRun::finished, this,
            [this, window = QPointer<QWidget>(window),
             progress = QPointer<QProgressDialog>(progress)](bool cancelled) {
                // Gone before the preview shows: its show timer would bring it back.
                delete progress.data();
                // m_run is cleared before the preview opens, so print() accepts a new request from
                // then on.
                ExportRun *run = m_run;
                m_run = nullptr;
                run->deleteLater();
                // A cancelled run shows nothing.
                if (!cancelled)
                    showPreview(window, run->rows());
            });
    m_run->start();
}

void DocumentPrinting::showPreview(QWidget *window, const QList<QStringList> &rows)
{
    std::unique_ptr<EVPrintTextView> view = makePrintView(rows);
    // Emitted before exec(), so receivers can inspect the view while the modal preview is still
    // closed.
    Q_EMIT printViewReady(view.get());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_layout);
    QPrintPreviewDialog preview(&printer, window);
    preview.setWindowTitle(tr("Print"));
    // The view draws its pages each time the preview asks for a repaint.
    connect(&preview, &QPrintPreviewDialog::paintRequested, view.get(),
            &EVPrintTextView::paintPages);
    preview.exec();
    // Changes made in the preview's page set-up stay with the document.
    m_layout = printer.pageLayout();
}

} // namespace tessivar
