#pragma once

#include <QString>

#include <vector>

namespace tessivar {

// One call of a recording's call list as the call browser draws it: its frequency track
// (time in ms from the call's start, frequency in kHz) and the values shown beside it.
struct BrowserCall {
    double sizeMs = 0.0;    // "Size"
    double startMs = 0.0;   // "Start", from the start of the file
    int callNumber = 0;     // "Call", from 1; 0 when absent
    int callClass = 0;      // "callClass"; 0 when absent
    bool hasSpecies = false;
    QString discrSpecies;   // "DiscrSpecies"
    double discrProb = 0.0; // "DiscrProb", 0 to 1
    // Consecutive (ms, kHz) pairs: the start point, the track, the end point; >= 2 points.
    std::vector<double> points;

    int pointCount() const { return int(points.size() / 2); }
};

} // namespace tessivar
