// The activity report's outputs: the CSV file or clipboard copy, the printed table and the
// HTML report in its viewer. All made from the table the window shows.
#include "reports/ui/EVActivityReporter.h"

#include "export/MSTablePrint.h"
#include "export/ui/DocumentPrinting.h"
#include "export/ui/EVCSVSaveController.h"
#include "export/ui/EVPrintTextView.h"
#include "reports/ActivityReportModel.h"
#include "reports/ui/EVReporterWebView.h"
#include "services/Preferences.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace tessivar {

// Built fresh on each call, so every export follows the preferences as they are at that moment;
// with no preferences service both options keep their defaults.
ActivityReportTextOptions EVActivityReporter::textOptions() const
{
    ActivityReportTextOptions options;
    const Preferences *preferences = m_services.preferences;
    // Transpose is read only when the key exists, so an unset preference keeps
    // ActivityReportTextOptions' own default instead of whatever boolValue answers for a missing
    // key.
    if (preferences && preferences->contains(QStringLiteral("TransposeReport")))
        options.transpose = preferences->boolValue(QStringLiteral("TransposeReport"));
    if (preferences)
        options.decimalComma = preferences->boolValue(QStringLiteral("CSVDecimalSeparator"));
    return options;
}

QString EVActivityReporter::columnSeparator() const
{
    const QString separator =
        m_services.columnSeparator ? m_services.columnSeparator() : QString();
    // A missing separator service and an empty answer both fall back to a comma, so the joined
    // text always has a separator.
    return separator.isEmpty() ? QStringLiteral(",") : separator;
}

QList<QStringList> EVActivityReporter::exportArray() const
{
    // Both serialisations read the model's current table; the file save uses this array form,
    // while the clipboard uses the joined string.
    return ActivityReportOutputs::exportArray(m_model->table(), textOptions());
}

QString EVActivityReporter::exportString() const
{
    return ActivityReportOutputs::exportString(m_model->table(), textOptions(),
                                               columnSeparator());
}

void EVActivityReporter::saveToCSV()
{
    // Without a UI service there is no way to ask where the report should go, so nothing is saved.
    if (!m_services.ui)
        return;
    // Any answer other than File or Clipboard, such as a cancel, falls to the default case and
    // writes nothing.
    switch (EVCSVSaveController::askDestination(
        *m_services.ui,
        tr("Save the activity report to a CSV file or send a copy to the clipboard?"), this)) {
    case EVCSVSaveController::File: {
        // The save controller reports its own failures.
        EVCSVSaveController saver(*m_services.ui, m_services.preferences);
        saver.saveToFileFromData(exportArray(), this);
        break;
    }
    case EVCSVSaveController::Clipboard:
        // The clipboard gets the joined text, with columns split by columnSeparator().
        QApplication::clipboard()->setText(exportString());
        break;
    default:
        break;
    }
}

MSTablePrint EVActivityReporter::printLook()
{
    MSTablePrint table;
    QTextCharFormat style;
    // Rows, alternate rows and headings all use the system's general font at 8 pt; only the weight
    // and the row shading differ.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8);
    style.setFont(font);
    table.setRowTextStyle(style);
    // The heading row in the same size, so that wide reports fit the page alike.
    QTextCharFormat heading = style;
    heading.setFontWeight(QFont::Bold);
    table.setHeaderTextStyle(heading);
    // Alternate rows share the plain row style, and only their light grey background sets them
    // apart.
    table.setAlternateRowTextStyle(style);
    table.setAlternateRows(true);
    table.setAlternateRowColor(QColor(Qt::lightGray));
    return table;
}

std::unique_ptr<EVPrintTextView> EVActivityReporter::makePrintView() const
{
    // Without a document the default page layout is used; otherwise the document's own printing
    // layout is, so the print follows its page set-up.
    QPageLayout layout = DocumentPrinting::defaultPageLayout();
    if (document())
        layout = DocumentPrinting::of(*document(), {})->pageLayout();
    auto view = std::make_unique<EVPrintTextView>(printLook(), exportArray(), layout);
    view->printInfoDidChange(layout);
    return view;
}

void EVActivityReporter::printDocument()
{
    // When the chart hook is set and answers true, the chart has been printed and the table is
    // skipped; a false answer falls through to the table.
    if (m_chartPrint && m_chartPrint())
        return;
    std::unique_ptr<EVPrintTextView> view = makePrintView();
    Q_EMIT printViewReady(view.get());
    QPrinter printer(QPrinter::HighResolution);
    // The printer starts from the view's layout, so the preview opens with the document's page
    // set-up.
    printer.setPageLayout(view->pageLayout());
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print"));
    // The view paints every preview refresh; it is owned by this function's unique_ptr, which
    // outlives the exec below.
    connect(&preview, &QPrintPreviewDialog::paintRequested, view.get(),
            &EVPrintTextView::paintPages);
    preview.exec();
    // Changes made in the preview's page set-up stay with the document.
    if (document())
        DocumentPrinting::of(*document(), {})->setPageLayout(printer.pageLayout());
}

EVReporterWebView *EVActivityReporter::generateHTMLReport()
{
    // The template gets the shown table, the current text options, the measure as an int and the
    // comment typed into the window.
    const QVariantMap variables = ActivityReportOutputs::templateVariables(
        m_model->table(), textOptions(), int(m_model->measure()), m_comment->text());
    // Empty paths in the services fall back to the bundled activity template and, further down, to
    // the system's temporary folder.
    const QString templatePath = m_services.templatePath.isEmpty()
                                     ? ReportFolder::ActivityTemplate
                                     : m_services.templatePath;
    Result<QString> path = ReportFolder::render(templatePath, variables, &m_templateLog);
    if (path) {
        const QString root = m_services.temporaryRoot.isEmpty() ? QDir::tempPath()
                                                                : m_services.temporaryRoot;
        // Writing is reached only after a successful render, and it reuses `path`, so one check
        // below covers a failure in either step.
        path = ReportFolder::writeReport(root, QStringLiteral("ActivityReport"),
                                         QStringLiteral("ActivityReport.html"), *path);
    }
    if (!path) {
        // The error is shown only when a UI service exists; null is returned either way.
        if (m_services.ui) {
            m_services.ui->alert(
                simpleAlert(AlertStyle::Critical, tr("HTML report"), path.errorMessage(), this));
        }
        return nullptr;
    }
    m_reportPath = *path;
    // The viewer is parented to this window; it is opened before the report loads, because
    // prepareWindow is meant to be sent after the sheet has begun.
    auto *viewer = new EVReporterWebView(QUrl::fromLocalFile(m_reportPath), m_services, this);
    viewer->setWindowTitle(windowTitle());
    viewer->open();
    viewer->prepareWindow();
    Q_EMIT reportViewerOpened(viewer);
    return viewer;
}

} // namespace tessivar
