// The firmware window against a loopback server: the reminder after the list, the
// information page, and a checked download with no card present, which stays in the
// downloads folder. When TESSIVAR_SCREENSHOT_DIR names a folder, a picture is written there.
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include "base/CocoaCryptoHashing.h"
#include "import/EVSDCardHelper.h"
#include "import/ui/EVEchovaneSWUpdate.h"
#include "services/ScriptedUserInterface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Fixture that serves one firmware file and an update list from the loopback server, and wires the
// window's services to it with no card mounted, a temporary downloads folder, and a URL opener
// that only records its argument.
class FirmwareWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The checksum in the list is computed from the same bytes that the route at 148 serves,
        // so the download checked in the first test matches it; the file's URL is resolved against
        // the server's own address so that it points back at that route.
        const QString md5 = CocoaCryptoHashing::md5HexHash(m_firmware);
        const QByteArray file = m_server.url().resolved(QUrl(QStringLiteral("fw/ev3_31.bin")))
                                    .toString()
                                    .toUtf8();
        m_server.setRoute("/fw/ev3_31.bin", m_firmware);
        // Two entries, so entries() has size 2 after listing; the tests only select row 0, the
        // entry whose URL and checksum point at the loopback file.
        m_server.setRoute(
            "/echovane/evupdate-de.xml",
            "<?xml version=\"1.0\"?><updates>"
            "<update><evversion>3</evversion><version>3.1</version>"
            "<desc>Longer battery life in timer mode</desc><url>" + file + "</url><md5>"
                + md5.toUtf8() + "</md5></update>"
            "<update><evversion>1</evversion><version>1.9</version>"
            "<desc>Last firmware of the first generation</desc>"
            "<url>https://maker.example/fw/ev1_19.bin</url><md5>00</md5></update>"
            "</updates>");
        m_services.ui = &m_ui;
        m_services.network = &m_network;
        m_services.cards = &m_cards;  // no card mounted
        m_services.makerSite = m_server.url();
        m_services.downloadsFolder = m_downloads.path();
        // Recording instead of opening lets the test check at 190 and 191 where showMoreInfo
        // points.
        m_services.openUrl = [this](const QUrl &url) { m_opened << url; };
    }

    // A 5 byte prefix followed by 5000 filler bytes, 5005 bytes in all.
    QByteArray m_firmware = QByteArray("EVFW3") + QByteArray(5000, '\x11');
    LoopbackHttpServer m_server;
    QNetworkAccessManager m_network;
    // The volume lister always returns an empty list, so the helper finds no card.
    EVSDCardHelper m_cards{[] { return QList<MountedVolume>(); }};
    ScriptedUserInterface m_ui;
    QTemporaryDir m_downloads;
    QList<QUrl> m_opened;
    FirmwareUpdateServices m_services;
};

TEST_F(FirmwareWindowTest, ListsRemindsAndKeepsTheCheckedFileWithoutACard)
{
    EVEchovaneSWUpdate window(m_services);
    std::optional<ImportAlert> step;
    QObject::connect(&window, &EVEchovaneSWUpdate::stepFinished,
                     [&step](const ImportAlert &p) { step = p; });
    window.showWindow();
    // Listing runs asynchronously, so the test polls until stepFinished has delivered a step.
    ASSERT_TRUE(waitUntil([&step] { return step.has_value(); }));
    ASSERT_EQ(window.entries().size(), 2);
    // Exactly one alert after listing: the reminder.
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_EQ(m_ui.alerts().first().title, QStringLiteral("Please be reminded"));

    window.showMoreInfo();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first().path(), QStringLiteral("/cnt-evupdate.html"));

    const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
    window.setSelectedRow(0);
    QApplication::processEvents();
    if (!out.isEmpty())
        EXPECT_TRUE(window.grab().toImage().save(
            QDir(out).filePath(QStringLiteral("recorder-firmware-update.png"))));

    // Cleared so that the wait at 202 sees the download's step and not the one left over from
    // listing.
    step.reset();
    window.downloadUpdate();
    ASSERT_TRUE(waitUntil([&step] { return step.has_value(); }));
    EXPECT_EQ(step->title, QStringLiteral("SDHC card not accessible"));
    EXPECT_EQ(m_ui.alerts().last().title, QStringLiteral("SDHC card not accessible"));
    // With no card present, the checked file stays in the downloads folder under the last segment
    // of its URL.
    QFile kept(QDir(m_downloads.path()).filePath(QStringLiteral("ev3_31.bin")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), m_firmware);
    EXPECT_FALSE(window.isBusy());
}

TEST_F(FirmwareWindowTest, BrokenListIsAParsingError)
{
    // Overrides the good list before the window is built; the truncated XML must produce an alert
    // that names its line.
    m_server.setRoute("/echovane/evupdate-de.xml", "<updates><update><url>");
    EVEchovaneSWUpdate window(m_services);
    std::optional<ImportAlert> step;
    QObject::connect(&window, &EVEchovaneSWUpdate::stepFinished,
                     [&step](const ImportAlert &p) { step = p; });
    window.showWindow();
    ASSERT_TRUE(waitUntil([&step] { return step.has_value(); }));
    EXPECT_EQ(step->title, QStringLiteral("Parsing Error!"));
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QStringLiteral("Line: 1")));
    EXPECT_TRUE(window.entries().isEmpty());
}

} // namespace
} // namespace tessivar::test
