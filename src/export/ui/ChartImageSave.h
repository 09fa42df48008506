#pragma once

#include "export/ChartImageWriter.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QWidget;

namespace tessivar {

class ChartView;
class EVDocument;
class Preferences;
class UserInterfaceService;

// The image save and the print of every chart window, so that they all ask, size and write
// alike. GUI thread.
struct ChartImageRequest {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;  // "ExportImagesWithUserSize", "ExportGraphsAsVector"
    QWidget *window = nullptr;
    QString title;                       // of the save panel; empty: "Save Graph to image file"
    QString fileName;                    // suggested, without extension
    QSizeF viewSize;                     // the drawing's natural size
    ChartImageWriter::PaintFunction paint;
    // The drawing of a vector PDF when it differs from `paint` (empty: `paint`).
    ChartImageWriter::PaintFunction vectorPaint;
    // Runs after the file was written, with its path, the chosen options and whether it is
    // a vector PDF: for files that accompany the image (a chart's legend). Its error is
    // shown like a failed write; the image stays.
    std::function<Result<void>(const QString &path, const EVImageSaveOptions &options,
                               bool vectorPdf)>
        written;
};

// A request for what a chart view shows: its size and its picture as it is now (later
// changes to the view do not reach the file). The caller adds the services, the window
// and the suggested name.
ChartImageRequest chartViewImageRequest(const ChartView &view);

// The save panel ("Save Graph to image file" unless the request names another title) with
// the image options as accessory, then the file in the chosen format: at the view's size,
// or the user's size when the options ask for it; a PDF as vector drawing only when
// "ExportGraphsAsVector" is on, else the bitmap on a page. A failure is shown with the
// file's path and the reason; nothing partial is left.
// Answers whether a file was written (false also when the panel was cancelled).
bool saveChartImage(const ChartImageRequest &request);

// Prints the drawing in a print preview, fitted to the page in both directions with its
// shape kept, on the document's page set-up (which keeps the choices made in the preview).
// `ready` runs just before the preview shows (tests end it there). Nothing is printed for a
// drawing without size; answers whether the preview was shown.
bool printChartImage(const ChartImageRequest &request, EVDocument *document,
                     const std::function<void()> &ready = {});

} // namespace tessivar
