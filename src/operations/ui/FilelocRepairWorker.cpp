/*
 * Implements the floating tool frame that takes the user through a FilelocRepair one session at a
 * time. The repair drives the frame by signals. sessionPresented fills and places it;
 * searchStarted and candidatesReady switch the busy state and fill the Found list; noHint and
 * problem raise alerts. The choice flows back through next(), which passes the chosen folder to
 * FilelocRepair::close. cancel() instead cancels, closes with an empty folder and hides the frame.
 * The repair and window are held by QPointer, so Next and Cancel do nothing to a repair that has
 * gone.
 */
#include "operations/ui/FilelocRepairWorker.h"

#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "mainwindow/tables/ui/SessionTableView.h"
#include "model/Session.h"
#include "operations/FilelocRepair.h"
#include "platform/FileManager.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace tessivar {

FilelocRepairWorker::FilelocRepairWorker(FilelocRepair *repair, EVDocumentWindow *window,
                                         UserInterfaceService *ui, FileManager *files)
    : QFrame(window, Qt::Tool | Qt::FramelessWindowHint),
      m_repair(repair),
      m_window(window),
      m_ui(ui),
      m_files(files)
{
    setObjectName(QStringLiteral("FilelocRepairWorker"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addWidget(m_title, 0, 0, 1, 2);
    layout->addWidget(new QLabel(tr("Last folder:"), this), 1, 0);
    m_lastFilelocation = new QLabel(this);
    m_lastFilelocation->setObjectName(QStringLiteral("lastFilelocation"));
    m_lastFilelocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lastFilelocation->setMinimumWidth(360);
    layout->addWidget(m_lastFilelocation, 1, 1);
    layout->addWidget(new QLabel(tr("Found:"), this), 2, 0);
    m_setFilelocation = new QComboBox(this);
    m_setFilelocation->setObjectName(QStringLiteral("setFilelocation"));
    m_setFilelocation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_setFilelocation->setMinimumContentsLength(40);
    layout->addWidget(m_setFilelocation, 2, 1);
    m_searchIndicator = new QProgressBar(this);
    m_searchIndicator->setObjectName(QStringLiteral("searchIndicator"));
    m_searchIndicator->setMaximumHeight(10);
    m_searchIndicator->setTextVisible(false);
    // Shown only while searching; its room stays so that nothing jumps.
    QSizePolicy policy = m_searchIndicator->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_searchIndicator->setSizePolicy(policy);
    layout->addWidget(m_searchIndicator, 3, 0, 1, 2);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    auto *show = new QPushButton(tr("Show in File Browser"), this);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    m_nextButton = new QPushButton(tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setDefault(true);
    buttons->addWidget(show);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(m_nextButton);
    layout->addLayout(buttons, 5, 0, 1, 2);
    connect(show, &QPushButton::clicked, this, &FilelocRepairWorker::showInFinder);
    connect(cancelButton, &QPushButton::clicked, this, &FilelocRepairWorker::cancel);
    connect(m_nextButton, &QPushButton::clicked, this, &FilelocRepairWorker::next);

    // present runs for each session the repair shows: it resets the frame and starts the busy
    // state.
    connect(repair, &FilelocRepair::sessionPresented, this, &FilelocRepairWorker::present);
    connect(repair, &FilelocRepair::searchStarted, this, [this] { searching(true); });
    // Each result replaces the list, and the first folder found becomes the current choice that
    // Next would hand over.
    connect(repair, &FilelocRepair::candidatesReady, this, [this](const QStringList &found) {
        searching(false);
        m_setFilelocation->clear();
        m_setFilelocation->addItems(found);
        // With no repair left, the unreadable count is taken as 0.
        const int unread = m_repair ? m_repair->lastHits().unreadableCount : 0;
        if (found.isEmpty())
            m_note->setText(tr("No folder of that name was found."));
        else
            m_note->clear();
        // The unreadable note is appended to whatever was set. For example, no hits and 2
        // unreadable folders give both sentences on one line.
        if (unread > 0)
            m_note->setText(m_note->text() + QLatin1Char(' ')
                            + tr("%n folder(s) could not be searched.", "", unread));
    });
    // Ends the busy state, so Next is enabled again and the user can move on with no candidate;
    // the alert is parented to the frame.
    connect(repair, &FilelocRepair::noHint, this, [this] {
        searching(false);
        Alert alert;
        alert.title = tr("No file hint");
        alert.text = tr("Neither filelocation nor recording names available as hint for "
                        "filelocation search.");
        alert.buttons = {tr("Ok")};
        alert.window = this;
        if (m_ui)
            m_ui->alert(alert);
    });
    // Problem alerts are parented to the document window, not the frame, and leave the busy state
    // as it is.
    connect(repair, &FilelocRepair::problem, this, [this](const QString &message) {
        Alert alert;
        alert.title = tr("Folder not changed");
        alert.text = message;
        alert.window = m_window.data();
        if (m_ui)
            m_ui->alert(alert);
    });
}

void FilelocRepairWorker::present()
{
    // Nothing happens when the repair, the window or its document is gone.
    if (!m_repair || !m_window || !m_window->document())
        return;
    // The session is looked up by id in the document's object context; if the object is not a
    // Session, the title shows an empty code.
    const auto *session = dynamic_cast<const Session *>(
        m_window->document()->managedObjectContext()->objectWithId(m_repair->currentSession()));
    m_title->setText(tr("Folder of session %1").arg(session ? session->filecode() : QString()));
    m_lastFilelocation->setText(m_repair->lastFilelocation());
    m_setFilelocation->clear();
    m_note->clear();
    // The frame stays busy until candidatesReady or noHint, and Next stays disabled meanwhile.
    searching(true);
    // Sized before placing, because placeBesideRow centres the frame on the row using height().
    adjustSize();
    placeBesideRow();
    show();
    raise();
}

void FilelocRepairWorker::placeBesideRow()
{
    SessionTableView *table = m_window->sessionTable();
    const int row = m_window->sessionController()->rowOf(m_repair->currentSession());
    // rowOf gives -1 when the session is not in the controller, which leaves an invalid rect and
    // the fallback anchor.
    QRect rect = row >= 0 ? table->visualRect(m_window->sessionController()->index(row, 0))
                          : QRect();
    // Beside the row's right edge, or beside the list when the row is out of sight.
    QPoint anchor;
    // A row scrolled above the top has bottom() <= 0 and falls back to the middle of the table's
    // right edge.
    if (rect.isValid() && rect.bottom() > 0) {
        anchor = table->viewport()->mapToGlobal(
            QPoint(table->viewport()->width(), rect.center().y()));
    } else {
        anchor = table->mapToGlobal(QPoint(table->width(), table->height() / 2));
    }
    // The frame goes 4 px right of the anchor, centred on it vertically; for example, anchor (900,
    // 300) and height 160 give (904, 220).
    QPoint at(anchor.x() + 4, anchor.y() - height() / 2);
    if (const QScreen *screen = m_window->screen()) {
        const QRect area = screen->availableGeometry();
        // The position is clamped into the screen's available area. std::max keeps the range valid
        // when the frame is larger than the area, which pins it to the left or top edge. For
        // example, right 1919, width 400 and x 1800 give x 1519.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
}

void FilelocRepairWorker::searching(bool on)
{
    // A range of 0..0 makes QProgressBar show an indefinite busy animation instead of a
    // percentage.
    m_searchIndicator->setRange(0, 0);
    m_searchIndicator->setVisible(on);
    // Next can be used only while no search runs.
    m_nextButton->setEnabled(!on);
}

void FilelocRepairWorker::next()
{
    // The Found list's current text is the choice; it is empty when nothing was found.
    if (m_repair)
        m_repair->close(m_setFilelocation->currentText());
    if (m_window)
        m_window->sessionTable()->viewport()->update();
}

void FilelocRepairWorker::cancel()
{
    if (!m_repair)
        return;
    // The order is cancel, then close with an empty folder; unlike Next, Cancel also hides the
    // frame.
    m_repair->cancel();
    m_repair->close(QString());
    hide();
}

void FilelocRepairWorker::showInFinder()
{
    // Shows the folder currently chosen in Found; nothing happens when the list is empty or no
    // file manager was given.
    const QString folder = m_setFilelocation->currentText();
    if (m_files && !folder.isEmpty())
        m_files->showFolders({folder});
}

} // namespace tessivar
