#include "operations/ui/ZORVirtualSplit.h"

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "operations/VirtualSplit.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "operations/ui/WorkerWait.h"
#include "services/UserInterfaceService.h"
#include "sound/EVFindCalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

ZORVirtualSplit::ZORVirtualSplit(EVDocument *document, QWidget *window,
                                 UserInterfaceService *ui, const CallFinderSettings &settings)
    : QDialog(window), m_document(document), m_ui(ui), m_settings(settings)
{
    setObjectName(Layout);
    setWindowTitle(tr("Split Recordings"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(380);

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Adds a recording for every further trigger event found in "
                                "the selected recordings. No sound file is written."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_threshold = new QComboBox;
    m_threshold->addItems({tr("-28 dB"), tr("-30 dB"), tr("-37 dB")});
    m_threshold->insertSeparator(VirtualSplit::SeparatorItem);
    m_threshold->addItem(tr("-34 dB"));
    m_postTrigger = new QComboBox;
    m_postTrigger->addItems({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400"),
                             QStringLiteral("800"), QStringLiteral("1000"),
                             QStringLiteral("2000")});
    m_postTrigger->setCurrentIndex(2);
    m_delete = new QCheckBox(tr("Delete recordings without trigger event"));
    form->addRow(tr("Trigger level:"), m_threshold);
    form->addRow(tr("Post-trigger (ms):"), m_postTrigger);
    layout->addLayout(form);
    layout->addWidget(m_delete);
    m_splitProgress = new QProgressBar;
    m_splitProgress->setValue(0);
    layout->addWidget(m_splitProgress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancelSplit = new QPushButton(tr("Cancel"));
    m_start = new QPushButton(tr("Split"));
    m_start->setDefault(true);
    buttons->addWidget(m_cancelSplit);
    buttons->addWidget(m_start);
    layout->addLayout(buttons);

    connect(m_threshold, &QComboBox::activated, this, &ZORVirtualSplit::setThreshold);
    connect(m_delete, &QCheckBox::toggled, this, &ZORVirtualSplit::toggleDelete);
    connect(m_start, &QPushButton::clicked, this, &ZORVirtualSplit::startSplit);
    connect(m_cancelSplit, &QPushButton::clicked, this, &ZORVirtualSplit::cancelSplit);
}

void ZORVirtualSplit::tell(const QString &title, const QString &text)
{
    if (!m_ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = title;
    alert.text = text;
    alert.buttons = {tr("Ok")};
    alert.window = this;
    m_ui->alert(alert);
}

void ZORVirtualSplit::setThreshold()
{
    m_postTrigger->setEnabled(true);
    const int item = m_threshold->currentIndex();
    if (item == VirtualSplit::SeparatorItem) {
        QApplication::beep();
        m_threshold->setCurrentIndex(2);
    } else if (item == VirtualSplit::SimulateItem) {
        m_postTrigger->setEnabled(false);
        Alert alert;
        alert.style = AlertStyle::Informational;
        alert.title = tr("Simulating call finder only");
        alert.text = tr("If set to -34 dB the virtual splitter simulates only the call finder. "
                        "This allows to deal with data that was recorded with correct settings "
                        "and pre-analyzed with -36 dB. For other situations the -34 dB setting "
                        "is not meaningful.");
        alert.buttons = {tr("OK")};
        alert.window = this;
        if (m_ui)
            m_ui->alert(alert);
    }
}

void ZORVirtualSplit::toggleDelete()
{
    if (m_delete->isChecked())
        tell(tr("Really want to delete recordings?"),
             tr("This option will delete all recordings without trigger event from your "
                "database. Make sure you have a copy before you use this option!"));
}

void ZORVirtualSplit::startSplit()
{
    if (!m_document || !m_document->selection() || m_running)
        return;
    const QList<Recording *> recordings = m_document->selection()->selectedRecordingRecords();
    const int item = m_threshold->currentIndex();
    const bool simulate = item == VirtualSplit::SimulateItem;
    EVFindCalls finder(m_settings);
    if (const auto level = VirtualSplit::levelForItem(item))
        finder.setZfthreshold(*level);
    const qint64 limit =
        VirtualSplit::gapLimit(m_postTrigger->currentText().toLongLong(), simulate);
    const QStringList paths = VirtualSplit::recordingPaths(recordings);

    m_running = true;
    m_start->setEnabled(false);
    m_splitProgress->setRange(0, int(paths.size()));
    m_splitProgress->setValue(0);
    std::atomic_int finished{0};
    QTimer progress;
    connect(&progress, &QTimer::timeout, this, [&] { m_splitProgress->setValue(finished.load()); });
    progress.start(50);
    const VirtualSplit::BlockFinder find = VirtualSplit::callFinder(finder);
    const QList<VirtualSplit::FileBlocks> blocks = waitForWorker(
        [&] { return VirtualSplit::findBlocks(paths, find, 0, &m_cancel, &finished); });
    progress.stop();
    m_running = false;
    if (m_cancel.load() || !m_document) {
        done(QDialog::Rejected);
        return;
    }
    m_splitProgress->setValue(int(paths.size()));
    Status saved;
    const VirtualSplit::Outcome outcome = VirtualSplit::apply(
        *m_document, recordings, blocks, limit, m_delete->isChecked(), &saved);
    // No session stays selected, so the recordings list empties.
    if (auto *window = qobject_cast<EVDocumentWindow *>(parent()))
        window->selectSessions({});
    if (outcome.missing > 0)
        tell(tr("Missing recordings"),
             tr("%1 recordings couldn't be located").arg(outcome.missing));
    if (!outcome.errors.isEmpty())
        tell(tr("Some recordings could not be read"), outcome.errors.join(QLatin1Char('\n')));
    if (!saved)
        tell(tr("The split could not be saved"), saved.errorMessage());
    cancelSplit();
}

void ZORVirtualSplit::cancelSplit()
{
    // While the files are read, Cancel stops the search; nothing is changed then.
    if (m_running) {
        m_cancel = true;
        return;
    }
    done(QDialog::Rejected);
}

} // namespace tessivar
