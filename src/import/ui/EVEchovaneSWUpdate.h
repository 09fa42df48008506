#pragma once

#include "import/FirmwareCard.h"
#include "import/FirmwareUpdate.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tessivar {

class EVSDCardHelper;
class UserInterfaceService;

// What the firmware window needs of the application.
struct FirmwareUpdateServices {
    UserInterfaceService *ui = nullptr;
    QNetworkAccessManager *network = nullptr;
    EVSDCardHelper *cards = nullptr;
    QUrl makerSite;                   // the list and the information page live there
    QString downloadsFolder;          // where the checked file is kept
    FirmwareCardWriter::Operations cardOperations;
    std::function<void(const QUrl &)> openUrl;  // the information page
};

// Window > Recorder Firmware Update…: the maker's firmware files, the download of the chosen
// one, its check, and the card made ready for the recorder. Each step runs without blocking;
// a failed step leaves the window idle with its list. GUI thread.
class EVEchovaneSWUpdate : public QDialog {
    Q_OBJECT
public:
    EVEchovaneSWUpdate(FirmwareUpdateServices services, QWidget *parent = nullptr);
    ~EVEchovaneSWUpdate() override;

    // Shows the window and loads the list; the reminder follows once it is listed.
    void showWindow();
    void showMoreInfo();
    void downloadUpdate();
    void endSheet();

    const QList<FirmwareEntry> &entries() const { return m_entries; }
    void setSelectedRow(int row);
    bool isBusy() const;

Q_SIGNALS:
    // The step that ended the work (list, download or card); empty title: success.
    void stepFinished(const tessivar::ImportAlert &problem);

private:
    void buildWidgets();
    void listLoaded(const QList<FirmwareEntry> &entries, const ImportAlert &problem);
    void downloaded(const QString &path, const ImportAlert &problem);
    void cardWritten(const ImportAlert &problem);
    void setBusy(bool busy, const QString &status = QString());
    void tell(const ImportAlert &alert, bool informational = false);

    FirmwareUpdateServices m_services;
    QList<FirmwareEntry> m_entries;
    FirmwareListFetch *m_fetch;
    FirmwareDownload *m_download;
    FirmwareCardWriter *m_writer = nullptr;
    QString m_lastDownload;

    QTreeWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_preparationProgress = nullptr;
    QPushButton *m_downloadButton = nullptr;
};

struct NeighbourServices;
// Fills the firmware window's hook; the services must outlive it. GUI thread.
void installFirmwareUpdateWindow(NeighbourServices &neighbours,
                                 const FirmwareUpdateServices &services, QWidget *parent);

} // namespace tessivar
