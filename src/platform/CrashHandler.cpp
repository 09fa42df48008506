#include "platform/CrashHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <array>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace tessivar {

namespace {

// Everything the handler reads is prepared at install time in fixed buffers, because a
// crashed process may not allocate, lock or format.
constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kPathSize = 4096;
constexpr size_t kHeaderSize = 1024;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kMaxFrames = 128;

char g_path[kPathSize];
char g_header[kHeaderSize];
size_t g_headerLength = 0;
bool g_installed = false;
struct sigaction g_previous[kSignals.size()];
alignas(16) char g_altStack[kAltStackSize];

void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Decimal or hexadecimal digits without the C library's formatting.
void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    size_t n = 0;
    do {
        const unsigned d = unsigned(value % base);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0 && n < sizeof digits);
    char text[34];
    size_t length = 0;
    if (base == 16) {
        text[length++] = '0';
        text[length++] = 'x';
    }
    while (n > 0)
        text[length++] = digits[--n];
    writeAll(fd, text, length);
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "unknown signal";
    }
}

void onCrash(int signal, siginfo_t *info, void *)
{
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, g_header, g_headerLength);
        writeText(fd, "Signal: ");
        writeText(fd, signalName(signal));
        writeText(fd, ", number ");
        writeNumber(fd, unsigned(signal), 10);
        // Only a fault the kernel raised has an address; a signal sent by kill() has not.
        if (info && info->si_code > 0 && signal != SIGABRT) {
            writeText(fd, ", address ");
            writeNumber(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16);
        }
        writeText(fd, "\n\nBacktrace:\n");
        void *frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        writeText(STDERR_FILENO, "Tessivar crashed; report written to ");
        writeText(STDERR_FILENO, g_path);
        writeText(STDERR_FILENO, "\n");
    }

    // Let the signal end the process as it would have without us (core dump, status).
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}

bool copyInto(char *buffer, size_t size, const QByteArray &text)
{
    if (size_t(text.size()) >= size)
        return false;
    std::memcpy(buffer, text.constData(), size_t(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

} // namespace

Status CrashHandler::install(const QString &applicationFolder, const QString &applicationId)
{
    const QString folder = QDir(applicationFolder).filePath(reportFolderName());
    if (!QDir().mkpath(folder))
        return Error(QStringLiteral("Cannot create the crash report folder \"%1\".").arg(folder));

    const QDateTime launch = QDateTime::currentDateTime();
    const QString path = QDir(folder).filePath(
        QStringLiteral("Tessivar-%1-%2.crash")
            .arg(launch.toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(QCoreApplication::applicationPid()));
    const QByteArray header =
        QStringLiteral("Tessivar crash report\nApplication identifier: %1\nVersion: %2\n"
                       "Launched: %3\nProcess: %4\n")
            .arg(applicationId, QCoreApplication::applicationVersion(),
                 launch.toString(Qt::ISODate))
            .arg(QCoreApplication::applicationPid())
            .toUtf8();
    if (!copyInto(g_path, kPathSize, QFile::encodeName(path)))
        return Error(QStringLiteral("The crash report path \"%1\" is too long.").arg(path));
    if (!copyInto(g_header, kHeaderSize, header))
        return Error(QStringLiteral("The crash report header is too long."));
    g_headerLength = size_t(header.size());

    // The first backtrace() loads its unwinder, which allocates; do it now, not in a crash.
    void *warmUp[2];
    ::backtrace(warmUp, 2);

    // A stack overflow leaves no stack for the handler, so it runs on a stack of its own.
    stack_t altStack = {};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = kAltStackSize;
    ::sigaltstack(&altStack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction *previous = g_installed ? nullptr : &g_previous[i];
        ::sigaction(kSignals[i], &action, previous);
    }
    g_installed = true;
    return {};
}

void CrashHandler::uninstall()
{
    if (!g_installed)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
    g_path[0] = '\0';
}

bool CrashHandler::isInstalled()
{
    return g_installed;
}

QString CrashHandler::reportPath()
{
    return g_installed ? QFile::decodeName(g_path) : QString();
}

} // namespace tessivar
