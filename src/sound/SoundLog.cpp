/*
 * Defines the lcSound logging category, named tessivar.sound, for the sound code.
 */
#include "sound/SoundLog.h"

namespace tessivar {

Q_LOGGING_CATEGORY(lcSound, "tessivar.sound")

} // namespace tessivar
