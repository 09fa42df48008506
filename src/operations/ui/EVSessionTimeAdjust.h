#pragma once

#include "operations/RecordingTimes.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;

namespace tessivar {

class EVDocument;

// The sheet that shifts the start and/or stop time of the selected sessions by days and
// hours (whole numbers as in EVRecordingTimeAdjust); the sample date stays. Window-modal on
// the document window; deletes itself when it ends. GUI thread only.
class EVSessionTimeAdjust : public QDialog {
    Q_OBJECT
public:
    EVSessionTimeAdjust(EVDocument *document, QWidget *window);

    // Day and hour of the fields; minutes and seconds 0.
    DateOffset offset() const;
    // OK: shifts the chosen ends of the selected sessions ("Adjust session times"), closes.
    void updateSessions();

private:
    QPointer<EVDocument> m_document;
    QLineEdit *m_dayOffset = nullptr;
    QLineEdit *m_hourOffset = nullptr;
    QCheckBox *m_adjustStartTime = nullptr;
    QCheckBox *m_adjustStopTime = nullptr;
};

} // namespace tessivar
