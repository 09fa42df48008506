#pragma once

#include <QLoggingCategory>

namespace tessivar {

// Diagnostics of the importers.
Q_DECLARE_LOGGING_CATEGORY(lcImport)

} // namespace tessivar
