#pragma once

#include "export/CollectionUpload.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tessivar {

class CollectionUploadRun;
class FileManager;
class UserInterfaceService;

// The sheet that sends the selected recordings to the maker's collection service: the
// sender's name, e-mail, reason and comment, then copy, archive and FTP transfer on a
// worker with progress and Cancel. Owned by the document window; GUI thread only.
class EVUploadController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVUploadController");

    struct Services {
        UserInterfaceService *ui = nullptr;
        FileManager *files = nullptr;
        std::function<CollectionUpload::Account()> account;
        // The user's temporary directory; empty: none.
        std::function<QString()> temporaryDirectory;
    };
    EVUploadController(EVDocument *document, Services services, QWidget *parent = nullptr);
    ~EVUploadController() override;

    void startUpload();
    void cancelUpload();

    QLineEdit *uploaderName() const { return m_name; }
    QLineEdit *uploaderEmail() const { return m_email; }
    QComboBox *uploadReason() const { return m_reason; }
    QLineEdit *uploadComment() const { return m_comment; }
    QPushButton *startUploadButton() const { return m_start; }
    QLabel *activityLabel() const { return m_activity; }
    QProgressBar *uploadProgress() const { return m_progress; }

private:
    void onPrepared(const Result<CollectionUpload::Prepared> &prepared);
    void onSent(const Status &status);
    int alert(const QString &title, const QString &text, const QStringList &buttons = {});
    void endSheet();

    Services m_services;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_reason = nullptr;
    QLineEdit *m_comment = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_activity = nullptr;
    QProgressBar *m_progress = nullptr;
    CollectionUploadRun *m_run = nullptr;
    QString m_privateFolder;  // removed at the end unless the user keeps it
};

} // namespace tessivar
