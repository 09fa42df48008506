#pragma once

#include "reports/ActivityChart.h"

#include <QFrame>

class QCheckBox;
class QLineEdit;

namespace tessivar {

// The chart's properties pop-over: legend shown and side, automatic or manual maximum,
// manual value-axis title, stacked bars and the time line (offered for nights only).
// Closing it hands the options back through `closed`. Owned by the chart panel; GUI thread.
class ActivityChartProperties : public QFrame {
    Q_OBJECT
public:
    explicit ActivityChartProperties(QWidget *parent = nullptr);

    void setOptions(const ActivityChartOptions &options, bool timeLineOffered);
    ActivityChartOptions options() const;

    QCheckBox *legendVisible() const { return m_legendVisible; }
    QCheckBox *legendRight() const { return m_legendRight; }
    QCheckBox *autoMaximum() const { return m_autoMaximum; }
    QLineEdit *yAxisMaximum() const { return m_maximum; }
    QCheckBox *manualYTitel() const { return m_manualTitle; }
    QLineEdit *yAxisTitel() const { return m_title; }
    QCheckBox *barBaseVary() const { return m_stacked; }
    QCheckBox *isTimeLine() const { return m_timeLine; }

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QCheckBox *m_legendVisible;
    QCheckBox *m_legendRight;
    QCheckBox *m_autoMaximum;
    QLineEdit *m_maximum;
    QCheckBox *m_manualTitle;
    QLineEdit *m_title;
    QCheckBox *m_stacked;
    QCheckBox *m_timeLine;
};

} // namespace tessivar
