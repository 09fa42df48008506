/*
 * Runs the firmware update as a dialog driven by asynchronous steps. showWindow() fetches the
 * list, listLoaded() fills the table, downloadUpdate() downloads the chosen entry, downloaded()
 * hands the file to the card writer, and cardWritten() reports and closes. Each step ends by
 * emitting stepFinished with its alert, where an empty title means success. Busy state is just the
 * progress bar's visibility, and setBusy() keeps the download button disabled while busy or with
 * no row current, so only one step runs at a time. installFirmwareUpdateWindow() keeps at most one
 * dialog alive.
 */
#include "import/ui/EVEchovaneSWUpdate.h"

#include "import/CardFormatter.h"
#include "import/ui/ImportPopups.h"
#include "mainwindow/document/NeighbourServices.h"
#include "services/UserInterfaceService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessivar {

namespace {

// The fields every entry has; the others are shown as its description.
const QStringList ShownFirst = {QStringLiteral("evversion"), QStringLiteral("url"),
                                QStringLiteral("md5")};

} // namespace

// The fetch and the download are children of the dialog and are deleted with it.
EVEchovaneSWUpdate::EVEchovaneSWUpdate(FirmwareUpdateServices services, QWidget *parent)
    : QDialog(parent),
      m_services(std::move(services)),
      m_fetch(new FirmwareListFetch(m_services.network, this)),
      m_download(new FirmwareDownload(m_services.network, this))
{
    setObjectName(QStringLiteral("EVSWUpdate"));
    setWindowTitle(tr("Recorder Firmware Update"));
    buildWidgets();
    connect(m_fetch, &FirmwareListFetch::finished, this, &EVEchovaneSWUpdate::listLoaded);
    connect(m_download, &FirmwareDownload::finished, this, &EVEchovaneSWUpdate::downloaded);
    // Without card services there is no writer, and a finished download ends with the
    // card-not-accessible alert.
    if (m_services.cards) {
        m_writer = new FirmwareCardWriter(*m_services.cards, m_services.cardOperations, this);
        connect(m_writer, &FirmwareCardWriter::finished, this,
                &EVEchovaneSWUpdate::cardWritten);
    }
}

EVEchovaneSWUpdate::~EVEchovaneSWUpdate() = default;

void EVEchovaneSWUpdate::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Firmware files for the recorder. The chosen file is downloaded, "
                                "checked, and put onto the recorder's card, which is "
                                "formatted first."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("updateTable"));
    m_table->setRootIsDecorated(false);
    m_table->setHeaderLabels({tr("Recorder"), tr("File"), tr("Description")});
    m_table->header()->setStretchLastSection(true);
    // Re-applies the current busy state, so the download button follows the selection.
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, [this] { setBusy(isBusy()); });
    layout->addWidget(m_table, 1);
    auto *info = new QPushButton(tr("Update requirements…"), this);
    info->setObjectName(QStringLiteral("showMoreInfo"));
    info->setFlat(true);
    connect(info, &QPushButton::clicked, this, &EVEchovaneSWUpdate::showMoreInfo);
    layout->addWidget(info, 0, Qt::AlignLeft);

    auto *bottom = new QHBoxLayout;
    m_preparationProgress = new QProgressBar(this);
    // A zero range makes the bar an indeterminate busy indicator.
    m_preparationProgress->setRange(0, 0);
    m_preparationProgress->setMaximumWidth(120);
    m_preparationProgress->setVisible(false);
    m_status = new QLabel(this);
    bottom->addWidget(m_preparationProgress);
    bottom->addWidget(m_status, 1);
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &EVEchovaneSWUpdate::endSheet);
    m_downloadButton = new QPushButton(tr("Download and Install"), this);
    m_downloadButton->setObjectName(QStringLiteral("downloadUpdate"));
    m_downloadButton->setDefault(true);
    m_downloadButton->setEnabled(false);
    connect(m_downloadButton, &QPushButton::clicked, this, &EVEchovaneSWUpdate::downloadUpdate);
    bottom->addWidget(close);
    bottom->addWidget(m_downloadButton);
    layout->addLayout(bottom);
    resize(640, 380);
}

void EVEchovaneSWUpdate::showWindow()
{
    show();
    raise();
    setBusy(true, tr("Loading the firmware list…"));
    m_fetch->start(m_services.makerSite.resolved(QUrl(FirmwareUpdate::ListPath)));
}

void EVEchovaneSWUpdate::showMoreInfo()
{
    if (m_services.openUrl)
        m_services.openUrl(m_services.makerSite.resolved(QUrl(FirmwareUpdate::InfoPath)));
}

void EVEchovaneSWUpdate::setSelectedRow(int row)
{
    if (QTreeWidgetItem *item = m_table->topLevelItem(row))
        m_table->setCurrentItem(item);
}

