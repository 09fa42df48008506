#include "platform/CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessivar;

namespace {

// A real fault, not a raised signal: the handler must cope with a broken instruction.
[[gnu::noinline]] void crashByNullWrite()
{
    volatile int *volatile target = nullptr;
    *target = 42;
}

struct CrashCase {
    const char *name;
    int signal;
    bool realFault;
};

class CrashHandlerTest : public ::testing::TestWithParam<CrashCase> {
protected:
    void TearDown() override { CrashHandler::uninstall(); }
    QTemporaryDir dir;
};

TEST_P(CrashHandlerTest, CrashingChildLeavesReportWithBacktrace)
{
    const CrashCase c = GetParam();
    ASSERT_TRUE(CrashHandler::install(dir.path(), QStringLiteral("test-id")).ok());
    const QString report = CrashHandler::reportPath();
    ASSERT_TRUE(report.startsWith(dir.path() + "/" + CrashHandler::reportFolderName()));
    EXPECT_FALSE(QFile::exists(report)) << "no report before a crash";

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (c.realFault)
            crashByNullWrite();
        else
            raise(c.signal);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The handler hands the signal on, so the child still dies of it.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Application identifier: test-id")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("number %1").arg(c.signal)))
        << text.toStdString();
    // A real fault names the address it touched; a raised signal has none.
    EXPECT_EQ(text.contains("address 0x0\n"), c.realFault) << text.toStdString();
    const QStringList lines = text.split('\n');
    const qsizetype start = lines.indexOf("Backtrace:");
    ASSERT_GE(start, 0) << text.toStdString();
    // Frames name this test executable and carry return addresses.
    bool ownFrame = false;
    for (qsizetype i = start + 1; i < lines.size(); ++i)
        ownFrame = ownFrame || (lines[i].contains("test_platform") && lines[i].contains("[0x"));
    EXPECT_TRUE(ownFrame) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerTest,
                         ::testing::Values(CrashCase{"NullWrite", SIGSEGV, true},
                                           CrashCase{"Abort", SIGABRT, false},
                                           CrashCase{"Bus", SIGBUS, false},
                                           CrashCase{"Arithmetic", SIGFPE, false},
                                           CrashCase{"Illegal", SIGILL, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CrashHandlerInstallTest, UnwritableFolderIsReportedAndLeavesHandlerOff)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Status status = CrashHandler::install(dir.filePath("file"), "id");
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.errorMessage().contains("Crash Reports"))
        << status.errorMessage().toStdString();
    EXPECT_FALSE(CrashHandler::isInstalled());
    EXPECT_TRUE(CrashHandler::reportPath().isEmpty());
}

} // namespace
