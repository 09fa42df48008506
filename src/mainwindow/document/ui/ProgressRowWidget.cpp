/*
 * Builds one activity-pane row from a ProgressRowModel: a caption over a thin bar, with an
 * optional cancel-icon button spanning both lines on the right. Caption, button and bar are
 * refreshed from the model on each changed() signal, and a null or deleted model is shown as idle.
 */
#include "mainwindow/document/ui/ProgressRowWidget.h"

#include "mainwindow/document/ProgressRowModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

#include <limits>

namespace tessivar {

ProgressRowWidget::ProgressRowWidget(ProgressRowModel *model, const QString &buttonToolTip,
                                     QWidget *parent)
    : QWidget(parent), m_model(model), m_caption(new QLabel(this)),
      m_indicator(new QProgressBar(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(2);
    m_caption->setText(model ? model->caption() : QString());
    m_caption->setObjectName(QStringLiteral("caption"));
    m_indicator->setTextVisible(false);
    m_indicator->setMaximumHeight(10);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    layout->addWidget(m_caption, 0, 0);
    layout->addWidget(m_indicator, 1, 0);
    // The button exists only when a tool tip is given; its clicks are passed on as
    // buttonClicked().
    if (!buttonToolTip.isEmpty()) {
        m_button = new QToolButton(this);
        m_button->setObjectName(QStringLiteral("button"));
        m_button->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        m_button->setToolTip(buttonToolTip);
        m_button->setAutoRaise(true);
        layout->addWidget(m_button, 0, 1, 2, 1, Qt::AlignVCenter);
        connect(m_button, &QToolButton::clicked, this, &ProgressRowWidget::buttonClicked);
    } else {
        // Rows without a button keep their bars as long as the others'.
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize) + 8;
        layout->setColumnMinimumWidth(1, side);
    }
    if (model)
        connect(model, &ProgressRowModel::changed, this, &ProgressRowWidget::update);
    // The first update sets the look before any changed() arrives.
    update();
}

void ProgressRowWidget::update()
{
    const bool working = m_model && m_model->isWorking();
    m_caption->setEnabled(m_model && m_model->isCaptionEnabled());
    if (m_button)
        m_button->setEnabled(m_model && m_model->isButtonEnabled());
    // QProgressBar counts in int; very long queues are scaled down to fit.
    const quint64 maximum = m_model ? m_model->maximum() : 0;
    // The value is clamped to the maximum so the bar never overshoots when more recordings
    // finished than were counted.
    const quint64 value = m_model ? std::min(m_model->value(), maximum) : 0;
    const quint64 limit = quint64(std::numeric_limits<int>::max());
    // Example: a maximum of 5,000,000,000 exceeds 2,147,483,647, so scale is 5,000,000,000 /
    // 2,147,483,647 + 1 = 3 and the bar runs 0..1,666,666,666; below the limit scale stays 1.
    const quint64 scale = maximum > limit ? maximum / limit + 1 : 1;
    if (!working) {
        // A zero range would animate; idle shows an empty bar.
        m_indicator->setRange(0, 1);
        m_indicator->setValue(0);
    } else if (maximum == 0) {
        m_indicator->setRange(0, 0); // busy, the amount is not known yet
    } else {
        // Dividing maximum and value by the same scale keeps their ratio, so the filled share of
        // the bar stays true.
        m_indicator->setRange(0, int(maximum / scale));
        m_indicator->setValue(int(value / scale));
    }
    m_indicator->setEnabled(working);
}

} // namespace tessivar
