#pragma once

#include "export/ExportFieldLists.h"
#include "export/ExportOptions.h"
#include "export/ExportPresets.h"
#include "export/ExportRun.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QProgressDialog;

namespace tessivar {

class EVDocument;
class ExportRun;
class Preferences;
class TokenField;
class UserInterfaceService;

// The tabular export sheet: the user composes the export's columns from the session,
// location and recording fields, keeps compositions as presets, and exports the document's
// selected sessions or recordings to a file (CSV or workbook) or to the clipboard. Made once
// per document and shown as a sheet on its main window each time, so the composed fields
// stay. The engine runs on a worker with a progress sheet. GUI thread.
class EVExportTabular : public QDialog {
    Q_OBJECT
public:
    struct Services {
        UserInterfaceService *ui = nullptr;
        Preferences *preferences = nullptr;
        // The CSV conventions of the moment.
        std::function<ExportOptions()> options;
    };
    // The three fixed entries ahead of the presets in the preset pop-up.
    static constexpr int FixedPresetEntries = 3;
    enum ExportTarget { ToFile = 0, ToClipboard = 1 };

    EVExportTabular(EVDocument *document, Services services, QWidget *parent = nullptr);
    ~EVExportTabular() override;

    const ExportFieldLists &fieldLists() const { return m_lists; }
    TokenField *sessionFields() const { return m_sessionFields; }
    TokenField *locationFields() const { return m_locationFields; }
    TokenField *recordingFields() const { return m_recordingFields; }
    TokenField *outputFields() const { return m_outputFields; }
    QComboBox *exportPresets() const { return m_presetPopup; }
    const ExportPresets &presets() const { return m_presets; }
    QFrame *namePopover() const { return m_namePopover; }

    // Actions of the sheet's controls.
    void startExport(int target);
    void closeSheet();
    void presetChoosen(int entry);
    void newExportPreset();
    void savePresetChanges();
    void deletePreset();
    // Stores the output field as the copy-and-print preset "CPPreset".
    void useForCopyAndPrint();
    // The menu of an output token: its key path, then "Delete" (removeToken).
    QMenu *menuForToken(quint64 identity);
    void removeToken();

    // The export that runs, if any.
    ExportRun *run() const { return m_run; }

Q_SIGNALS:
    // An export ended (written, copied, failed or cancelled).
    void exportFinished();

private:
    void buildWindow();
    void fillPresetPopup();
    void storePresets();
    void exportDone(int target, bool cancelled);
    QWidget *makeTokenField(TokenField *&field, ExportFieldLists::List which,
                            const QString &title);

    QPointer<EVDocument> m_document;
    Services m_services;
    ExportFieldLists m_lists;
    ExportPresets m_presets;
    TokenField *m_sessionFields = nullptr;
    TokenField *m_locationFields = nullptr;
    TokenField *m_recordingFields = nullptr;
    TokenField *m_outputFields = nullptr;
    QComboBox *m_presetPopup = nullptr;
    QFrame *m_namePopover = nullptr;
    QLineEdit *m_nameEditor = nullptr;
    QMenu *m_tokenMenu = nullptr;
    std::optional<quint64> m_representedObjectToDelete;
    QPointer<ExportRun> m_run;
    QPointer<QProgressDialog> m_progress;
};

} // namespace tessivar
