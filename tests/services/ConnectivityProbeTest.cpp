#include "services/ConnectivityProbe.h"
#include "support/LoopbackHttpServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessivar;
using test::LoopbackHttpServer;

namespace {

bool probe(const QUrl &url, int timeoutMs = ConnectivityProbe::kDefaultTimeoutMs)
{
    ConnectivityProbe probe;
    QSignalSpy finished(&probe, &ConnectivityProbe::finished);
    probe.start(url, timeoutMs);
    EXPECT_TRUE(probe.isRunning());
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
    EXPECT_FALSE(probe(silent.url(), 300));
}

TEST(ConnectivityProbeTest, SecondStartWhileRunningIsServedByTheFirst)
{
    LoopbackHttpServer server;
    ConnectivityProbe probe;
    QSignalSpy finished(&probe, &ConnectivityProbe::finished);
    probe.start(server.url());
    probe.start(server.url());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
