#pragma once

#include "operations/RecordingTimes.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace tessivar {

class EVDocument;

// The sheet that shifts the selected recordings' times by days, hours, minutes and seconds,
// typed as whole numbers (signed; text that is no number reads as 0) and handed over as
// calendar components. Window-modal on the document window; deletes itself when it ends.
// GUI thread only.
class EVRecordingTimeAdjust : public QDialog {
    Q_OBJECT
public:
    EVRecordingTimeAdjust(EVDocument *document, QWidget *window);

    // The components of the four fields.
    DateOffset offset() const;
    // OK: shifts the selected recordings ("Adjust recording time") and closes.
    void updateRecordings();

private:
    QPointer<EVDocument> m_document;
    QLineEdit *m_dayOffset = nullptr;
    QLineEdit *m_hourOffset = nullptr;
    QLineEdit *m_minuteOffset = nullptr;
    QLineEdit *m_secondOffset = nullptr;
};

} // namespace tessivar
