#pragma once

#include "browser/HeterodyneControls.h"
#include "browser/ui/ZPTunerKnob.h"

namespace tessivar {

// The heterodyne's volume knob: scale "volumescale", starts at angle 2.0, +pi/40 per
// scroll unit, turns on any drag. GUI thread.
class ZPVolumeTuner : public ZPTunerKnob {
    Q_OBJECT
public:
    explicit ZPVolumeTuner(QWidget *parent = nullptr)
        : ZPTunerKnob(QStringLiteral("volumescale"), HeterodyneControls::VolumeInitialAngle,
                      HeterodyneControls::VolumeScrollStep, parent)
    {
        setObjectName(QStringLiteral("volumeTuner"));
    }
};

} // namespace tessivar
