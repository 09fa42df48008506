#pragma once

#include "reports/ui/ReportServices.h"

namespace tessivar {

struct NeighbourServices;

// Fills the neighbour services' window factories of the reports: the activity report
// ("ActivityReport") and the session comparison ("EVSessionCompare"). Called once by the
// program entry; the services must outlive every document.
namespace ReportHooks {

inline const QString ActivityReportKind = QStringLiteral("ActivityReport");
inline const QString SessionCompareKind = QStringLiteral("EVSessionCompare");

void install(NeighbourServices &neighbours, const ReportServices &services);

} // namespace ReportHooks
} // namespace tessivar
