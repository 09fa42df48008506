#pragma once

#include "sound/CallFinderSettings.h"

#include <QDialog>
#include <QPointer>

#include <atomic>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;

namespace tessivar {

class EVDocument;
class UserInterfaceService;

// The virtual-split sheet on the recordings selected in the document: trigger level,
// post-trigger time and whether recordings without any call go. The call finder reads the
// files on a pool of workers while the window stays live; the parts are made on the GUI
// thread. The document is its delegate. GUI thread.
class ZORVirtualSplit : public QDialog {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("ZORVirtualSplit");

    ZORVirtualSplit(EVDocument *document, QWidget *window, UserInterfaceService *ui,
                    const CallFinderSettings &settings);

    QComboBox *thresholdSelector() const { return m_threshold; }
    QComboBox *postTriggerSelector() const { return m_postTrigger; }
    QCheckBox *deleteRecordingsBox() const { return m_delete; }

public Q_SLOTS:
    void setThreshold();
    void toggleDelete();
    void startSplit();
    void cancelSplit();

private:
    void tell(const QString &title, const QString &text);

    QPointer<EVDocument> m_document;
    UserInterfaceService *m_ui = nullptr;
    CallFinderSettings m_settings;
    QComboBox *m_threshold = nullptr;
    QComboBox *m_postTrigger = nullptr;
    QCheckBox *m_delete = nullptr;
    QProgressBar *m_splitProgress = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancelSplit = nullptr;
    std::atomic_bool m_cancel{false};
    bool m_running = false;
};

} // namespace tessivar
