#pragma once

#include <QFrame>
#include <QPointer>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tessivar {

class EVDocumentWindow;
class FileManager;
class FilelocRepair;
class UserInterfaceService;

// The pop-over of the folder repair beside the presented session's row: the session's last
// known folder, the folders found, and Show, Cancel and Next. It follows its FilelocRepair
// (not owned) and hands it the user's choice. Owned by the document window's session tools
// while the repair runs; GUI thread only.
class FilelocRepairWorker : public QFrame {
    Q_OBJECT
public:
    FilelocRepairWorker(FilelocRepair *repair, EVDocumentWindow *window,
                        UserInterfaceService *ui, FileManager *files);

    QLabel *lastFilelocation() const { return m_lastFilelocation; }
    QComboBox *setFilelocation() const { return m_setFilelocation; }
    QProgressBar *searchIndicator() const { return m_searchIndicator; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLabel *note() const { return m_note; }

    // The buttons' actions.
    void next();
    void cancel();
    void showInFinder();

private:
    void present();
    void placeBesideRow();
    void searching(bool on);

    QPointer<FilelocRepair> m_repair;
    QPointer<EVDocumentWindow> m_window;
    UserInterfaceService *m_ui;
    FileManager *m_files;
    QLabel *m_title = nullptr;
    QLabel *m_lastFilelocation = nullptr;
    QComboBox *m_setFilelocation = nullptr;
    QProgressBar *m_searchIndicator = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_nextButton = nullptr;
};

} // namespace tessivar
