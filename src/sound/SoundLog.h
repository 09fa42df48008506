#pragma once

#include <QLoggingCategory>

namespace tessivar {

// Diagnostics of reading, writing and converting sound files.
Q_DECLARE_LOGGING_CATEGORY(lcSound)

} // namespace tessivar
