#pragma once

#include "export/ActivityEntries.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tessivar {

class ActivityUploader;
class Location;
class Preferences;
class UserInterfaceService;

// The activity upload window of a document: completes the selected sessions' locations in
// a set-up sheet, lists one entry per session with the chosen precision and auditing level,
// and sends them, marking the sessions the service confirms. Owned by the document window;
// GUI thread only.
class EVActivityDBWindowController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVActivityDBWindowController");

    struct Services {
        UserInterfaceService *ui = nullptr;
        Preferences *preferences = nullptr;
        std::function<QUrl()> address;  // where the entries are posted
        int transferTimeoutMs = 30'000;
        int finishDelayMs = 2'000;
    };
    EVActivityDBWindowController(EVDocument *document, Services services,
                                 QWidget *parent = nullptr);
    ~EVActivityDBWindowController() override;

    void testLocations() override;
    void fillPostArray();
    void postData();

    QDialog *locationPanel() const { return m_locationPanel; }
    QTableWidget *entriesTable() const { return m_table; }
    QDialog *progressPanel() const { return m_progressPanel; }
    const QList<ActivityEntries::Entry> &entries() const { return m_entries; }

private:
    void buildWindow();
    void buildLocationPanel();
    void showLocation();
    void editLocation(const std::function<void(Location &)> &edit);
    void selectNextLocationToSetup();
    void selectPrevLocationToSetup();
    void endLocationSetup(bool listEntries);
    void refreshTable();
    void changeAccuracy(int index);
    void setAuditingLevel(int index);
    void sendRequests(const QList<QList<ActivityEntries::TaxonSummary>> &summaries);
    void finishUpload();
    void alert(const QString &title, const QString &text);

    Services m_services;
    QList<ActivityEntries::Entry> m_entries;
    QList<ObjectId> m_locations;
    ActivityEntries::SetupSteps m_steps;
    QTableWidget *m_table = nullptr;
    QComboBox *m_coordAccuracy = nullptr;
    QComboBox *m_auditing = nullptr;
    QPushButton *m_sendButton = nullptr;
    QDialog *m_locationPanel = nullptr;
    QLabel *m_locationName = nullptr;
    QLabel *m_locationsCountLabel = nullptr;
    QLineEdit *m_latitude = nullptr;
    QLineEdit *m_longitude = nullptr;
    QSpinBox *m_habitatClass = nullptr;
    QPushButton *m_locationPanelFinishButton = nullptr;
    QDialog *m_progressPanel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    ActivityUploader *m_uploader = nullptr;
    bool m_showing = false;  // filling the set-up fields: not an edit
};

} // namespace tessivar
