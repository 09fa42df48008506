#pragma once

#include "browser/HeterodyneControls.h"
#include "browser/ui/ZPTunerKnob.h"

namespace tessivar {

// The heterodyne's frequency knob: scale "freqscale", starts at angle 1.0 (20 kHz), -pi/48
// per scroll unit, turns only while a press that began on it lasts. GUI thread.
class ZPFrequenzyTuner : public ZPTunerKnob {
    Q_OBJECT
public:
    explicit ZPFrequenzyTuner(QWidget *parent = nullptr)
        : ZPTunerKnob(QStringLiteral("freqscale"), HeterodyneControls::FrequencyInitialAngle,
                      HeterodyneControls::FrequencyScrollStep, parent)
    {
        setObjectName(QStringLiteral("frequencyTuner"));
        m_dragOnlyWhilePressed = true;
    }
};

} // namespace tessivar
