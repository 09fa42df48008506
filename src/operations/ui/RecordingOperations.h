#pragma once

#include "operations/RecordingCoordinates.h"

#include <QWidget>

class QComboBox;
class QProgressDialog;

namespace tessivar {

class EVDocument;
class EVDocumentWindow;
class UserInterfaceService;
struct NeighbourServices;
struct OperationsServices;

// Puts the recording tools into the document windows: times from the log, file names and
// offsets, the era fix, lengths from files, the session time shift, batch species, and
// coordinates, map and KML. Once, at start-up; GUI thread.
void installRecordingOperations(NeighbourServices &neighbours, const OperationsServices &services);

// Gives one document window the rules that depend on what the program provides: the map
// command stays disabled while no map is installed. GUI thread.
void attachRecordingOperations(EVDocumentWindow &window, const NeighbourServices &neighbours);

// The KML save panel's accessory: the description style pop-up. Owned by its creator.
class KmlStyleAccessory : public QWidget {
    Q_OBJECT
public:
    explicit KmlStyleAccessory(QWidget *parent = nullptr);
    RecordingCoordinates::KmlStyle style() const;
    QComboBox *styleChoice() const { return m_style; }

private:
    QComboBox *m_style;
};

namespace RecordingOperations {

// Asks for a file and a style and writes the selected recordings as KML; a failed write
// beeps and shows "Export error". Answers the path written; empty when cancelled or failed.
QString createKLMForRecordings(EVDocument &document, UserInterfaceService &ui, QObject *window,
                               const std::function<void()> &beep = {});

// Lengths from file sizes: the sizes are read on a worker behind a progress sheet on
// `window`; the lengths are set on the GUI thread when it ends, and `done` is called with
// how many changed. Answers the sheet (it deletes itself).
QProgressDialog *resetRecordingsDuration(EVDocument &document, QWidget *window,
                                         std::function<void(int changed)> done = {});

} // namespace RecordingOperations
} // namespace tessivar
