// The recorder-card watcher on a fake mount list, the card button it drives, formatting
// on a disk-image file (never a real device), and the recorder software version check
// against a loopback feed.
#include "import/CardFormatter.h"
#include "import/CardHooks.h"
#include "import/EVSDCardHelper.h"
#include "import/EVSWCompare.h"
#include "mainwindow/document/NeighbourServices.h"
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Builds a mounted volume as the watcher sees it: a fixed device, a mount point made by appending
// the label to a fixed media folder, and the label. The last field is the removable flag, which
// the formatter tests below set per case. The default size of 31,914,983,424 bytes is the one the
// size text turns into "31 GB".
MountedVolume volume(const QString &label, qint64 size = 31'914'983'424)
{
    return {QStringLiteral("/dev/sdz1"), QStringLiteral("/media/ana/") + label, label, size,
            true};
}

// A label counts as the recorder's card only when it is the whole word in any letter case. A
// suffix (" 2", "1"), a prefix ("My ") or an empty label does not count.
TEST(CardWatcherTest, CardRuleAndSize)
{
    const struct {
        const char *label;
        bool card;
    } cases[] = {{"Echovane", true},    {"ECHOVANE", true},  {"echovane", true},
                 {"ECHOVANE 2", false}, {"ECHOVANE1", false}, {"", false},
                 {"My Echovane", false}};
    for (const auto &c : cases)
        EXPECT_EQ(EVSDCardHelper::isRecorderCardLabel(QString::fromUtf8(c.label)), c.card)
            << c.label;
    // Sizes are whole decimal gigabytes, cut down rather than rounded. 31,914,983,424 bytes is
    // 31.9 GB and shows as "31". 999,999,999 bytes is just under 1 GB and shows as "0".
    EXPECT_EQ(EVSDCardHelper::sizeText(31'914'983'424), QStringLiteral("31 GB"));
    EXPECT_EQ(EVSDCardHelper::sizeText(999'999'999), QStringLiteral("0 GB"));
}

TEST(CardWatcherTest, FakeMountListPostsAddedAndRemovedAndTheButtonFollows)
{
    // Starting with only a volume that fails the label rule shows that start-up finds no card and
    // posts nothing.
    QList<MountedVolume> mounted{volume(QStringLiteral("ECHOVANE 2"))};
    // The lambda captures the list by reference, so every rescan reads whatever the test has put
    // into it since.
    EVSDCardHelper watcher([&mounted] { return mounted; });
    NeighbourServices services;
    installCardHooks(services, watcher);
    QObject window;
    int redraws = 0;
    // The returned connection must be valid so it can be cut later. Each notification the button
    // gets adds one to the redraw count.
    const auto observation = services.observeCards(&window, [&redraws] { ++redraws; });
    ASSERT_TRUE(observation);
    QSignalSpy added(&watcher, &EVSDCardHelper::SDCardAdded);
    QSignalSpy removed(&watcher, &EVSDCardHelper::SDCardRemoved);

    // With no card, the button reads "---" and is disabled.
    services.startCardWatcher();
    EXPECT_FALSE(watcher.hasSDCard());
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(services.cardButtonState().title, QStringLiteral("---"));
    EXPECT_FALSE(services.cardButtonState().enabled);

    // Appending a card-labelled volume and rescanning posts one added signal. The button then
    // takes the card's size as its title and redraws once.
    mounted << volume(QStringLiteral("Echovane"));
    watcher.rescan();
    EXPECT_EQ(added.count(), 1);
    EXPECT_TRUE(added.first().isEmpty());  // no payload: receivers ask the watcher
    EXPECT_TRUE(watcher.hasSDCard());
    EXPECT_EQ(watcher.pathToSDCard(), QStringLiteral("/media/ana/Echovane"));
    EXPECT_TRUE(services.cardButtonState().enabled);
    EXPECT_EQ(services.cardButtonState().title, QStringLiteral("31 GB"));
    EXPECT_EQ(redraws, 1);

    // Signals go out only when the card comes or goes. A rescan of an unchanged list leaves the
    // counts as they were.
    watcher.rescan();  // nothing changed: nothing posted
    EXPECT_EQ(added.count(), 1);

    // Dropping the card posts one removed signal and clears the path. The size text keeps the last
    // card's value while the button goes back to "---".
    mounted.removeLast();
    watcher.rescan();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(watcher.hasSDCard());
    EXPECT_TRUE(watcher.pathToSDCard().isEmpty());
    EXPECT_EQ(watcher.sizeOfCard(), QStringLiteral("31 GB"));  // kept
    EXPECT_EQ(services.cardButtonState().title, QStringLiteral("---"));
    EXPECT_FALSE(services.cardButtonState().enabled);
    EXPECT_EQ(redraws, 2);

    // Once the observation is cut, no more redraws are counted. The button state still follows the
    // watcher: 7,948,206,080 bytes is 7.9 GB, so the title becomes "7 GB".
    QObject::disconnect(observation);
    mounted << volume(QStringLiteral("ECHOVANE"), 7'948'206'080);
    watcher.rescan();
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(services.cardButtonState().title, QStringLiteral("7 GB"));
}

// The test passes whatever the machine mounts, including nothing. It only checks that each entry
// read from the system table names a device under /dev/.
TEST(CardWatcherTest, SystemMountTableReadsWithoutFailing)
{
    // The machine's own table: whatever it holds, every entry is a block device.
    for (const MountedVolume &v : EVSDCardHelper::systemVolumes())
        EXPECT_TRUE(v.device.startsWith(QStringLiteral("/dev/"))) << v.device.toStdString();
}

// A FAT image standing in for the card: mkfs.fat writes the label at byte 71 of FAT32.
class CardFormatterTest : public ::testing::Test {
protected:
    // The test is skipped unless mkfs.fat is found in one of the two sbin folders given. Only
    // those folders are searched. The disk image is then created in the temporary folder and sized
    // to 64 MiB (67,108,864 bytes), the same size as the `64 << 20` the tests give the volume.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty())
            GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
        m_image = m_dir.filePath(QStringLiteral("card.img"));
        QFile image(m_image);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.resize(64LL * 1024 * 1024));
    }
    // Reads the first 90 bytes of the image and returns the 11-byte label field that starts at
    // offset 71. A label shorter than 11 bytes is space-padded, so "ECHOVANE" reads back with
    // three trailing spaces. It returns an empty array when the image cannot be opened.
    QByteArray label() const
    {
        QFile image(m_image);
        if (!image.open(QIODevice::ReadOnly))
            return {};
        return image.read(90).mid(71, 11);
    }
    // Unmount and eject only record a step naming the device, so no real device is touched.
    // Unmount returns a default Status, which the format test shows lets formatting go ahead.
    CardFormatter::Operations operations()
    {
        CardFormatter::Operations ops;
        ops.unmount = [this](const MountedVolume &card) {
            m_steps << QStringLiteral("unmount ") + card.device;
            return Status();
        };
        ops.eject = [this](const MountedVolume &card) {
            m_steps << QStringLiteral("eject ") + card.device;
        };
        return ops;
    }

    // Owns the image, so the image is deleted when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_image;
    // Unmount and eject steps in the order the formatter called them.
    QStringList m_steps;
};

TEST_F(CardFormatterTest, FormatsTheRecognisedCardAfterGoAheadThenEjects)
{
    // The volume's device is the image path, so formatting writes into the image file.
    QList<MountedVolume> mounted{{m_image, m_dir.filePath(QStringLiteral("mnt")),
                                  QStringLiteral("Echovane"), 64 << 20, true}};
    EVSDCardHelper watcher([&mounted] { return mounted; });
    watcher.rescan();
    CardFormatter formatter(watcher, operations());
    QSignalSpy finished(&formatter, &CardFormatter::finished);
    QStringList asked;
    // Any alert during this test is a failure. The title is reported in the failure message.
    const auto alert = [](const QString &title, const QString &) {
        ADD_FAILURE() << title.toStdString();
    };

    // Cancel: nothing runs.
    EXPECT_FALSE(formatter.formatAndEjectSDCard(
        [&](const QString &title, const QString &text) {
            // Declining records exactly the confirmation title and text. The call then returns
            // false with no unmount, no eject and the label unwritten.
            asked << title << text;
            return false;
        },
        alert));
    EXPECT_EQ(asked, (QStringList{CardFormatter::ConfirmTitle, CardFormatter::ConfirmText}));
    EXPECT_TRUE(m_steps.isEmpty());
    EXPECT_NE(label(), QByteArray("ECHOVANE   "));

    // Accepting returns true at once. The format itself ends later, reported by `finished` with a
    // success flag and a message, which is why the test waits up to 30 seconds.
    ASSERT_TRUE(formatter.formatAndEjectSDCard([](const QString &, const QString &) { return true; },
                                               alert));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
    // The volume's label was "Echovane", yet the image now holds it in upper case, padded to 11
    // bytes.
    EXPECT_EQ(label(), QByteArray("ECHOVANE   "));
    // Unmount comes before eject.
    EXPECT_EQ(m_steps,
              (QStringList{QStringLiteral("unmount ") + m_image, QStringLiteral("eject ") + m_image}));
}

// A card is refused when its label fails the rule or the volume is not removable. In both cases
// only the no-card alert is shown and the confirmation is never asked.
TEST_F(CardFormatterTest, RefusesWithoutARecognisedRemovableCard)
{
    const QByteArray before = label();
    const struct {
        const char *name;
        QString label;
        bool removable;
        QString title;
    } cases[] = {
        {"other volume only", QStringLiteral("ECHOVANE 2"), true, CardFormatter::NoCardTitle},
        {"fixed disk named like a card", QStringLiteral("ECHOVANE"), false,
         CardFormatter::NoCardTitle},
    };
    for (const auto &c : cases) {
        QList<MountedVolume> mounted{{m_image, m_dir.filePath(QStringLiteral("mnt")), c.label,
                                      64 << 20, c.removable}};
        EVSDCardHelper watcher([&mounted] { return mounted; });
        watcher.rescan();
        CardFormatter formatter(watcher, operations());
        QStringList alerts;
        bool asked = false;
        // The assignment yields true, so reaching the question would also approve the format. That
        // is why `asked` must stay false.
        EXPECT_FALSE(formatter.formatAndEjectSDCard(
            [&](const QString &, const QString &) { return asked = true; },
            [&](const QString &title, const QString &) { alerts << title; }))
            << c.name;
        EXPECT_FALSE(asked) << c.name;
        EXPECT_EQ(alerts, QStringList{c.title}) << c.name;
    }
    EXPECT_TRUE(m_steps.isEmpty());
    EXPECT_EQ(label(), before);

    // The card taken out while the question was up: nothing is formatted.
    QList<MountedVolume> mounted{{m_image, m_dir.filePath(QStringLiteral("mnt")),
                                  QStringLiteral("Echovane"), 64 << 20, true}};
    EVSDCardHelper watcher([&mounted] { return mounted; });
    watcher.rescan();
    CardFormatter formatter(watcher, operations());
    QStringList alerts;
    EXPECT_FALSE(formatter.formatAndEjectSDCard(
        [&](const QString &, const QString &) {
            // The card disappears between the question and the answer. The formatter checks the
            // watcher again after the go-ahead, finds no card, shows the no-card alert and runs no
            // step.
            mounted.clear();
            watcher.rescan();
            return true;
        },
        [&](const QString &title, const QString &) { alerts << title; }));
    EXPECT_EQ(alerts, QStringList{CardFormatter::NoCardTitle});
    EXPECT_TRUE(m_steps.isEmpty());
    EXPECT_EQ(label(), before);
}

// The evSW2 version is padded with spaces and sits beside an unrelated element. Parsing must
// therefore trim the text and ignore other children.
const QByteArray Feed = "<?xml version=\"1.0\"?>\n<feed>\n"
                        "  <evSW2><evversion> 2.31 </evversion><notes>x</notes></evSW2>\n"
                        "  <evSW3><evversion>3.1</evversion></evSW3>\n</feed>\n";

TEST(SoftwareVersionTest, FeedAndRules)
{
    const auto feed = EVSWCompare::parseFeed(Feed);
    ASSERT_TRUE(feed.has_value());
    EXPECT_EQ(feed->onlineSWVersion2, 2.31f);
    EXPECT_EQ(feed->onlineSWVersion3, 3.1f);
    // Cut-off XML and text that is not XML both give no feed.
    EXPECT_FALSE(EVSWCompare::parseFeed("<feed><evSW3>").has_value());
    EXPECT_FALSE(EVSWCompare::parseFeed("not xml at all").has_value());

    // Versions below 2 always count as current. Each 2.x and 3.x version is judged against the
    // feed entry for its own generation. These cases match an exact-equality rule: 2.3 and 3.05
    // are not current, and neither is 3.11, which is newer than 3.1.
    const struct {
        float version;
        bool current;
    } cases[] = {{1.08f, true}, {1.0f, true}, {2.31f, true}, {2.3f, false},
                 {3.1f, true},  {3.05f, false}, {3.11f, false}};
    for (const auto &c : cases)
        EXPECT_EQ(EVSWCompare::isCurrentVersion(c.version, feed), c.current) << c.version;
    // A feed that cannot be read: current.
    EXPECT_TRUE(EVSWCompare::isCurrentVersion(3.05f, std::nullopt));
    // The feed address keeps the scheme, host and port of the site given. It drops the site's path
    // and query and puts the fixed feed path in their place.
    EXPECT_EQ(EVSWCompare::feedAddress(QUrl(QStringLiteral("http://127.0.0.1:8080/x?y=1")))
                  .toString(),
              QStringLiteral("http://127.0.0.1:8080/Tessivar/Tessivar3Feed.xml"));
}

// Runs one comparison and waits up to 20 seconds for exactly one `answered` signal, passing 3000
// as its last argument. It returns the signal's first value, or false when nothing arrived.
bool askAbout(float version, const QUrl &site, bool hasInternet = true)
{
    EVSWCompare compare;
    QSignalSpy answered(&compare, &EVSWCompare::answered);
    compare.compare(version, hasInternet, site, 3000);
    EXPECT_TRUE(answered.wait(20000));
    EXPECT_EQ(answered.count(), 1);
    return !answered.isEmpty() && answered.first().first().toBool();
}

TEST(SoftwareVersionTest, AgainstALoopbackFeed)
{
    {
        LoopbackHttpServer server;
        server.setBody(Feed);
        // The feed's 3.x version and a pre-2 version answer current, while an older 3.x does not.
        // The server must have been asked for the feed path.
        EXPECT_TRUE(askAbout(3.1f, server.url()));
        EXPECT_FALSE(askAbout(3.05f, server.url()));
        EXPECT_TRUE(askAbout(1.08f, server.url()));
        ASSERT_FALSE(server.requestPaths().isEmpty());
        EXPECT_EQ(server.requestPaths().first(), QByteArray("/Tessivar/Tessivar3Feed.xml"));
    }
    {
        // When the feed cannot be read, whether the body is not XML or the server answers 404, the
        // answer is current, as with no feed at all.
        SCOPED_TRACE("unparsable feed: current");
        LoopbackHttpServer server;
        server.setBody("<html><body>maintenance");
        EXPECT_TRUE(askAbout(3.05f, server.url()));
        LoopbackHttpServer missing(LoopbackHttpServer::Mode::Answer, "HTTP/1.0 404 Not Found");
        EXPECT_TRUE(askAbout(3.05f, missing.url()));
    }
    {
        // When nothing listens on the address, or the server never answers, the answer is not
        // current, even for the version the feed would accept.
        SCOPED_TRACE("no connection: not current");
        EXPECT_FALSE(askAbout(3.1f, LoopbackHttpServer::unusedUrl()));
        LoopbackHttpServer silent(LoopbackHttpServer::Mode::Silent);
        EXPECT_FALSE(askAbout(3.1f, silent.url()));
        // Known to be offline: no request at all.
        LoopbackHttpServer server;
        server.setBody(Feed);
        // When the caller says there is no internet, the answer is not current and the server
        // receives no request at all.
        EXPECT_FALSE(askAbout(3.1f, server.url(), false));
        EXPECT_EQ(server.requestCount(), 0);
    }
}

} // namespace
} // namespace tessivar::test
