#pragma once

#include "analyses/plots/FrequencyDotLayer.h"
#include "analyses/plots/FrequencyPlotValues.h"
#include "store/ObjectId.h"

#include <QFuture>
#include <QList>
#include <QMetaType>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QThreadPool;

namespace tessivar {

// One recording of a frequency plot build, taken on the GUI thread.
struct FrequencyPlotSource {
    QString tablePath;  // empty: nothing to read
    QString filename;
    ObjectId recording;
    double time = 0;    // axis units (FrequencyTimeAxis::timeOfRecording)
    FrequencyPlotValues::DotColors colors;
};

// Everything a build needs, so that the workers touch no record and no control: the
// recordings in time order, the value column, the layer's size and scales, the dot width
// and placement rule, and the colour choice of the new dots.
struct FrequencyPlotInput {
    QList<FrequencyPlotSource> sources;
    int column = 8;
    double maxFreq = 80;
    QSizeF layerSize;
    double xScale = 1;  // layer units per axis unit
    double yScale = 1;  // layer units per kHz
    double dotWidth = 4;
    bool useOpacity = false;
    int colorChoice = FrequencyPlotValues::Black;
    quint64 generation = 0;
};

// What a build delivers: the dots in placing order, the normalised histogram (one band
// per kHz below the maximum), the recordings the dots point into, and the size of the
// layer the dots were placed in.
struct FrequencyPlotResult {
    std::vector<FrequencyDot> dots;
    std::vector<float> histogram;
    QList<FrequencyPlotSource> sources;
    QSizeF layerSize;
    qint64 calls = 0;
    quint64 generation = 0;
};

// The frequency plot's build: every recording's call table read in parallel (through the
// shared call-table reader; a missing table adds nothing, an unreadable one is logged),
// calls counted per kHz band in per-task histograms summed at the end, then the dots
// placed in recording time order. Cancelling the future stops it between recordings.
namespace FrequencyPlotBuild {

// The values of `column` of the table at `path`, one per call; empty when there is no
// table. Any thread.
std::vector<float> callFrequencies(const QString &path, int column);

// Runs on `pool` (the global pool when none); progress counts read recordings.
QFuture<FrequencyPlotResult> start(FrequencyPlotInput input, QThreadPool *pool = nullptr);
// The same on the calling thread.
FrequencyPlotResult run(const FrequencyPlotInput &input);

} // namespace FrequencyPlotBuild
} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::FrequencyPlotResult)
