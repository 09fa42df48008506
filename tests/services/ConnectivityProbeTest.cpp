/*
 * Tests a probe that decides whether a URL is reachable by whether an answer carries data. The
 * URLs point at a loopback HTTP server that either answers or stays silent, or at a port where
 * nothing listens. The helper below runs one probe and reads the boolean that its finished signal
 * carries. The tests also check that a second start while a probe runs adds no request, and that
 * only a change of answer writes to the log.
 */
#include "services/ConnectivityProbe.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessivar;
using test::LoopbackHttpServer;

namespace {

// This returns true only when exactly one finished signal arrived and its first argument is true.
// A missing or repeated signal counts as unreachable.
bool probe(const QUrl &url, int timeoutMs = ConnectivityProbe::kDefaultTimeoutMs)
{
    ConnectivityProbe probe;
    QSignalSpy finished(&probe, &ConnectivityProbe::finished);
    probe.start(url, timeoutMs);
    EXPECT_TRUE(probe.isRunning());
    // The wait is bounded at 20 s so that a probe which never finishes fails the test instead of
    // hanging it.
    EXPECT_TRUE(finished.wait(20000));
    EXPECT_FALSE(probe.isRunning());
    return finished.count() == 1 && finished.first().first().toBool();
}

TEST(ConnectivityProbeTest, DataReceivedMeansReachable)
{
    const struct {
        const char *name;
        QByteArray statusLine;
        QByteArray body;
        bool reachable;
    } cases[] = {
        {"page", "HTTP/1.0 200 OK", "<html>ok</html>", true},
        // Any page shows the connection works, whatever its status.
        {"error page", "HTTP/1.0 404 Not Found", "<html>not found</html>", true},
        // A gateway that answers but passes nothing on.
        {"empty server error", "HTTP/1.0 503 Service Unavailable", "", false},
    };
    for (const auto &c : cases) {
        // Each case gets its own server, so its request count covers only this probe.
        LoopbackHttpServer server(LoopbackHttpServer::Mode::Answer, c.statusLine);
        server.setBody(c.body);
        EXPECT_EQ(probe(server.url()), c.reachable) << c.name;
        EXPECT_EQ(server.requestCount(), 1) << c.name;
    }
}

TEST(ConnectivityProbeTest, NoServerOrSilenceMeansUnreachable)
{
    EXPECT_FALSE(probe(LoopbackHttpServer::unusedUrl()));

    LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
    // The 300 ms timeout keeps the silent case short. Running out of time must count as
    // unreachable.
    EXPECT_FALSE(probe(silent.url(), 300));
}

TEST(ConnectivityProbeTest, SecondStartWhileRunningIsServedByTheFirst)
{
    LoopbackHttpServer server;
    ConnectivityProbe probe;
    QSignalSpy finished(&probe, &ConnectivityProbe::finished);
    probe.start(server.url());
    // Both starts happen before any event is processed. One finished signal and one request show
    // that the second start was folded into the first.
    probe.start(server.url());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(server.requestCount(), 1);
}

// Offline, the probe repeats every retry interval: the log says so once, and once more when
// the site answers again, not at every probe.
TEST(ConnectivityProbeTest, LogsAChangeOfAnswerOnce)
{
    test::MessageLog log("tessivar.app");
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Answer, "HTTP/1.0 503 Unavailable");
    ConnectivityProbe probe;
    QSignalSpy finished(&probe, &ConnectivityProbe::finished);
    // The helper sets the next body and runs the same probe again. It reports reachable only if a
    // new finished signal came and carried true.
    const auto ask = [&](const QByteArray &body) {
        server.setBody(body);
        const qsizetype before = finished.size();
        probe.start(server.url());
        EXPECT_TRUE(finished.wait(20000));
        return finished.size() > before && finished.last().first().toBool();
    };
    const auto count = [&log](const QString &fragment) {
        return log.messages().filter(fragment).size();
    };

    // There is no last answer until a probe has finished.
    EXPECT_FALSE(probe.lastAnswer().has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ask(""));
    EXPECT_EQ(count("No data from"), 1) << log.messages().join('|').toStdString();
    EXPECT_EQ(probe.lastAnswer(), false);

    EXPECT_TRUE(ask("<html>back</html>"));
    EXPECT_TRUE(ask("<html>back</html>"));
    EXPECT_EQ(count("answers again"), 1) << log.messages().join('|').toStdString();

    // Going silent again logs a second time, which makes three messages in all: two offline lines
    // and one back-online line.
    EXPECT_FALSE(ask(""));
    EXPECT_EQ(count("No data from"), 2);
    EXPECT_EQ(log.messages().size(), 3);
}

} // namespace
