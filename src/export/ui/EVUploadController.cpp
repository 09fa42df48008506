/*
 * Collects the sender's details, then drives a CollectionUploadRun in two stages. Preparing (copy,
 * info file and ZIP) ends with prepared, and sending reports sendProgress and ends with sent.
 * Between the stages the user may be asked about a large archive. The private folder made by
 * preparing is removed by endSheet or by the destructor, unless the user chose to see the archive.
 */
#include "export/ui/EVUploadController.h"

#include "export/CollectionUploadRun.h"
#include "platform/FileManager.h"
#include "services/UserInterfaceService.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

EVUploadController::EVUploadController(EVDocument *document, Services services,
                                       QWidget *parent)
    : ChildWindowController(document, parent), m_services(std::move(services))
{
    setWindowTitle(tr("Upload Recordings"));
    setWindowModality(Qt::WindowModal);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *intro = new QLabel(tr("The selected recordings are sent to the recorder maker's "
                                "collection of calls. Please tell us who you are and why you "
                                "send them."),
                             central);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(central);
    m_email = new QLineEdit(central);
    m_reason = new QComboBox(central);
    m_reason->addItems({tr("Species identification unclear"), tr("Interesting recording"),
                        tr("Possible error of the call analysis"), tr("Other")});
    m_comment = new QLineEdit(central);
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("E-mail:"), m_email);
    form->addRow(tr("Reason:"), m_reason);
    form->addRow(tr("Comment:"), m_comment);
    layout->addLayout(form);
    m_activity = new QLabel(central);
    m_progress = new QProgressBar(central);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_activity);
    layout->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), central);
    m_start = new QPushButton(tr("Upload"), central);
    m_start->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_start);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(460, 300);

    m_run = new CollectionUploadRun(this);
    connect(m_start, &QPushButton::clicked, this, &EVUploadController::startUpload);
    connect(m_cancel, &QPushButton::clicked, this, &EVUploadController::cancelUpload);
    // ZIP progress only changes the activity text. The bar stays a busy indicator until sending
    // begins.
    connect(m_run, &CollectionUploadRun::zipProgress, this, [this](double) {
        m_activity->setText(tr("Create ZIP of recordings"));
    });
    connect(m_run, &CollectionUploadRun::prepared, this, &EVUploadController::onPrepared);
    connect(m_run, &CollectionUploadRun::sendProgress, m_progress, &QProgressBar::setValue);
    connect(m_run, &CollectionUploadRun::sent, this, &EVUploadController::onSent);
}

EVUploadController::~EVUploadController()
{
    // The worker stops at its next chunk; what it made goes with it.
    m_run->cancel();
    delete m_run;
    m_run = nullptr;
    CollectionUpload::removePrivateFolder(m_privateFolder);
}

