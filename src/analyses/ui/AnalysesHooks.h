#pragma once

#include "analyses/ui/AnalysesServices.h"

#include <QString>

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' window factories of the analyses, keyed by their window
// layouts: the environment correlation ("EVEnvironCorrelatorCtrl"), and the call plots and
// microphone test windows as they come. Called once by the program entry; the services
// must outlive every document.
namespace AnalysesHooks {

inline const QString EnvironmentCorrelation = QStringLiteral("EVEnvironCorrelatorCtrl");

void install(NeighbourServices &neighbours, const AnalysesServices &services);

} // namespace AnalysesHooks

} // namespace tessivar
