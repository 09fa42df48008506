#include "app/ConnectivityProbe.h"
#include "app/LoopbackHttpServer.h"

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

TEST(ConnectivityProbeTest, AnswerMeansReachable)
{
    LoopbackHttpServer server;
    EXPECT_TRUE(probe(server.url()));
    EXPECT_EQ(server.requestCount(), 1);

    // Any HTTP answer shows the connection works.
    LoopbackHttpServer notFound(LoopbackHttpServer::Mode::Answer, "HTTP/1.0 404 Not Found");
    EXPECT_TRUE(probe(notFound.url()));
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
