// Reading GPS files into the track outline: tracks, segments and waypoints with their times
// in every form receivers write, the outline's order and which points can be used, and
// files that are broken, hostile or too large.
#include "locations/geodata/GeoTreeModel.h"
#include "locations/geodata/GpxReader.h"
#include "locations/geodata/GpxTime.h"

#include "support/TempHome.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Resolves a file name inside the "locations" fixture folder.
QString gpx(const char *name)
{
    return fixturePath(QStringLiteral("locations/") + QString::fromLatin1(name));
}

// One line per node, indented by depth: "Point 49.2 11.2 402.5 21:00:00.000", with "-" for
// no time; usable points are marked "*".
void dump(const std::vector<std::unique_ptr<GeoObject>> &level, int depth, QStringList &out)
{
    // Pre-order walk: each node's line comes before its children's, indented two spaces per depth.
    // Doubles go through QString::arg, so 49.0 prints as "49" and a missing elevation as "0". A
    // timeMs that tests false prints "-".
    for (const auto &node : level) {
        QString line = QString(depth * 2, u' ') + node->name();
        if (node->isLeaf())
            line += QStringLiteral(" %1 %2 %3 %4%5")
                        .arg(node->latitude)
                        .arg(node->longitude)
                        .arg(node->elevation)
                        .arg(node->timeMs ? node->time().toString(QStringLiteral("HH:mm:ss.zzz"))
                                          : QStringLiteral("-"))
                        .arg(node->isUsable() ? QStringLiteral(" *") : QString());
        out << line;
        dump(node->children(), depth + 1, out);
    }
}

TEST(GpxReaderTest, TracksSegmentsAndWaypointsInTimeOrder)
{
    GpxReadResult read = GpxReader::readFile(gpx("tracks.gpx"));
    // The streamed message runs only when the assertion fails, which is when error is set.
    ASSERT_FALSE(read.error) << qPrintable(read.error->message());
    EXPECT_TRUE(read.contents.hasElevation);
    // The prefixed track point is not one of ours.
    EXPECT_EQ(read.contents.pointCount, 9);
    GeoTreeModel model;
    // The contents are moved into the model; read.contents is not used after this.
    model.setContents(std::move(read.contents));
    QStringList lines;
    dump(model.gpsPoints(), 0, lines);
    const QStringList expected{
        "Track",
        "  Tracksegm.",
        "    Point 49.2 11.2 402.5 21:00:00.000 *",
        // A point without an elevation element has 0.
        "    Point 49.21 11.21 0 21:01:00.500 *",
        "  Tracksegm.",
        // Sorted by time: 21:05:00.25 with a zero offset before 23:10 at +02:00.
        "    Point 49.23 11.23 0 21:05:00.250 *",
        "    Point 49.22 11.22 404 21:10:00.000 *",
        "Track",
        "  Tracksegm.",
        // No time element, and a clock time without a zone: neither can be used.
        "    Point 49 11 0 -",
        "    Point 49.01 11.01 0 -",
        "Track",
        "  Tracksegm.",
        // A latitude of exactly 0 cannot be used.
        "    Point 0 11.1 0 20:30:00.000",
        "    Point 49.11 11.11 0 20:31:00.000 *",
        "Waypoint 49.3 11.3 0 19:00:00.000 *",
    };
    // The joined text makes a failing comparison readable line by line.
    EXPECT_EQ(lines, expected) << qPrintable(lines.join('\n'));

    // Only usable points are selectable; their list follows the outline.
    const QModelIndex firstTrack = model.index(0, 0);
    EXPECT_FALSE(model.flags(firstTrack) & Qt::ItemIsSelectable);
    const QModelIndex segment = model.index(1, 0, firstTrack);
    // The selection mixes the waypoint (top-level row 3), both points of the first track's second
    // segment, the first of them again through column 2, and the track itself. The result holds
    // the three points once each in outline order. The duplicate adds nothing, and the track
    // contributes none of its points.
    QModelIndexList all{model.index(3, 0), model.index(1, 0, segment), model.index(0, 0, segment),
                        model.index(0, 2, segment), firstTrack};
    std::vector<const GeoObject *> points = model.usablePoints(all);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0]->latitude, 49.23);
    EXPECT_DOUBLE_EQ(points[1]->latitude, 49.22);
    EXPECT_DOUBLE_EQ(points[2]->latitude, 49.30);
    // A point's parent is the segment index it was created under.
    EXPECT_EQ(model.parent(model.index(0, 0, segment)), segment);
    // The six starred lines in the dump: 2 + 2 in the first track, 1 in the third, and the
    // waypoint.
    EXPECT_EQ(GeoObject::usablePoints(model.gpsPoints()).size(), 6u);
}

