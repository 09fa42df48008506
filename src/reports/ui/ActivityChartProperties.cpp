/*
 * Pop-up frame that edits ActivityChartOptions. setOptions fills its controls, options reads them
 * back, and hiding the frame for any reason emits closed, which the chart panel uses to apply the
 * options.
 */
#include "reports/ui/ActivityChartProperties.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace tessivar {

// As a Qt::Popup, the frame hides when the user clicks outside it, which also emits closed.
ActivityChartProperties::ActivityChartProperties(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    auto *form = new QFormLayout(this);
    m_legendVisible = new QCheckBox(tr("Show legend"), this);
    m_legendRight = new QCheckBox(tr("Legend at the right"), this);
    m_autoMaximum = new QCheckBox(tr("Automatic maximum"), this);
    m_maximum = new QLineEdit(this);
    m_manualTitle = new QCheckBox(tr("Own value-axis title"), this);
    m_title = new QLineEdit(this);
    m_stacked = new QCheckBox(tr("Stack the bars"), this);
    m_timeLine = new QCheckBox(tr("Time line"), this);
    form->addRow(m_legendVisible);
    form->addRow(m_legendRight);
    form->addRow(m_autoMaximum);
    form->addRow(tr("Maximum:"), m_maximum);
    form->addRow(m_manualTitle);
    form->addRow(tr("Title:"), m_title);
    form->addRow(m_stacked);
    form->addRow(m_timeLine);
    // The maximum field is disabled while the automatic maximum is ticked, and the title field is
    // enabled only while the own title is ticked.
    connect(m_autoMaximum, &QCheckBox::toggled, m_maximum, &QLineEdit::setDisabled);
    connect(m_manualTitle, &QCheckBox::toggled, m_title, &QLineEdit::setEnabled);
}

void ActivityChartProperties::setOptions(const ActivityChartOptions &o, bool timeLineOffered)
{
    m_legendVisible->setChecked(o.legendVisible);
    m_legendRight->setChecked(o.legendRight);
    m_autoMaximum->setChecked(o.autoMaximum);
    m_maximum->setText(o.yAxisMaximum);
    // Set directly here, because toggled fires only when the check state actually changes.
    m_maximum->setDisabled(o.autoMaximum);
    m_manualTitle->setChecked(o.manualYTitel);
    m_title->setText(o.yAxisTitel);
    m_title->setEnabled(o.manualYTitel);
    m_stacked->setChecked(o.barBaseVary);
    // The time line shows as ticked only when it is offered.
    m_timeLine->setChecked(o.isTimeLine && timeLineOffered);
    m_timeLine->setEnabled(timeLineOffered);
}

ActivityChartOptions ActivityChartProperties::options() const
{
    ActivityChartOptions o;
    o.legendVisible = m_legendVisible->isChecked();
    o.legendRight = m_legendRight->isChecked();
    o.autoMaximum = m_autoMaximum->isChecked();
    o.yAxisMaximum = m_maximum->text();
    o.manualYTitel = m_manualTitle->isChecked();
    o.yAxisTitel = m_title->text();
    o.barBaseVary = m_stacked->isChecked();
    // A disabled time-line box counts as off, so a leftover tick is ignored.
    o.isTimeLine = m_timeLine->isEnabled() && m_timeLine->isChecked();
    return o;
}

void ActivityChartProperties::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

} // namespace tessivar
