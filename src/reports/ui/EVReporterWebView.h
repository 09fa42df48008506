#pragma once

#include "reports/ui/ReportServices.h"

#include <QDialog>
#include <QUrl>

class QPrinter;
class QWebEngineView;

namespace tessivar {

// The report viewer: a window-modal sheet with a web view on a report file, which prints
// the page (backgrounds included) and copies the report's folder to a folder the user
// picks. Used by the activity report and the species list; made by the report window,
// which it closes with; GUI thread.
class EVReporterWebView : public QDialog {
    Q_OBJECT
public:
    EVReporterWebView(const QUrl &reportURL, ReportServices services, QWidget *parent = nullptr);
    ~EVReporterWebView() override;

    // Before the first web view of the process: as root, the web engine's renderer runs
    // without its sandbox and without the GPU (it refuses to start otherwise). Call before
    // the application object is made; an existing setting is kept.
    static void prepareProcess();

    const QUrl &reportURL() const { return m_reportURL; }
    QWebEngineView *reporterWebView() const { return m_view; }
    bool isLoaded() const { return m_loaded; }

    // Loads the report into the web view. Callers send it after the sheet has begun.
    void prepareWindow();
    // Ends the sheet and closes the window.
    void closeWindow();
    // The print preview of the page with the printer's choices.
    void printDocument();
    // Prints the page onto `printer`; blocks (running events) until the page is printed.
    // A printer that writes a PDF file gets the page's own PDF, with its text. False when
    // the page could not be printed.
    bool printTo(QPrinter *printer);
    // Asks for a folder and copies the report's folder into it, then shows the copy. An
    // existing copy of that name is never overwritten: the failure is shown. Answers the
    // copy's path; empty when cancelled or failed.
    QString copyTo();

Q_SIGNALS:
    void loadFinished(bool ok);

private:
    QUrl m_reportURL;
    ReportServices m_services;
    QWebEngineView *m_view = nullptr;
    bool m_loaded = false;
};

} // namespace tessivar
