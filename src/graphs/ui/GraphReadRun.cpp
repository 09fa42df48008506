/*
 * Runs a graph window's read jobs on a GraphReader and passes back only the answer of the latest
 * start. Each start() takes a generation number from the reader. The progress, finished and failed
 * handlers drop any answer whose number differs from the current one, and a current number of 0
 * means nothing is running. One progress dialog is made on the first start and reused. It ends
 * with reset() when the read finishes, fails or is cancelled. The destructor cancels the reader.
 */
#include "graphs/ui/GraphReadRun.h"

#include "base/Log.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QWidget>

namespace tessivar {

namespace {

// A read of a few thousand recordings needs no sheet.
constexpr int ProgressDelayMs = 400;

} // namespace

// The run is a child of its window, so it is destroyed with the window.
GraphReadRun::GraphReadRun(EVDocument *document, UserInterfaceService *ui, QWidget *window,
                           QString sheetText, QString failureTitle)
    : QObject(window), m_document(document), m_ui(ui), m_window(window),
      m_sheetText(std::move(sheetText)), m_failureTitle(std::move(failureTitle))
{
    // A read under way must not answer into a window that closed.
    if (auto *child = qobject_cast<ChildWindowController *>(window))
        connect(child, &ChildWindowController::closing, this, &GraphReadRun::cancel);
    // Without a document no reader is made, so saveFirst() and start() do nothing.
    if (!document)
        return;
    m_reader = new GraphReader(document->store(), this);
    connect(m_reader, &GraphReader::progressChanged, this, [this](quint64 generation, double share) {
        // The share is scaled onto the dialog's 0 to 100 range; for example, 0.37 shows 37.
        if (generation == m_generation && m_progress && m_progress->maximum() > 0)
            m_progress->setValue(int(share * 100));
    });
    connect(m_reader, &GraphReader::finished, this,
            [this](quint64 generation, const QVariant &value) {
                // A start with generation 1 followed by another with generation 2 makes the first
                // job's answer, which still carries 1, be ignored here.
                if (generation != m_generation)
                    return;
                // The generation is cleared before emitting, so a slot that calls start() keeps
                // the new generation it sets, and isRunning() is false inside the slot.
                m_generation = 0;
                endSheet();
                Q_EMIT finished(value);
            });
    connect(m_reader, &GraphReader::failed, this,
            [this](quint64 generation, const QString &message) {
                if (generation != m_generation)
                    return;
                m_generation = 0;
                endSheet();
                // Without the UI service a failure only ends the sheet.
                if (!m_ui)
                    return;
                Alert alert;
                alert.style = AlertStyle::Critical;
                alert.title = m_failureTitle;
                alert.text = message;
                alert.window = m_window;
                m_ui->alert(alert);
            });
}

GraphReadRun::~GraphReadRun()
{
    // The worker must not answer into a window that is going.
    if (m_reader)
        m_reader->cancel();
}

void GraphReadRun::saveFirst()
{
    if (!m_reader || !m_document)
        return;
    ObjectContext *context = m_document->managedObjectContext();
    if (context && context->hasChanges()) {
        const Status saved = m_document->save();
        // A failed save is only logged; the read still runs on what is already stored.
        if (!saved)
            qCWarning(lcApp).noquote() << saved.errorMessage();
    }
}

void GraphReadRun::start(GraphReader::Job job)
{
    if (!m_reader || !m_document)
        return;
    if (m_savesFirst)
        saveFirst();
    // Replacing the generation makes every later answer of the previous job stale.
    m_generation = m_reader->start(std::move(job));
    if (!m_progress) {
        m_progress = new QProgressDialog(m_sheetText, tr("Cancel"), 0, 100, m_window);
        m_progress->setWindowModality(Qt::WindowModal);
        // With auto close and auto reset off, reaching 100 does not hide the dialog; only
        // endSheet() does.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        // The sheet appears only if the read lasts longer than the delay.
        m_progress->setMinimumDuration(ProgressDelayMs);
        connect(m_progress, &QProgressDialog::canceled, this, &GraphReadRun::cancel);
    }
    // Setting the minimum again restarts the delay timing of the reused dialog for this run.
    m_progress->setValue(0);
}

void GraphReadRun::cancel()
{
    if (m_reader)
        m_reader->cancel();
    // Clearing the generation makes a late answer of the cancelled job be dropped.
    m_generation = 0;
    endSheet();
}

void GraphReadRun::endSheet()
{
    // The QPointer is null if the dialog was already destroyed with its parent.
    if (m_progress)
        m_progress->reset();
}

} // namespace tessivar
