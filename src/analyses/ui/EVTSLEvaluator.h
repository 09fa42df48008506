#pragma once

#include "analyses/mictest/MicTestEvaluation.h"
#include "analyses/ui/AnalysesServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"
#include "ui/ChartPicture.h"

#include <optional>

namespace tessivar {

class ChartView;
class GraphReadRun;

// The microphone test evaluation of the selected sessions: the level of every "MicTest…"
// recording in their folders, measured on a worker behind a progress sheet, plotted over
// the nights; a click into the chart marks tolerance bands around the level clicked. Once
// measured, the window is application-modal until closed; without any test recording it
// goes after telling so. A new one for every request, made by the "EVTSLEvaluator" window
// factory; GUI thread.
class EVTSLEvaluator : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVTSLEvaluator");

    EVTSLEvaluator(EVDocument *document, AnalysesServices services, QWidget *parent = nullptr);

    // The document's display name and " - TSL Evaluation".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

    // Measures the sessions' test recordings and shows them (answers when the read ends).
    void evaluateTSLForSessions(const QList<ObjectId> &sessions) override;
    // Builds the chart of the measured entries.
    void showPlot() override;
    // The tolerance bands around the level `level`.
    void markLevel(double level);

    const QList<MicTestEntry> &entries() const { return m_entries; }
    std::optional<double> markedLevel() const { return m_marked; }
    ChartView *chartView() const { return m_view; }
    GraphReadRun *readRun() const { return m_read; }

    // The chart of `entries` with bands around `marked`.
    static ChartPicture picture(const QList<MicTestEntry> &entries, std::optional<double> marked,
                                const QLocale &locale,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());


private:
    void readFinished(const QVariant &value);
    void noRecordings();

    AnalysesServices m_services;
    GraphReadRun *m_read = nullptr;
    ChartView *m_view = nullptr;
    QList<MicTestEntry> m_entries;
    std::optional<double> m_marked;
};

} // namespace tessivar
