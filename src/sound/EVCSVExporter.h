#pragma once

#include "base/Result.h"

#include <QLocale>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>

namespace tessivar {

// Writes the call-measurement table of one recording: one tab-separated row per call with
// its timing and frequency values, the dominant frequency of its track, the flattest part
// of the track, the medians of its last millisecond and a frequency histogram, in the Mac
// OS Roman encoding. Works on call-measure dictionaries ("Size", "SFreq", "EFreq",
// "Start", "Call", "Freq1", "Freq2", ...). Stateless: the one shared exporter serves every
// call-finding worker at once; any thread.
class EVCSVExporter {
public:
    // The smoothed histogram bins G[c] (kHz 0..151; only 10..150 are filled).
    using Bins = std::array<float, 152>;

    struct Mode {
        float nMod = 0.0f;  // height of the highest smoothed bin
        int fMod = 0;       // kHz of the first bin of that height; 0 when all are empty
        Bins bins{};
    };

    struct Flattest {
        float rMin = 0.0f;   // |slope|, kHz per ms
        float fRmin = 0.0f;  // mid frequency, kHz
        float tRmin = 0.0f;  // ms before the end of the call (0 or negative)
    };

    struct LastMillisecond {
        float rLastms = 0.0f;  // median slope, kHz per ms
        float fLastms = 0.0f;  // median frequency, kHz
    };

    // The shared exporter.
    static const EVCSVExporter &dataExporter();

    // The header line: 14 names, then X10 ... X59 and X60, X62, ... X148 (109 in all).
    static QString headerLine();
    // The whole table for `calls`, numbers in `locale` and its grouping separator removed
    // everywhere. Calls whose "Call" is text are left out (logged as "deleted").
    QString tableText(const QVariantList &calls, const QLocale &locale = QLocale()) const;
    // Writes the table to `path` atomically in Mac OS Roman; an existing file is replaced
    // whole or left as it was. The error names the file.
    Status exportCallMeasurements(const QVariantList &calls, const QString &path,
                                  const QLocale &locale = QLocale()) const;

    // The last track index: the largest i <= ceil(Size x 10) with a "Freq<i>" entry; 0
    // when there is none.
    static int lastTrackIndex(const QVariantMap &call);
    // NMod, FMod and the smoothed histogram of the call.
    static Mode getNMod(const QVariantMap &call);
    // The flattest three-point stretch of the track.
    static Flattest getRMinForCall(const QVariantMap &call);
    // Lower medians of the slopes and frequencies of the last ten track steps.
    static LastMillisecond lastMillisecond(const QVariantMap &call);
};

} // namespace tessivar
