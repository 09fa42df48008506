/*
 * Reads process memory from /proc/self (current and peak resident size, with a way to reset the
 * peak) and heap figures from glibc malloc, and makes the Qt application objects the benchmarks
 * need. PeakMemory builds on these: start() resets the peak and records the resident size, and
 * stop() turns the peak's rise into bytes.
 */
#include "support/BenchProcess.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QGuiApplication>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace tessivar {

double peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // Finds the line starting "VmHWM:"; stod skips the spaces after it and stops at " kB".
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

void resetPeakResident()
{
    // "5" resets VmHWM to the current resident size (proc(5), clear_refs).
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

void releaseFreeHeap()
{
    malloc_trim(0);
}

double heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in ordinary allocated blocks and hblkhd bytes in mmap-ed blocks.
    return double(info.uordblks) + double(info.hblkhd);
}

void PeakMemory::start()
{
    resetPeakResident();
    m_startKb = residentKb();
}

double PeakMemory::stop()
{
    // Multiplying by 1024 turns kB into bytes, so a peak of 1500 kB over a start of 1000 kB gives
    // 512000. The max clamps to zero when peakResidentKb() returns 0 because VmHWM was not found.
    const double rise = std::max(0.0, peakResidentKb() - m_startKb) * 1024.0;
    m_largest = std::max(m_largest, rise);
    return rise;
}

void ensureCoreApplication()
{
    // QCoreApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "tessivar_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    // If a QCoreApplication already exists, no GUI application is made, so fonts may be missing.
    if (!QCoreApplication::instance()) {
        // An explicitly set platform is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

qint64 readFirstRows(const QAbstractItemModel &model, int rows)
{
    qint64 sum = 0;
    for (int row = 0; row < std::min(rows, model.rowCount()); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            sum += model.index(row, column).data().toString().size();
    return sum;
}

void skipWithError(benchmark::State &state, const QString &message)
{
    state.SkipWithError(message.toUtf8().constData());
}

double processCpuSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Sums user and system time in whole seconds and in microseconds separately. For example, 1 s
    // 250000 µs plus 0 s 500000 µs gives 1.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace tessivar
