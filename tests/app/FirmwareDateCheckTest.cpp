#include "StartupFixture.h"

#include "services/FirmwareDateCheck.h"

#include <QSignalSpy>

using namespace tessivar;
using test::LoopbackHttpServer;

namespace {

class FirmwareDateCheckTest : public test::StartupFixture {
protected:
    // Runs the check against `site` with hasInternet on; returns the finished signal's
    // arguments (server time, update announced).
    std::pair<qint64, bool> runCheck(const QUrl &site, int timeoutMs = 2000)
    {
        prefs.setValue(MakerWebSite::addressKey(), site.toString());
        delegate.setHasInternet(true);
        StartupConfiguration config = configuration();
        config.timings.firmwareReadTimeoutMs = timeoutMs;
        ApplicationStartup startup(&delegate, &ui, config, countingHooks());
        QSignalSpy finished(&startup, &ApplicationStartup::firmwareCheckFinished);
        QSignalSpy notices(&startup, &ApplicationStartup::firmwareUpdateAvailable);
        startup.checkFirmwareDate();
        // The read runs in the background; the caller goes on at once.
        EXPECT_TRUE(startup.isFirmwareCheckRunning());
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_TRUE(finished.wait(20000));
        if (finished.count() != 1)
            return {-1, false};
        const bool announced = finished.first().at(1).toBool();
        EXPECT_EQ(notices.count(), announced ? 1 : 0);
        return {finished.first().at(0).toLongLong(), announced};
    }
};

TEST_F(FirmwareDateCheckTest, OnlyAnOlderLastCheckAnnouncesAndStoresTheCheckTime)
{
    const struct {
        const char *name;
        QByteArray body;
        qint64 lastCheck;
        bool announced;
        qint64 stored;
    } cases[] = {
        {"equal", "1700000000", 1700000000, false, 1700000000},
        {"one second older", "1700000000", 1699999999, true, kNow},
        {"newer than the server", "1700000000", 1700000001, false, 1700000001},
        {"white space around", " \n1700000000\r\n", 1600000000, true, kNow},
        {"trailing text ignored", "1700000000 UTC", 1600000000, true, kNow},
        // A clock behind the server must not announce the same firmware every launch.
        {"clock behind the server", "2100000000", 1700000000, true, 2100000000},
        {"no number", "<html>soon</html>", 1600000000, false, 1600000000},
        {"empty", "", 1600000000, false, 1600000000},
    };
    for (const auto &c : cases) {
        LoopbackHttpServer site;
        site.setBody(c.body);
        prefs.setValue("LastFWCheck", c.lastCheck);
        const auto [serverTime, announced] = runCheck(site.url());
        EXPECT_EQ(announced, c.announced) << c.name;
        EXPECT_EQ(prefs.value("LastFWCheck").toLongLong(), c.stored) << c.name;
        ASSERT_EQ(site.requestPaths().size(), 1) << c.name;
        EXPECT_EQ(site.requestPaths()[0], "/echovane/updatedatetime.php") << c.name;
    }
}

TEST_F(FirmwareDateCheckTest, UnreadableDateChangesNothing)
{
    LoopbackHttpServer notFound(LoopbackHttpServer::Mode::Answer, "HTTP/1.0 404 Not Found");
    notFound.setBody("2100000000");  // digits on an error page are no firmware date
    LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
    const struct { const char *name; QUrl site; int timeoutMs; } cases[] = {
        {"no server", LoopbackHttpServer::unusedUrl(), 2000},
        {"error page", notFound.url(), 2000},
        {"server never answers", silent.url(), 200},
    };
    for (const auto &c : cases) {
        prefs.setValue("LastFWCheck", 1600000000);
        const auto [serverTime, announced] = runCheck(c.site, c.timeoutMs);
        EXPECT_EQ(serverTime, 0) << c.name;
        EXPECT_FALSE(announced) << c.name;
        EXPECT_EQ(prefs.value("LastFWCheck").toLongLong(), 1600000000) << c.name;
    }
}

TEST_F(FirmwareDateCheckTest, OfflineSkipsTheRead)
{
    LoopbackHttpServer site;
    site.setBody("2100000000");
    prefs.setValue(MakerWebSite::addressKey(), site.url().toString());
    prefs.setValue("LastFWCheck", 1600000000);
    auto startup = makeStartup();
    QSignalSpy finished(startup.get(), &ApplicationStartup::firmwareCheckFinished);
    startup->checkFirmwareDate();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().at(1).toBool());
    EXPECT_FALSE(startup->isFirmwareCheckRunning());
    EXPECT_EQ(prefs.value("LastFWCheck").toLongLong(), 1600000000);
    EXPECT_EQ(site.requestCount(), 0);
}

} // namespace
