#pragma once

#include "mainwindow/document/ui/ChildWindowController.h"

#include <QString>
#include <QVariantMap>

class QPlainTextEdit;

namespace tessivar {

// A recorder log shown as plain text in a window of its own, titled after its session and
// scrolled to the first line naming the session's first recording. One per session asked
// for; made by the document's show-log-file command, owned by the document's window; GUI
// thread only.
class EVLogfileViewer : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVLogfileViewer");

    EVLogfileViewer(EVDocument *document, QString logfile, QWidget *parent = nullptr);

    QString logfileURL() const { return m_logfile; }
    QPlainTextEdit *logfileTextView() const { return m_text; }

    // Reads the file and shows the window; with "windowTitle" and "searchString" in
    // `options` titles it and scrolls to the search string, else titles it "LOGFILE.TXT".
    void showWindow(const QVariantMap &options = {});
    // The character at the top of the visible text (tests).
    int firstVisiblePosition() const;

private:
    QString m_logfile;
    QPlainTextEdit *m_text = nullptr;
};

} // namespace tessivar
