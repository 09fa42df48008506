#pragma once

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/environment/WindPlausibility.h"
#include "analyses/ui/AnalysesServices.h"
#include "model/EVSunTimes.h"
#include "ui/ChartPicture.h"

#include <QMainWindow>
#include <QPointer>

class QPushButton;

namespace tessivar {

class ChartView;
class EVDocument;

// The wind plausibility window of a document: how the wind rows of the selected sessions'
// nights spread over wind classes, months and tenths of the night, as three line charts of
// hours side by side, saved together as one image. One per document, reused and only
// hidden when closed; each count sets its inputs and charts anew. GUI thread.
class EVRedOzoPlausible : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVRedOzoPlausible");

    EVRedOzoPlausible(EVDocument *document, AnalysesServices services,
                      QWidget *parent = nullptr);

    void setBundle(AnalysisBundle bundle);
    const AnalysisBundle &bundle() const { return m_bundle; }

    // Counts the rows from `first` in the nights of the document's selected sessions and
    // draws the charts; false after telling why nothing was counted.
    bool fillWindHourDataForColumn(qsizetype column, qsizetype first);
    void saveImage();

    const PlausibilityCounts &counts() const { return m_counts; }
    const PlausibilityAxes &axes() const { return m_axes; }
    ChartView *windChart() const { return m_charts[0]; }
    ChartView *monthChart() const { return m_charts[1]; }
    ChartView *nightChart() const { return m_charts[2]; }
    QPushButton *saveImageButton() const { return m_saveImage; }

    // The three charts of `counts` on axes of `axes` hours.
    static ChartPicture windPicture(const PlausibilityCounts &counts, double hours);
    static ChartPicture monthPicture(const PlausibilityCounts &counts, double hours);
    static ChartPicture nightPicture(const PlausibilityCounts &counts, double hours);
    // The three pictures in thirds of `size`.
    static void paintSideBySide(QPainter &painter, const QSizeF &size,
                                const QList<ChartPicture> &pictures);

private:
    void tell(const QString &title, const QString &text);

    QPointer<EVDocument> m_document;
    AnalysesServices m_services;
    AnalysisBundle m_bundle;
    EVSunTimes m_sunTimes;
    PlausibilityCounts m_counts;
    PlausibilityAxes m_axes;
    ChartView *m_charts[3] = {};
    QPushButton *m_saveImage = nullptr;
};

} // namespace tessivar
