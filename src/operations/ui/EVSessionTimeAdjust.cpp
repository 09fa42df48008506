/*
 * Builds the shift-session-times sheet with days and hours fields and check boxes for the start
 * and stop time. offset() turns the fields into calendar components with zero minutes and seconds.
 * On OK, updateSessions closes the sheet and passes the components and both flags to
 * RecordingTimes for the document's selected sessions.
 */
#include "operations/ui/EVSessionTimeAdjust.h"

#include "mainwindow/document/EVDocument.h"
#include "operations/ui/ShiftSheetParts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessivar {

using namespace ShiftSheetParts;

EVSessionTimeAdjust::EVSessionTimeAdjust(EVDocument *document, QWidget *window)
    : QDialog(window), m_document(document)
{
    prepareSheet(this, "EVSessionTimeAdjust");
    setWindowTitle(tr("Shift Session Times"));
    QVBoxLayout *layout = columnWithIntro(this, tr("Shift the selected sessions by (negative "
                                                   "numbers shift backwards):"));
    auto *form = new QFormLayout;
    m_dayOffset = offsetField(this, "dayOffset");
    m_hourOffset = offsetField(this, "hourOffset");
    form->addRow(tr("Days:"), m_dayOffset);
    form->addRow(tr("Hours:"), m_hourOffset);
    layout->addLayout(form);
    // Both boxes start unchecked. If neither is ticked, both flags go over as false.
    m_adjustStartTime = new QCheckBox(tr("Shift start time"), this);
    m_adjustStartTime->setObjectName(QStringLiteral("adjustStartTime"));
    m_adjustStopTime = new QCheckBox(tr("Shift stop time"), this);
    m_adjustStopTime->setObjectName(QStringLiteral("adjustStopTime"));
    layout->addWidget(m_adjustStartTime);
    layout->addWidget(m_adjustStopTime);
    QDialogButtonBox *buttons = okCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &EVSessionTimeAdjust::updateSessions);
    layout->addWidget(buttons);
}

DateOffset EVSessionTimeAdjust::offset() const
{
    // Minutes and seconds are always zero here. Fields 1 and -2 give {1, -2, 0, 0}, one day
    // forward and two hours back.
    return DateOffset{wholeNumber(m_dayOffset), wholeNumber(m_hourOffset), 0, 0};
}

void EVSessionTimeAdjust::updateSessions()
{
    // The fields and boxes are read before accept() ends the sheet, so the shift uses what was set
    // at OK.
    const DateOffset components = offset();
    const bool start = m_adjustStartTime->isChecked();
    const bool stop = m_adjustStopTime->isChecked();
    accept();
    // If the guarded document is gone, the sheet closes without shifting anything.
    if (m_document)
        RecordingTimes::adjustSessionsBySeconds(*m_document, components, start, stop);
}

} // namespace tessivar
