/*
 * Defines the importers' logging category, named "tessivar.import".
 */
#include "import/ImportLog.h"

namespace tessivar {

Q_LOGGING_CATEGORY(lcImport, "tessivar.import")

} // namespace tessivar
