// The call browser's exports and file links: the PDF page of the visible calls, the image
// of the whole call display, revealing and opening the selected recordings' files.
#include "browser/ui/EVFileBrowser.h"

#include "browser/BrowserRecordings.h"
#include "browser/EVCallViewPrint.h"
#include "browser/ui/EVCustomCallView.h"
#include "browser/ui/RecordingFileLinks.h"
#include "export/ui/DocumentPrinting.h"
#include "export/ui/ChartImageSave.h"
#include "mainwindow/document/DocumentSelection.h"
#include "model/Recording.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"

#include <QFileInfo>
#include <QPainter>

namespace tessivar {

// Returns the file name of the first selected recording without its last suffix, for example
// "night1.site.wav" gives "night1.site". It is empty when there is no document or no first
// recording.
QString EVFileBrowser::proposedName() const
{
    const Recording *recording =
        document() ? BrowserRecordings::first(*document()->selection()) : nullptr;
    return recording ? QFileInfo(recording->filename()).completeBaseName() : QString();
}

// Without a user interface service the error is dropped silently; otherwise it is shown as a
// critical alert attached to this window.
void EVFileBrowser::showError(const QString &title, const QString &text)
{
    if (!m_services.ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = title;
    alert.text = text;
    alert.window = this;
    m_services.ui->alert(alert);
}

// Does nothing without a UI service, a document or at least one selected recording. An empty path
// from the save panel means the user cancelled.
void EVFileBrowser::savePDF()
{
    if (!m_services.ui || !document() || document()->selection()->selectedRecordings().isEmpty())
        return;
    PanelRequest request;
    request.title = tr("Save Calls as PDF");
    request.message = tr("Save visible calls to a PDF file.");
    request.nameFilters = {tr("PDF (*.pdf)")};
    request.fileName = proposedName() + QStringLiteral(".pdf");
    request.window = this;
    QString path = m_services.ui->savePanel(request);
    if (path.isEmpty())
        return;
    // The suffix test ignores case: "calls.PDF" is kept as it is, while "calls" or "calls.txt"
    // becomes "calls.pdf".
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".pdf");
    // The page of the document's page set-up; the calls keep their place on the display,
    // their points are drawn at the page's scale.
    const QPageLayout page =
        DocumentPrinting::of(*document(), {m_services.preferences, {}})->pageLayout();
    // The visible viewport height is what the page rectangle and the print scale are derived from,
    // so the printed page covers the same stretch of calls that is on screen.
    const double callViewHeight = m_callView->viewport()->height();
    const QSizeF rect =
        EVCallViewPrint::pageRect(page.paintRect(QPageLayout::Point).size(), callViewHeight);
    const double scale = EVCallViewPrint::printPixelPerMS(m_callView->layout().pixelPerMS(),
                                                    rect.height(), callViewHeight);
    // The output starts at the view's current horizontal scroll position, not at the beginning of
    // the recording.
    const Status written =
        EVCallViewPrint::writePdf(path, windowTitle(), rect, m_callView->layout(), scale,
                            EVCallViewPrint::startAt(m_callView->scrollX()));
    // A failed write is reported with the status's own message; a successful one shows nothing.
    if (!written)
        showError(tr("The calls could not be saved"), written.errorMessage());
}

// Has the same preconditions as savePDF. The painting itself is deferred to saveChartImage through
// the paint callback.
void EVFileBrowser::saveImage()
{
    if (!m_services.ui || !document() || document()->selection()->selectedRecordings().isEmpty())
        return;
    // The whole display with the axis across it; the selection is left out.
    const QSizeF viewSize = m_callView->displaySize();
    ChartImageRequest request;
    request.ui = m_services.ui;
    request.preferences = m_services.preferences;
    request.window = this;
    request.fileName = proposedName();
    request.viewSize = viewSize;
    // Maps the on-screen display size onto the requested image size, one factor per axis. For
    // example, a 1000×400 display saved at 2000×800 is painted at a scale of 2 in each direction.
    // save and restore leave the painter as the caller handed it over.
    request.paint = [this, viewSize](QPainter &painter, const QSizeF &size) {
        painter.save();
        painter.scale(size.width() / viewSize.width(), size.height() / viewSize.height());
        m_callView->paintWholeDisplay(painter);
        painter.restore();
    };
    saveChartImage(request);
}

// Beeps when there is no document or when the file links report failure, for example when nothing
// can be revealed.
void EVFileBrowser::showInFinder()
{
    if (!document() || !RecordingFileLinks::reveal(*document(), m_services))
        beep();
}

// Beeps when there is no document or when the selected recordings could not be opened.
void EVFileBrowser::openRecordings()
{
    if (!document() || !RecordingFileLinks::open(*document()))
        beep();
}

} // namespace tessivar
