#include "model/ModelEnvironment.h"

#include "model/EVMoonPhase.h"

namespace tessivar {

std::shared_ptr<const ModelEnvironment> ModelEnvironment::system()
{
    auto env = std::make_shared<ModelEnvironment>();
    // The calculator counts whole days in the computer's own zone, like the night's date.
    env->moonPhase = [moon = EVMoonPhase(env->timeZone)](const QDateTime &date) {
        return moon.checkMoonPhaseForDate(date);
    };
    return env;
}

} // namespace tessivar