bool EVEchovaneSWUpdate::isBusy() const
{
    return m_preparationProgress->isVisible();
}

void EVEchovaneSWUpdate::setBusy(bool busy, const QString &status)
{
    m_preparationProgress->setVisible(busy);
    // Leaving busy always replaces the text with `status`; entering busy with a null status keeps
    // the text already shown.
    if (!status.isNull() || !busy)
        m_status->setText(status);
    m_downloadButton->setEnabled(!busy && m_table->currentItem() != nullptr);
}

void EVEchovaneSWUpdate::tell(const ImportAlert &alert, bool informational)
{
    ImportPopups::tell(m_services.ui, this, alert.title, alert.text,
                       informational ? AlertStyle::Informational : AlertStyle::Warning);
}

void EVEchovaneSWUpdate::listLoaded(const QList<FirmwareEntry> &entries,
                                    const ImportAlert &problem)
{
    setBusy(false);
    m_entries = entries;
    m_table->clear();
    // Any field besides evversion, url and md5 goes into the description, joined with a middle
    // dot.
    for (const FirmwareEntry &entry : std::as_const(m_entries)) {
        QStringList description;
        for (auto it = entry.fields.cbegin(); it != entry.fields.cend(); ++it)
            if (!ShownFirst.contains(it.key()))
                description << it.value();
        auto *item = new QTreeWidgetItem(
            m_table, {tr("Generation %1").arg(entry.generation()),
                      entry.downloadName().value(), description.join(QStringLiteral(" · "))});
        // Each row carries a name built from its generation in its first column's user role.
        item->setData(0, Qt::UserRole, QStringLiteral("EVUpdate%1").arg(entry.generation()));
    }
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
    // The entries received are shown even when the list came with a problem; without a problem,
    // the reminder is shown as information.
    if (!problem.title.isEmpty()) {
        tell(problem);
    } else {
        tell(FirmwareUpdate::reminder(), true);
    }
    Q_EMIT stepFinished(problem);
}

void EVEchovaneSWUpdate::downloadUpdate()
{
    const int row = m_table->indexOfTopLevelItem(m_table->currentItem());
    // No current item gives -1 here; a click while busy is ignored as well.
    if (row < 0 || row >= m_entries.size() || isBusy())
        return;
    setBusy(true, tr("Downloading %1…").arg(m_entries.at(row).downloadName().value()));
    m_download->start(m_entries.at(row), m_services.downloadsFolder);
}

void EVEchovaneSWUpdate::downloaded(const QString &path, const ImportAlert &problem)
{
    setBusy(false);
    if (!problem.title.isEmpty()) {
        tell(problem);
        Q_EMIT stepFinished(problem);
        return;
    }
    m_lastDownload = path;
    // Preset so that a missing writer reports the card as not accessible. It is also passed to
    // write() for the reason it refuses.
    ImportAlert refused = FirmwareUpdate::cardNotAccessible();
    UserInterfaceService *ui = m_services.ui;
    const bool started =
        m_writer
        && m_writer->write(
            path,
            [ui, this](const QString &title, const QString &text) {
                // The format confirmation is shown over this dialog.
                return ImportPopups::confirmFormat(ui, this, title, text);
            },
            &refused);
    if (!started) {
        // The checked file stays in the Downloads folder for a later try.
        if (!refused.title.isEmpty())
            tell(refused);
        Q_EMIT stepFinished(refused);
        return;
    }
    // The busy state now lasts until cardWritten() arrives.
    setBusy(true, tr("Preparing the card…"));
}

void EVEchovaneSWUpdate::cardWritten(const ImportAlert &problem)
{
    setBusy(false);
    if (!problem.title.isEmpty()) {
        tell(problem);
        Q_EMIT stepFinished(problem);
        return;
    }
    // On success the dialog tells the user, reports the step and closes, in that order.
    tell(FirmwareUpdate::processFinished(), true);
    Q_EMIT stepFinished(problem);
    endSheet();
}

void EVEchovaneSWUpdate::endSheet()
{
    if (m_writer && m_writer->isRunning())
        return;  // a card half formatted is worse than a window left open
    close();
}

void installFirmwareUpdateWindow(NeighbourServices &neighbours,
                                 const FirmwareUpdateServices &services, QWidget *parent)
{
    // Shared so that every copy of the stored function sees one pointer. QPointer clears itself
    // when the closed dialog deletes itself, and the next call then builds a new dialog.
    auto window = std::make_shared<QPointer<EVEchovaneSWUpdate>>();
    neighbours.showFirmwareUpdateWindow = [window, services, parent] {
        if (!*window) {
            *window = new EVEchovaneSWUpdate(services, parent);
            (*window)->setAttribute(Qt::WA_DeleteOnClose);
            (*window)->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
        }
        (*window)->showWindow();
    };
}

} // namespace tessivar
