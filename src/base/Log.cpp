#include "base/Log.h"

namespace tessivar {

Q_LOGGING_CATEGORY(lcApp, "tessivar.app")
Q_LOGGING_CATEGORY(lcStore, "tessivar.store")
Q_LOGGING_CATEGORY(lcModel, "tessivar.model")

} // namespace tessivar
