/*
 * Shows a report file in a window-modal dialog built around a web view, with buttons to print, to
 * copy the report's folder and to close. The constructor only builds the widgets; the page loads
 * when prepareWindow is called, and the view's loadFinished is recorded in m_loaded and passed on.
 * Printing goes through a preview whose repaints call printTo, which blocks in a local event loop
 * until the web engine reports that printing has ended. The dialog deletes itself once it is
 * closed.
 */
#include "reports/ui/EVReporterWebView.h"

#include "reports/ReportFolder.h"
#include "services/SimpleAlert.h"
#include "services/UserInterfaceService.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace tessivar {

EVReporterWebView::EVReporterWebView(const QUrl &reportURL, ReportServices services,
                                     QWidget *parent)
    : QDialog(parent), m_reportURL(reportURL), m_services(std::move(services))
{
    setObjectName(QStringLiteral("ReporterWebView"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    auto *layout = new QVBoxLayout(this);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("reporterWebView"));
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(tr("Print…"), this);
    auto *copy = new QPushButton(tr("Save report to…"), this);
    auto *close = new QPushButton(tr("Close"), this);
    print->setObjectName(QStringLiteral("printDocument"));
    copy->setObjectName(QStringLiteral("copyTo"));
    close->setObjectName(QStringLiteral("closeWindow"));
    buttons->addWidget(print);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &EVReporterWebView::printDocument);
    connect(copy, &QPushButton::clicked, this, [this] { copyTo(); });
    connect(close, &QPushButton::clicked, this, &EVReporterWebView::closeWindow);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // m_loaded holds the result of the latest load, so a failed reload sets it back to false.
        m_loaded = ok;
        Q_EMIT loadFinished(ok);
    });
    resize(820, 640);
}

EVReporterWebView::~EVReporterWebView() = default;

void EVReporterWebView::prepareProcess()
{
    // Applies only when the effective user is root and no Chromium flags are set yet; flags that
    // already exist are left as they are.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // Qt WebEngine needs shared OpenGL contexts, and this attribute only takes effect before the
    // application object exists, which is why this runs so early.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void EVReporterWebView::prepareWindow()
{
    // Without this attribute the page's background colours would be left out of the printout.
    m_view->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    m_view->load(m_reportURL);
}

void EVReporterWebView::closeWindow()
{
    done(QDialog::Accepted);
}

bool EVReporterWebView::printTo(QPrinter *printer)
{
    bool printed = false;
    QEventLoop loop;
    // Only a PDF printer that has a file name takes this path; any other printer, including a PDF
    // printer with no file name, goes through the view's print call.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // A PDF file straight from the page keeps its text searchable and copyable; the
        // printer path would draw the pages as pictures.
        QWebEnginePage *page = m_view->page();
        // The connection's context is the local loop, so the connection ends with the loop and a
        // later signal cannot reach these dead locals.
        connect(page, &QWebEnginePage::pdfPrintingFinished, &loop,
                [&loop, &printed](const QString &, bool ok) {
                    printed = ok;
                    loop.quit();
                });
        page->printToPdf(printer->outputFileName(), printer->pageLayout(),
                         printer->pageRanges());
        // Blocks here, still running events, until pdfPrintingFinished quits the loop.
        loop.exec();
        return printed;
    }
    // Same pattern as the PDF path: printFinished sets the result and ends the wait.
    connect(m_view, &QWebEngineView::printFinished, &loop, [&loop, &printed](bool ok) {
        printed = ok;
        loop.quit();
    });
    m_view->print(printer);
    loop.exec();
    return printed;
}

void EVReporterWebView::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { printTo(target); });
    preview.exec();
}

QString EVReporterWebView::copyTo()
{
    // With no UI service there is no panel to ask with, so nothing is copied.
    if (!m_services.ui)
        return {};
    PanelRequest request;
    request.title = tr("Save report to");
    request.message = tr("Save the report files to a new or existing folder.");
    request.chooseDirectories = true;
    request.window = this;
    const QStringList chosen = m_services.ui->openPanel(request);
    if (chosen.isEmpty())
        return {};
    // The source is the folder that holds the report file, so the whole folder is copied,
    // including any files beside the HTML.
    const QString source = QFileInfo(m_reportURL.toLocalFile()).absolutePath();
    // Only the first chosen folder is used.
    const Result<QString> copied = ReportFolder::copyFolder(source, chosen.constFirst());
    if (!copied) {
        m_services.ui->alert(
            simpleAlert(AlertStyle::Critical, tr("The report could not be saved"),
                        copied.errorMessage(), this));
        return {};
    }
    // A folder-opening hook in the services takes precedence over the desktop's default handler.
    if (m_services.openFolder)
        m_services.openFolder(*copied);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(*copied));
    return *copied;
}

} // namespace tessivar