void EVUploadController::startUpload()
{
    const CollectionUpload::Sender sender{m_name->text(), m_email->text(),
                                          m_reason->currentText(), m_comment->text()};
    // A sender that fails the check stops here, before any file is copied or a field is disabled.
    if (const Status checked = CollectionUpload::checkSender(sender); !checked) {
        alert(CollectionUpload::failureTitle(CollectionUpload::NoUploaderName),
              checked.errorMessage());
        return;
    }
    // Without a temporary-directory service the path is empty and the upload is refused with the
    // same alert as for a missing folder.
    const QString temporary =
        m_services.temporaryDirectory ? m_services.temporaryDirectory() : QString();
    if (temporary.isEmpty() || !QFileInfo(temporary).isDir()) {
        alert(CollectionUpload::failureTitle(CollectionUpload::NoTemporaryFolder),
              tr("No temporary folder could be created. The operation is cancelled."));
        return;
    }
    if (!document())
        return;
    m_start->setEnabled(false);
    // Fields are frozen so that the sender passed to prepare stays what the user sees. They are
    // not enabled again, because every way out closes the sheet.
    for (QWidget *field : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_email),
                           static_cast<QWidget *>(m_reason), static_cast<QWidget *>(m_comment)})
        field->setEnabled(false);
    m_activity->setText(tr("Copying recordings for upload"));
    // Range 0..0 makes the bar a busy indicator while copying and zipping, which report no
    // percentage. endSheet and the send stage set 0..100 again.
    m_progress->setRange(0, 0);
    m_run->prepare(RecordingExport::sources(document()->selectedRecordingRecords()), sender,
                   temporary, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void EVUploadController::onPrepared(const Result<CollectionUpload::Prepared> &prepared)
{
    if (!prepared) {
        // A cancel that the user asked for ends the sheet without an alert. Any other failure is
        // shown with its own title.
        if (prepared.error().code != CollectionUpload::Cancelled)
            alert(CollectionUpload::failureTitle(prepared.error().code),
                  prepared.errorMessage());
        endSheet();
        return;
    }
    // Recorded at once, so endSheet or the destructor removes the folder on every later exit.
    m_privateFolder = prepared->privateFolder;
    if (!prepared->noteProblem.isEmpty())
        alert(tr("Info file problem"),
              tr("Something went wrong creating the info file for the selected recordings.")
                  + QStringLiteral("\n") + prepared->noteProblem);
    // A cancel that arrived while preparing still ends the sheet here, even if preparing
    // succeeded.
    if (m_run->isCancelled()) {
        endSheet();
        return;
    }
    // The question is asked only when sizeQuestionMegabytes returns a value for this size.
    // Otherwise sending starts directly.
    if (const auto megabytes = CollectionUpload::sizeQuestionMegabytes(prepared->size)) {
        const int answer = alert(
            tr("Upload may take some time"),
            tr("Due to the filesize of approx. %1 MB the upload may take some time. You want to "
               "continue?")
                .arg(*megabytes),
            {tr("Continue"), tr("Cancel"), tr("Show in File Manager")});
        // Button indices follow the list: 0 Continue, 1 Cancel, 2 Show in File Manager. Showing
        // the archive also ends the sheet without sending. Without a UI service, alert returns 1,
        // so the upload stops.
        if (answer == 2) {
            if (m_services.files)
                m_services.files->showItems({prepared->zipPath});
            // The user looks at the archive: it stays.
            m_privateFolder.clear();
        }
        if (answer != 0) {
            endSheet();
            return;
        }
    }
    m_activity->setText(tr("Upload in progress"));
    // Sending reports percentages, so the bar leaves busy mode and starts from 0.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    const CollectionUpload::Account account =
        m_services.account ? m_services.account() : CollectionUpload::Account();
    m_run->send(account, prepared->zipPath, prepared->size);
}

void EVUploadController::onSent(const Status &status)
{
    // As after preparing, a cancel by the user closes silently.
    if (!status && status.error().code != CollectionUpload::Cancelled)
        alert(CollectionUpload::failureTitle(status.error().code), status.errorMessage());
    endSheet();
}

void EVUploadController::cancelUpload()
{
    // While the worker runs, the sheet stays open until prepared or sent arrives with Cancelled,
    // and that handler ends it. Cancel is disabled to prevent a second request.
    if (m_run->isWorking()) {
        // The worker answers at its next chunk, and the sheet ends then.
        m_run->cancel();
        m_cancel->setEnabled(false);
        m_activity->setText(tr("Cancelling…"));
        return;
    }
    endSheet();
}

void EVUploadController::endSheet()
{
    CollectionUpload::removePrivateFolder(m_privateFolder);
    m_privateFolder.clear();
    // Leaves the bar out of busy mode in case the sheet was left during preparing.
    m_progress->setRange(0, 100);
    m_activity->clear();
    close();
}

int EVUploadController::alert(const QString &title, const QString &text,
                              const QStringList &buttons)
{
    // Without a UI service nothing is shown. A plain notice returns 0, and a question returns 1,
    // its cancel index.
    if (!m_services.ui)
        return buttons.isEmpty() ? 0 : 1;
    Alert a;
    a.title = title;
    a.text = text;
    a.buttons = buttons.isEmpty() ? QStringList{tr("Ok")} : buttons;
    // Only questions with their own buttons get a cancel button, and it is always the second one,
    // index 1.
    a.cancelButton = buttons.isEmpty() ? -1 : 1;
    a.window = this;
    return m_services.ui->alert(a);
}

} // namespace tessivar