TEST(GpxReaderTest, WaypointsAloneServeAsPoints)
{
    GpxReadResult read = GpxReader::readFile(gpx("waypoints.gpx"));
    ASSERT_FALSE(read.error);
    EXPECT_FALSE(read.contents.hasElevation);
    // Sorted before picking, so points[0] is the earliest usable point; the file holds three
    // points, one of which is not usable.
    GeoObject::sortByTime(read.contents.gpsPoints);
    const auto points = GeoObject::usablePoints(read.contents.gpsPoints);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->kind(), GeoObject::Kind::Waypoint);
    EXPECT_DOUBLE_EQ(points[0]->latitude, 49.00);
    EXPECT_DOUBLE_EQ(points[1]->latitude, 49.02);
    EXPECT_EQ(read.contents.gpsPoints.size(), 3u);
}

TEST(GpxReaderTest, TimeForms)
{
    // 2024-05-01 20:00 UTC in milliseconds; every accepted form below must land on it or a few
    // milliseconds after it.
    const qint64 base = QDateTime(QDate(2024, 5, 1), QTime(20, 0), QTimeZone::utc())
                            .toMSecsSinceEpoch();
    // Fractions are cut to milliseconds (.123456 gives 123). Zones may be written as ±HH:MM, ±HHMM
    // or ±HH, so 22:30+0230 is 20:00 UTC, or as a trailing " UTC" or " GMT". A missing zone, an
    // impossible date or hour, an empty fraction, trailing letters and a +25:00 offset all give no
    // time.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"2024-05-01T20:00:00Z", base},
        {"2024-05-01T20:00:00.5Z", base + 500},
        {"2024-05-01T20:00:00.123456Z", base + 123},
        {"2024-05-01T22:00:00+02:00", base},
        {"2024-05-01T22:30:00+0230", base},
        {"2024-05-01T15:00:00-05", base},
        {"2024-05-01 20:00:00 UTC", base},
        {"2024-05-01 20:00:00 GMT", base},
        {"2024-05-01T20:00:00", std::nullopt},  // a clock time without a zone
        {"2024-02-30T20:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T20:00:00.Z", std::nullopt},
        {"2024-05-01T20:00:00Zulu", std::nullopt},
        {"2024-05-01T20:00:00+25:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    GpxTime reader;
    for (const auto &[text, ms] : cases)
        EXPECT_EQ(reader.read(QString::fromLatin1(text)), ms) << text;
}

TEST(GpxReaderTest, BadFilesNameTheFileAndTheProblem)
{
    TempHome home;
    // Over the cap without filling the disk: a sparse file.
    const QString huge = home.file("huge.gpx");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past MaxFileBytes is enough to trip the size check.
        ASSERT_TRUE(file.resize(GpxReader::MaxFileBytes + 1));
    }
    // An empty `problem` matches every message, since every string contains "". `atAPlace` expects
    // a line number, which parse errors have and file-level failures (size, missing, folder) do
    // not.
    struct Case {
        QString path;
        const char *problem;  // in the message
        bool atAPlace;        // with line and column
        qsizetype pointsKept;
    };
    const Case cases[] = {
        {gpx("not-xml.gpx"), "", true, 0},
        {gpx("empty.gpx"), "", true, 0},
        {gpx("truncated.gpx"), "", true, 2},
        {gpx("doctype.gpx"), "document type declaration", true, 0},
        {huge, "larger than 256 MB", false, 0},
        {home.file("missing.gpx"), "", false, 0},
        {home.path(), "folder", false, 0},
    };
    for (const Case &c : cases) {
        const GpxReadResult read = GpxReader::readFile(c.path);
        ASSERT_TRUE(read.error) << qPrintable(c.path);
        const QString message = read.error->message();
        // Every message begins with the path and ": ", whatever the failure.
        EXPECT_TRUE(message.startsWith(c.path + QStringLiteral(": "))) << qPrintable(message);
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.problem))) << qPrintable(message);
        EXPECT_EQ(read.error->line > 0, c.atAPlace) << qPrintable(message);
        EXPECT_FALSE(read.error->description.isEmpty()) << qPrintable(message);
        // Points read before a failure stay in the contents and are counted here.
        EXPECT_EQ(GeoObject::usablePoints(read.contents.gpsPoints).size(),
                  std::size_t(c.pointsKept))
            << qPrintable(message);
    }
}

TEST(GpxReaderTest, CancelledReadStopsWithoutAMessage)
{
    TempHome home;
    QFile file(home.file("long.gpx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<gpx><trk><trkseg>");
    // 5000 identical points make the read long enough to report progress more than twice.
    for (int i = 0; i < 5000; ++i)
        file.write("<trkpt lat=\"49\" lon=\"11\"><time>2024-05-01T20:00:00Z</time></trkpt>");
    file.write("</trkseg></trk></gpx>");
    file.close();
    CancellationSource source;
    int reports = 0;
    const GpxReadResult read =
        GpxReader::readFile(file.fileName(), source.token(), [&](qint64 done, qint64 total) {
            EXPECT_LE(done, total);
            if (++reports == 2)
                source.cancel();
        });
    ASSERT_TRUE(read.error);
    EXPECT_TRUE(read.error->cancelled);
    EXPECT_LT(read.contents.pointCount, 5000);
}

} // namespace
} // namespace tessivar::test
