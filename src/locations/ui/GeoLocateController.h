#pragma once

#include "locations/geodata/GeoLocateFlow.h"
#include "locations/geodata/GpxReader.h"
#include "locations/ui/EVMapDisplay.h"
#include "locations/ui/LocationServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <QDialog>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

class QAbstractProxyModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace tessivar {

class GeoTreeModel;
class LatestRun;

// The geolocation window of a document: asks for a GPS file when it opens, reads it on a
// worker into an outline of tracks and points, and lets the user pick points, enter the
// clock difference and the transect's name, description and options, then preview the
// matched recordings on the map in a sheet or export them as a transect KML file, which
// also gives the recordings their positions. A new one for every request; GUI thread.
class GeoLocateController : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("GeoLocateController");

    GeoLocateController(EVDocument *document, const LocationServices &services,
                        QWidget *parent = nullptr);
    ~GeoLocateController() override;

    // Reads `path` (asked for with the open panel when the window first shows).
    void readFile(const QString &path);
    bool isReading() const;

    QTreeView *outline() const { return m_outline; }
    GeoTreeModel *model() const { return m_model; }
    QLineEdit *timeDiff() const { return m_timeDiff; }
    QLineEdit *transectName() const { return m_transectName; }
    QPlainTextEdit *transectDesc() const { return m_transectDesc; }
    QCheckBox *addElevation() const { return m_addElevation; }
    QCheckBox *tesselate() const { return m_tesselate; }
    QCheckBox *openAfterWriting() const { return m_openAfterWriting; }
    // The open preview sheet and its map; null while none is shown.
    QDialog *previewSheet() const { return m_sheet; }
    EVMapDisplay *previewMap() const { return m_sheetMap; }
    const GeoLocateFlow &flow() const { return *m_flow; }

    // The button actions.
    void previewMapAction();
    void createKMLFile();
    void closeSheet();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void askForFile();
    void fileRead(const std::shared_ptr<GpxReadResult> &read);
    void selectionChanged();
    GeoLocateFlow::Choices choices() const;
    void writingFinished(qsizetype written);

    LocationServices m_services;
    GeoTreeModel *m_model = nullptr;
    QAbstractProxyModel *m_proxy = nullptr;  // adds the position icons
    std::unique_ptr<GeoLocateFlow> m_flow;
    QTreeView *m_outline = nullptr;
    QLineEdit *m_timeDiff = nullptr;
    QLineEdit *m_transectName = nullptr;
    QPlainTextEdit *m_transectDesc = nullptr;
    QCheckBox *m_addElevation = nullptr;
    QCheckBox *m_tesselate = nullptr;
    QCheckBox *m_openAfterWriting = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_export = nullptr;
    QLabel *m_status = nullptr;
    QPointer<QDialog> m_sheet;
    QPointer<EVMapDisplay> m_sheetMap;

    LatestRun *m_reading = nullptr;  // the file is read on a worker
    QPointer<QProgressDialog> m_progressSheet;
    QString m_path;
    bool m_asked = false;
};

} // namespace tessivar
