/*
 * Turns a chart drawing into a saved image file or a printed page. chartViewImageRequest captures
 * a view's size and its current picture in a paint closure. saveChartImage shows the save panel
 * with the image-options accessory, corrects the file extension, writes through ChartImageWriter,
 * runs the request's `written` hook and reports any failure in a critical alert. printChartImage
 * draws the same closure into a print preview scaled to the page, then stores the preview's page
 * layout in the document's DocumentPrinting.
 */
#include "export/ui/ChartImageSave.h"

#include "export/ui/DocumentPrinting.h"
#include "export/ui/EVImageSaveOptionsView.h"
#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "ui/ChartView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ChartImageSave", text);
}

} // namespace

ChartImageRequest chartViewImageRequest(const ChartView &view)
{
    ChartImageRequest request;
    request.viewSize = view.size();
    // The init-capture stores what picture() returns at this moment, so the closure draws that
    // state when the file is written later.
    request.paint = [picture = view.picture()](QPainter &painter, const QSizeF &size) {
        ChartPainter::paint(painter, size, picture);
    };
    return request;
}

bool saveChartImage(const ChartImageRequest &request)
{
    // Without a UI service there is no panel to show, and without a paint closure there is nothing
    // to draw; both count as nothing written.
    if (!request.ui || !request.paint)
        return false;
    auto *accessory = new EVImageSaveOptionsView(request.preferences, request.window);
    accessory->hide();
    PanelRequest panel;
    panel.title = request.title.isEmpty() ? tr("Save Graph to image file") : request.title;
    panel.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    panel.fileName = request.fileName;
    panel.window = request.window;
    accessory->addSaveOptionsAccessoryViewToSavePanel(panel);
    QString path = request.ui->savePanel(panel);
    // The options are read after the panel has closed and before the accessory is released with
    // deleteLater.
    EVImageSaveOptions options = accessory->options();
    accessory->deleteLater();
    if (path.isEmpty())
        return false;
    // Case is ignored, so "chart.PNG" is kept when the extension is png, while "chart" or
    // "chart.txt" gets ".png" appended.
    if (QFileInfo(path).suffix().compare(options.extension(), Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + options.extension();
    // A request without preferences writes vectors.
    const bool vector = !request.preferences
                        || request.preferences->boolValue(QStringLiteral("ExportGraphsAsVector"));
    const bool vectorPdf = vector && options.isPdf();
    Result<void> written = ChartImageWriter::writeChart(
        path, options, request.viewSize, vector,
        vectorPdf && request.vectorPaint ? request.vectorPaint : request.paint);
    // Kept before the hook can overwrite `written`, so the alert title and the return value still
    // tell whether the image itself exists.
    bool imageWritten = bool(written);
    if (written && request.written)
        written = request.written(path, options, vectorPdf);
    if (written)
        return true;
    Alert alert;
    alert.style = AlertStyle::Critical;
    alert.title = imageWritten ? tr("A file beside the image could not be saved")
                               : tr("The image could not be saved");
    alert.text = written.errorMessage();
    alert.window = request.window;
    request.ui->alert(alert);
    return imageWritten;
}

bool printChartImage(const ChartImageRequest &request, EVDocument *document,
                     const std::function<void()> &ready)
{
    const QSizeF viewSize = request.viewSize;
    // A zero width or height would divide by zero in the scale below.
    if (!request.paint || viewSize.width() < 1 || viewSize.height() < 1)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (document)
        printer.setPageLayout(DocumentPrinting::of(*document, {})->pageLayout());
    printer.setDocName(request.fileName);
    QPrintPreviewDialog preview(&printer, request.window);
    preview.setWindowTitle(tr("Print"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter *target) {
                         QPainter painter(target);
                         const QRectF page =
                             target->pageLayout().paintRectPixels(target->resolution());
                         // The smaller ratio fits both directions: a 4000×6000 px paint rect and
                         // an 800×600 view give min(5, 10) = 5, so the drawing fills 4000×3000.
                         const double scale = std::min(page.width() / viewSize.width(),
                                                       page.height() / viewSize.height());
                         painter.scale(scale, scale);
                         request.paint(painter, viewSize);
                     });
    if (ready)
        ready();
    preview.exec();
    // The layout picked in the preview becomes the document's page set-up for later prints.
    if (document)
        DocumentPrinting::of(*document, {})->setPageLayout(printer.pageLayout());
    return true;
}

} // namespace tessivar
