#pragma once

#include <QLoggingCategory>

namespace tessivar {

// Diagnostics go to the system log through Qt's logging (journald or stderr); these are
// the categories the code logs under.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcModel)

} // namespace tessivar
