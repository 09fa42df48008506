/*
 * Controls the lower widget of a document window's recording splitter as a details pane. of()
 * finds or creates the window's one controller by object name. toggle() closes the pane, or opens
 * it after OpenDelayMs. open() builds the content once through a process-wide factory and gives
 * the pane OpenHeight pixels. Whether the pane is open is read from the splitter's second size,
 * not stored.
 */
#include "operations/ui/RecordingDetailsPane.h"

#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/RecordingTableView.h"

#include <QItemSelectionModel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// A function-local static, so one factory serves every window and exists before its first use.
RecordingDetailsPane::Factory &factory()
{
    static RecordingDetailsPane::Factory instance;
    return instance;
}

void scrollToSelection(EVDocumentWindow &window)
{
    RecordingTableView *table = window.recordingTable();
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (current.isValid())
        table->scrollTo(current);
}

} // namespace

RecordingDetailsPane::RecordingDetailsPane(EVDocumentWindow &window)
    : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("recordingDetailsController"));
}

RecordingDetailsPane &RecordingDetailsPane::of(EVDocumentWindow &window)
{
    // Only direct children with the object name the constructor sets are searched, so later calls
    // for a window return the first controller.
    if (auto *pane = window.findChild<RecordingDetailsPane *>(
            QStringLiteral("recordingDetailsController"), Qt::FindDirectChildrenOnly))
        return *pane;
    return *new RecordingDetailsPane(window);
}

void RecordingDetailsPane::setFactory(Factory make)
{
    factory() = std::move(make);
}

bool RecordingDetailsPane::isOpen() const
{
    const QSplitter *split = m_window.recordingSplitter();
    // sizes().value(1) is 0 when the splitter has a single widget, which reads as closed; a height
    // of 9 is closed, 10 open.
    return split && split->sizes().value(1) >= ClosedBelow;
}

void RecordingDetailsPane::toggle()
{
    if (isOpen())
        close();
    else
        QTimer::singleShot(OpenDelayMs, this, &RecordingDetailsPane::open);
    // The selection is scrolled into view now, and again in open once the pane has taken its room.
    scrollToSelection(m_window);
}

void RecordingDetailsPane::open()
{
    QSplitter *split = m_window.recordingSplitter();
    if (!split || split->count() < 2)
        return;
    QWidget *pane = split->widget(1);
    // Content is made only when none exists; close drops it, so the next open asks the factory
    // again.
    if (!m_content && factory() && m_window.document()) {
        m_content = factory()(*m_window.document());
        if (m_content) {
            auto *layout = qobject_cast<QVBoxLayout *>(pane->layout());
            if (!layout) {
                layout = new QVBoxLayout(pane);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            layout->addWidget(m_content);
        }
    }
    // The splitter keeps its total height: 600 + 0 becomes 345 and 255. A total below 255 leaves
    // the table 0.
    const int total = split->sizes().value(0) + split->sizes().value(1);
    split->setSizes({std::max(total - OpenHeight, 0), OpenHeight});
    scrollToSelection(m_window);
}

void RecordingDetailsPane::close()
{
    // The window collapses the splitter. The content is deleted on the next event loop turn, and
    // m_content is cleared at once.
    m_window.hideRecordingDetails();
    if (m_content)
        m_content->deleteLater();
    m_content = nullptr;
}

} // namespace tessivar
