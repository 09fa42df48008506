#pragma once

#include "analyses/environment/AnalysisBundle.h"
#include "analyses/ui/AnalysesServices.h"

class QWidget;

namespace tessivar {

class EVCSVAnalyser;
class EVDocument;
class EVRedOzoPlausible;

// The way from the environment window to the analyses of its table: the column checks with
// their alerts, the document's one analyser or plausibility window (found among its
// windows, made and registered under its layout when there is none), the table and its
// reading handed over, and the analysis started, the longer ones 0.2 s after the window
// shows. GUI thread.
namespace AnalysisHandOffs {

inline constexpr int StartDelayMs = 200;

// The document's open window of that kind, the last registered; null when there is none.
EVCSVAnalyser *openAnalyser(EVDocument &document);
EVRedOzoPlausible *openPlausibility(EVDocument &document);

// Runs one hand-off; `window` (the environment window) carries the alerts and the nightly
// table's save panel. False when a check refused it or nothing was written.
bool run(HandOffAction action, EVDocument &document, const AnalysesServices &services,
         AnalysisBundle bundle, QWidget *window);

} // namespace AnalysisHandOffs
} // namespace tessivar
