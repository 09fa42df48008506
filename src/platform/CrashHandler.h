#pragma once

#include "base/Result.h"

#include <QString>

namespace tessivar {

// Writes a crash report with a backtrace when the process dies of SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE or SIGILL, then lets the signal take its usual course (core dump, exit
// status). Installed once by the program entry after the application folder exists; the
// handler itself only uses async-signal-safe calls. install() and the accessors: GUI thread.
class CrashHandler {
public:
    // Creates "<applicationFolder>/Crash Reports" and arms the handler. The report file
    // is created only when a crash happens; its name holds the launch time and process id.
    // `applicationId` is written at the head of every report. A second call re-arms the
    // handler with the new folder.
    static Status install(const QString &applicationFolder, const QString &applicationId);

    // Restores the signal dispositions found at install().
    static void uninstall();

    static bool isInstalled();

    // The path a crash of this process would write; empty when not installed.
    static QString reportPath();

    static QString reportFolderName() { return QStringLiteral("Crash Reports"); }
};

} // namespace tessivar
