#pragma once

#include "graphs/GraphReading.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace tessivar {

class EVDocument;
class UserInterfaceService;

// How a graph window reads: the document is saved first (the worker reads what is saved),
// the read runs on the window's worker behind a window-modal sheet whose Cancel keeps
// what the window shows, a newer start drops the answer of the one before, closing the
// window (a child window of the document) cancels the read, and a failure is shown in an
// alert. Owned by its window; GUI thread.
class GraphReadRun : public QObject {
    Q_OBJECT
public:
    GraphReadRun(EVDocument *document, UserInterfaceService *ui, QWidget *window,
                 QString sheetText, QString failureTitle);
    ~GraphReadRun() override;

    // Saves the document when it has changes, so that the worker reads them; start() does
    // it too. A window whose job takes ids of new records calls it before taking them.
    void saveFirst();
    // Off for jobs that read files rather than the store: their start leaves the
    // document's unsaved changes alone.
    void setSavesFirst(bool on) { m_savesFirst = on; }
    void start(GraphReader::Job job);
    // The read stops, its answer is dropped, the sheet ends.
    void cancel();
    bool isRunning() const { return m_generation != 0; }
    QProgressDialog *progressSheet() const { return m_progress; }
    GraphReader *reader() const { return m_reader; }

Q_SIGNALS:
    void finished(const QVariant &value);

private:
    void endSheet();

    QPointer<EVDocument> m_document;
    UserInterfaceService *m_ui = nullptr;
    QWidget *m_window = nullptr;
    QString m_sheetText;
    QString m_failureTitle;
    GraphReader *m_reader = nullptr;
    QPointer<QProgressDialog> m_progress;
    quint64 m_generation = 0;
    bool m_savesFirst = true;
};

} // namespace tessivar
