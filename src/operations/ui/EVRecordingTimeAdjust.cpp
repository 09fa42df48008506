/*
 * Builds the shift-recording-times sheet from ShiftSheetParts with four signed whole-number
 * fields. offset() reads the fields as calendar components. On OK, updateRecordings closes the
 * sheet and hands those components to RecordingTimes for the document's selected recordings.
 */
#include "operations/ui/EVRecordingTimeAdjust.h"

#include "mainwindow/document/EVDocument.h"
#include "operations/ui/ShiftSheetParts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessivar {

using namespace ShiftSheetParts;

EVRecordingTimeAdjust::EVRecordingTimeAdjust(EVDocument *document, QWidget *window)
    : QDialog(window), m_document(document)
{
    prepareSheet(this, "EVRecordingTimeAdjust");
    setWindowTitle(tr("Shift Recording Times"));
    QVBoxLayout *layout = columnWithIntro(this, tr("Add to the time of every selected recording "
                                                   "(negative numbers shift backwards):"));
    auto *form = new QFormLayout;
    m_dayOffset = offsetField(this, "dayOffset");
    m_hourOffset = offsetField(this, "hourOffset");
    m_minuteOffset = offsetField(this, "minuteOffset");
    m_secondOffset = offsetField(this, "secondOffset");
    form->addRow(tr("Days:"), m_dayOffset);
    form->addRow(tr("Hours:"), m_hourOffset);
    form->addRow(tr("Minutes:"), m_minuteOffset);
    form->addRow(tr("Seconds:"), m_secondOffset);
    layout->addLayout(form);
    QDialogButtonBox *buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &EVRecordingTimeAdjust::updateRecordings);
    layout->addWidget(buttons);
}

DateOffset EVRecordingTimeAdjust::offset() const
{
    // Each field goes through wholeNumber, in day, hour, minute, second order. Fields 1, -2, 0 and
    // 30 give {1, -2, 0, 30}.
    return DateOffset{wholeNumber(m_dayOffset), wholeNumber(m_hourOffset),
                      wholeNumber(m_minuteOffset), wholeNumber(m_secondOffset)};
}

void EVRecordingTimeAdjust::updateRecordings()
{
    // The fields are read before accept() ends the sheet, so the shift uses the values typed at
    // OK.
    const DateOffset components = offset();
    accept();
    // m_document is a guarded pointer. If the document is gone, the sheet closes without shifting
    // anything.
    if (m_document)
        RecordingTimes::adjustRecordingsBySeconds(*m_document, components);
}

} // namespace tessivar
