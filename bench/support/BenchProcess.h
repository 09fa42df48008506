#pragma once

#include <QString>

#include <benchmark/benchmark.h>

class QAbstractItemModel;

namespace tessivar {

// Process-level helpers of the benchmarks: peak memory, the Qt application object that
// event-driven models need, what a table draws of its first screen, and skipping a
// benchmark with an error. Called from the benchmark's main thread.

// Peak resident memory of the process in kB (VmHWM of /proc/self/status); 0 if unknown.
double peakResidentKb();
// Starts a new peak: later peakResidentKb() values count from the current footprint.
void resetPeakResident();
// Resident memory of the process now in kB (VmRSS); 0 if unknown.
double residentKb();
// Hands the heap's free pages back to the system, so that the next allocations pay for
// fresh pages as in a new process (a cold run).
void releaseFreeHeap();
// Bytes the heap has handed out and not had back (small and mapped blocks).
double heapInUseBytes();

// Peak memory of one stretch of work: the rise of the peak resident size over the resident
// size at start(). Several stretches measured in turn each get their own peak.
class PeakMemory {
public:
    void start();
    // The rise in bytes since start(); also kept as the largest rise seen so far.
    double stop();
    double largestBytes() const { return m_largest; }

private:
    double m_startKb = 0;
    double m_largest = 0;
};

// CPU time of every thread of the process so far, user and system, in seconds: what a run
// of worker threads cost, which a shared machine's load does not stretch as it does the
// wall time.
double processCpuSeconds();

// Makes a QCoreApplication if there is none; it lives as long as the process.
void ensureCoreApplication();
// Makes a QGuiApplication (offscreen unless a platform is set) if there is no application
// yet: painting text needs its fonts. Call it before any other application object.
void ensureGuiApplication();

// What a table draws of its first screen: the text of every column of the first `rows`
// rows; returns the total length so that the work cannot be optimised away.
qint64 readFirstRows(const QAbstractItemModel &model, int rows = 40);

void skipWithError(benchmark::State &state, const QString &message);

} // namespace tessivar
