// The frequency plot's logic: time axis and mapping, value columns and histogram, colour
// table, dot placement against its grid, pixel alignment, band and zoom geometry, and a
// whole build over small tables.

#include "analyses/plots/CallTableReader.h"
#include "analyses/plots/FrequencyDotLayer.h"
#include "analyses/plots/FrequencyPlotBuild.h"
#include "analyses/plots/FrequencyPlotGeometry.h"
#include "analyses/plots/FrequencyPlotValues.h"
#include "analyses/plots/FrequencyTimeAxis.h"
#include "analyses/plots/PixelAlign.h"
#include "base/SafeFile.h"
#include "model/ColorArchive.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// Builds a local date and time counted in days from one fixed date, so a night can be written as
// day 0 evening to day 1 morning.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 6, 10).addDays(day), QTime(hour, minute), Qt::LocalTime);
}

using Span = FrequencyTimeAxis::SessionSpan;

} // namespace

// Each case gives sessions, the labels the axis must show, and where recordings fall on it. With
// one night the unit is the hour after the reference: 22:10 lies 2 h 10 min after 20:00, giving
// 2.1667, and 05:00 next morning gives 9.0. With several nights the labels count days.
TEST(FrequencyTimeAxis, LabelsAndRecordingTimes)
{
    // showIntervals goes only to timeOfRecording; setupTimesArray builds the labels from the
    // sessions alone.
    const struct Case {
        const char *name;
        QList<Span> sessions;
        QStringList labels;
        bool showIntervals;
        QList<QDateTime> recordings;
        QList<double> times;
    } cases[] = {
        {"one night", {{at(0, 20, 40), at(1, 5, 55)}},
         {"20:00", "21:00", "22:00", "23:00", "00:00", "01:00", "02:00", "03:00", "04:00",
          "05:00", "06:00"},
         false, {at(0, 22, 10), at(1, 5, 0)}, {2.1667, 9.0}},
        {"two nights, nights only",
         {{at(0, 20), at(1, 6)}, {at(1, 20), at(2, 6)}},
         {"0", "1", "2", "3"}, false, {at(0, 22), at(1, 2), at(1, 22)}, {0.8333, 1.1667, 1.8333}},
        {"two nights, continuous days",
         {{at(1, 20), at(2, 6)}, {at(0, 20), at(1, 6)}},
         {"0", "1", "2", "3"}, true, {at(0, 22), at(1, 2), at(1, 22)}, {0.9167, 1.0833, 1.9167}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the reference kept when there is no session, as the next test
        // shows; here it stays empty.
        const FrequencyTimeAxis::Axis axis = FrequencyTimeAxis::setupTimesArray(c.sessions, {});
        EXPECT_EQ(axis.timesArray, c.labels);
        // Nights only: each hour from midnight is a twelfth of a unit, so 22:00 on day 0 gives 1 −
        // 2/12 = 0.8333 and 02:00 on day 1 gives 1.1667. Continuous days: hours since midnight of
        // the first day over 24, so 22:00 gives 0.9167. The sessions listed out of order still
        // give the same reference.
        for (int i = 0; i < c.recordings.size(); ++i)
            EXPECT_NEAR(FrequencyTimeAxis::timeOfRecording(c.recordings[i], axis.refDate,
                                                           int(c.sessions.size()),
                                                           c.showIntervals),
                        c.times[i], 0.001);
    }
}

TEST(FrequencyTimeAxis, EdgesOfTheAxis)
{
    // No session: two "00:00" labels, the reference stays.
    const QDateTime before = at(3, 12);
    const FrequencyTimeAxis::Axis none = FrequencyTimeAxis::setupTimesArray({}, before);
    EXPECT_EQ(none.timesArray, (QStringList{"00:00", "00:00"}));
    EXPECT_EQ(none.refDate, before);
    // The two labels span one unit of the axis.
    EXPECT_EQ(none.units(), 1);

    // A session that ends before midnight shows the evening up to 24:00.
    const FrequencyTimeAxis::Axis evening =
        FrequencyTimeAxis::setupTimesArray({{at(0, 20, 15), at(0, 23, 30)}}, {});
    // The first label is the session's start cut down to the whole hour, 20:15 giving 20:00, and
    // that hour is also the reference.
    EXPECT_EQ(evening.timesArray.first(), QStringLiteral("20:00"));
    EXPECT_EQ(evening.timesArray.last(), QStringLiteral("24:00"));
    EXPECT_EQ(evening.refDate, at(0, 20));
}

TEST(FrequencyPlotValues, ColumnsAndBands)
{
    // Every parameter choice reads the column of its title; none chosen reads "FMod".
    const QStringList &names = CallTableReader::columnNames();
    const QStringList titles{"Sfreq", "Efreq", "FMod", "FRmin", "Flastms"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(names[FrequencyPlotValues::valueColumn(i)], titles[i]);
    // A negative choice and a choice past the last title both fall back to FMod.
    EXPECT_EQ(names[FrequencyPlotValues::valueColumn(-1)], QStringLiteral("FMod"));
    EXPECT_EQ(names[FrequencyPlotValues::valueColumn(7)], QStringLiteral("FMod"));

    // band takes the whole kilohertz below the value: 45.6 is band 45 and 79.99 is band 79. The
    // maximum itself, negatives and NaN give -1, while 0.0 is band 0.
    const struct {
        double kHz;
        int band;
    } bands[] = {{45.6, 45}, {79.99, 79}, {80.0, -1}, {0.0, 0}, {-0.5, -1}, {-3, -1},
                 {std::nan(""), -1}};
    for (const auto &b : bands)
        EXPECT_EQ(FrequencyPlotValues::band(b.kHz, 80), b.band) << b.kHz;
    // bandCount rounds the maximum up, so 80.5 kHz needs 81 bands.
    EXPECT_EQ(FrequencyPlotValues::bandCount(80), 80);
    EXPECT_EQ(FrequencyPlotValues::bandCount(80.5), 81);

    // Each count is divided by the largest: with 4 as maximum, 2 becomes 0.5 and 1 becomes 0.25.
    EXPECT_EQ(FrequencyPlotValues::normalizeHisto({0, 2, 4, 1}),
              (std::vector<float>{0, 0.5f, 1.0f, 0.25f}));
    // Nothing below the maximum: every band empty, no division by zero.
    EXPECT_EQ(FrequencyPlotValues::normalizeHisto({0, 0, 0}), (std::vector<float>{0, 0, 0}));
}

// Each taxon gives abbreviation, genus, species colour and genus colour. A colour may be a
// "#rrggbb" text or ColorArchive bytes, as Ppip's blue shows.
TEST(FrequencyPlotValues, ColorTableAndDotColors)
{
    using FrequencyPlotValues::TaxonColors;
    const QRgb black = qRgb(0, 0, 0);
    const QByteArray blue = ColorArchive::archive(QColor(0, 0, 255));
    const FrequencyPlotValues::ColorTable table = FrequencyPlotValues::createColorTable({
        {"Pnat", "Pipistrellus", "#00ff00", "#0000aa"},
        {"Ppip", "Pipistrellus", "#ff0000", blue},
        {"Nnoc", "Nyctalus", {}, {}},           // no colours: black
        {"", "Myotis", "#123456", "#654321"},   // no abbreviation: only its genus
        {"Bbar", "", "#abcdef", "#fedcba"},     // no genus: only its abbreviation
        {"Xbad", "Badgenus", "not a colour", {}},
    });
    // An abbreviation takes its taxon's species colour.
    EXPECT_EQ(table.value("Ppip"), qRgb(255, 0, 0));
    // The genus takes the genus colour of its last taxon by abbreviation.
    EXPECT_EQ(table.value("Pipistrellus"), qRgb(0, 0, 255));
    // Nnoc has no colours, so both its abbreviation and its genus map to black.
    EXPECT_EQ(table.value("Nnoc"), black);
    EXPECT_EQ(table.value("Nyctalus"), black);
    EXPECT_EQ(table.value("Myotis"), qRgb(0x65, 0x43, 0x21));
    EXPECT_EQ(table.value("Bbar"), qRgb(0xab, 0xcd, 0xef));
    // A colour text that does not parse also gives black.
    EXPECT_EQ(table.value("Xbad"), black);
    // The Myotis row, having no abbreviation, adds no entry under an empty key.
    EXPECT_FALSE(table.contains(QString()));

    // The species colour comes from the first abbreviation in the species text, Ppip rather than
    // Nnoc. The genus colour comes from the first name in the genus list.
    const auto colors =
        FrequencyPlotValues::dotColors(table, "Ppip 80%, Nnoc 20%", "Nyctalus, Pipistrellus");
    EXPECT_EQ(colors.species, qRgb(255, 0, 0));
    EXPECT_EQ(colors.genus, black);  // the first genus named
    // forChoice picks the colour the plot uses: Black gives black whatever the table holds, and
    // SpeciesColor gives the species colour.
    EXPECT_EQ(colors.forChoice(FrequencyPlotValues::Black), black);
    EXPECT_EQ(colors.forChoice(FrequencyPlotValues::SpeciesColor), qRgb(255, 0, 0));
    // An abbreviation missing from the table and an empty genus list both fall back to black.
    const auto unknown = FrequencyPlotValues::dotColors(table, "Zzzz 50%", {});
    EXPECT_EQ(unknown.species, black);
    EXPECT_EQ(unknown.genus, black);
}

// Both layers are 800 by 400 with dots 4 wide; the third argument makes the dots translucent.
TEST(FrequencyDotLayer, OpaqueAndTranslucentDots)
{
    FrequencyDotLayer opaque(QSizeF(800, 400), 4.0, false);
    FrequencyDotLayer translucent(QSizeF(800, 400), 4.0, true);
    for (int i = 0; i < 10; ++i) {
        opaque.place({100, 200}, 0, qRgb(1, 2, 3));
        translucent.place({100, 200}, 0, qRgb(1, 2, 3));
    }
    // An opaque layer keeps one dot when later points fall inside an existing frame. That frame
    // starts 2 left of and 2 above the point, so (100, 200) gives (98, 198).
    ASSERT_EQ(opaque.dots().size(), 1u);
    EXPECT_EQ(opaque.dots()[0].opacity, 1.0f);
    EXPECT_EQ(opaque.dots()[0].x, 98.0f);
    EXPECT_EQ(opaque.dots()[0].y, 198.0f);
    // A translucent layer keeps every placement, each at opacity 0.3.
    ASSERT_EQ(translucent.dots().size(), 10u);
    for (const FrequencyDot &dot : translucent.dots())
        EXPECT_FLOAT_EQ(dot.opacity, 0.3f);

    // Opaque dots: a point outside the layer adds nothing; translucent ones always add.
    for (const QPointF p : {QPointF(-0.5, 10), QPointF(800, 10), QPointF(10, 400)}) {
        opaque.place(p, 1, 0);
        translucent.place(p, 1, 0);
    }
    EXPECT_EQ(opaque.dots().size(), 1u);
    EXPECT_EQ(translucent.dots().size(), 13u);
    // The frame's right and top edges are outside it.
    EXPECT_EQ(opaque.dotAt({101.99, 201.99}), 0);
    EXPECT_EQ(opaque.dotAt({102, 200}), -1);
    EXPECT_EQ(opaque.dotAt({100, 202}), -1);
}

// The layer's grid lookup must place the same dots, in the same order, as checking each point
// against every frame placed so far. dotAt must also agree with dotAtByScan.
TEST(FrequencyDotLayer, GridPlacesLikeAScanOfEveryDot)
{
    // The rule itself, looking at every dot placed so far.
    const auto bruteForce = [](const QList<QPointF> &points, QSizeF size, double width) {
        std::vector<QRectF> frames;
        for (const QPointF &p : points) {
            // Points outside the layer, its right and bottom edges included, add no frame.
            if (!(p.x() >= 0 && p.x() < size.width() && p.y() >= 0 && p.y() < size.height()))
                continue;
            bool covered = false;
            // A point inside any earlier frame is covered; a frame is width wide and 4 high, with
            // open right and bottom edges.
            for (const QRectF &f : frames) {
                if (p.x() >= f.left() && p.x() < f.left() + width && p.y() >= f.top()
                    && p.y() < f.top() + 4) {
                    covered = true;
                    break;
                }
            }
            if (!covered)
                frames.push_back(QRectF(float(p.x() - 2), float(p.y() - 2), width, 4));
        }
        return frames;
    };
    // Widths from the height of 4 down to 0.37 exercise the grid with narrow frames.
    for (const double width : {4.0, 1.0, 0.37}) {
        SCOPED_TRACE(width);
        // A fixed seed makes every run place the same points.
        QRandomGenerator random(7);
        QList<QPointF> points;
        for (int i = 0; i < 10000; ++i)
            points.append({random.bounded(420.0) - 10, random.bounded(220.0) - 10});
        FrequencyDotLayer layer(QSizeF(400, 200), width, false);
        for (const QPointF &p : std::as_const(points))
            layer.place(p, 0, 0);
        const std::vector<QRectF> expected = bruteForce(points, QSizeF(400, 200), width);
        ASSERT_EQ(layer.dots().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(layer.dots()[i].x, float(expected[i].left()));
            EXPECT_EQ(layer.dots()[i].y, float(expected[i].top()));
        }
        // Look-ups also reach 5 beyond each edge of the layer.
        for (int i = 0; i < 2000; ++i) {
            const QPointF p(random.bounded(410.0) - 5, random.bounded(210.0) - 5);
            EXPECT_EQ(layer.dotAt(p), layer.dotAtByScan(p));
        }
    }
}

TEST(PixelAlign, StrokesPointsAndRects)
{
    using namespace PixelAlign;
    // A width of 1 moves a point to pixel centres, 10.2 to 10.5 and 3.7 to 3.5; a width of 2
    // rounds it to whole pixels.
    EXPECT_EQ(pixelAlignPoint({10.2, 3.7}, 1), QPointF(10.5, 3.5));
    EXPECT_EQ(pixelAlignPoint({10.2, 3.7}, 2), QPointF(10.0, 4.0));
    // The stroke rounds the width to a whole number, at least 1: 0.5 gives 1, 1.5 gives 2, and 2.6
    // gives 3. The half-stroke is 0.5 only for widths 1 and 3 here; 1.4 strokes as 1 yet gives 0.
    const struct {
        double width, stroke, half;
    } cases[] = {{0.5, 1, 0}, {1.4, 1, 0}, {2.6, 3, 0}, {1.5, 2, 0}, {1, 1, 0.5},
                 {2, 2, 0},     {3, 3, 0.5}};
    for (const auto &c : cases) {
        EXPECT_EQ(pixelAlignStroke(c.width), c.stroke) << c.width;
        EXPECT_EQ(pixelAlignPixelizedHalfStroke(c.width), c.half) << c.width;
    }
    // The corner aligns like a point and the size rounds, 5.6 to 6 and 2.2 to 2.
    EXPECT_EQ(pixelAlignRect(QRectF(10.2, 3.7, 5.6, 2.2), 1), QRectF(10.5, 3.5, 6, 2));
}

TEST(FrequencyPlotZoom, BandsAnchorAndScale)
{
    // A band zooms only when wider than 10: exactly 10.0 does not, 10.5 does.
    EXPECT_FALSE(FrequencyPlotZoom::zoomsIn(QRectF(50, 0, 10.0, 300)));
    EXPECT_TRUE(FrequencyPlotZoom::zoomsIn(QRectF(50, 0, 10.5, 300)));
    // Dragged leftwards and downwards: the same band.
    EXPECT_TRUE(FrequencyPlotZoom::zoomsIn(QRectF(60, 300, -10.5, -300)));
    // Negative sizes are turned round: from 300 leftwards by 200 becomes left 100, width 200.
    EXPECT_EQ(FrequencyPlotZoom::normalizedBand(QRectF(300, 200, -200, -50)),
              QRectF(100, 150, 200, 50));

    // A band from 100 to 300 is a quarter of an 800 wide view, so the scale is 4. The second band
    // is the first one dragged the other way.
    for (const QRectF band : {QRectF(100, 0, 200, 500), QRectF(300, 500, -200, -500)}) {
        const FrequencyPlotZoom zoom = FrequencyPlotZoom::forBand(band, 800);
        EXPECT_DOUBLE_EQ(zoom.anchorX, 0.25);
        EXPECT_DOUBLE_EQ(zoom.scale, 4);
        // dotWidth gives 1 at this scale.
        EXPECT_DOUBLE_EQ(zoom.dotWidth(), 1.0);
        // The band's edges go to the view's edges.
        EXPECT_DOUBLE_EQ(zoom.toView(100, 800), 0);
        EXPECT_DOUBLE_EQ(zoom.toView(300, 800), 800);
        // Here toView is x × 4 − 400, so view 400 maps back to layer 200.
        EXPECT_DOUBLE_EQ(zoom.toLayer(400, 800), 200);
        // The layer becomes 800 × 4 = 3200 wide and starts at −100 × 4 = −400, keeping its height.
        EXPECT_EQ(zoom.layerFrame(QSizeF(800, 500)), QRectF(-400, 0, 3200, 500));
    }
    // A default zoom leaves the layer frame equal to the view.
    EXPECT_EQ(FrequencyPlotZoom().layerFrame(QSizeF(800, 500)), QRectF(0, 0, 800, 500));
}

namespace {

// A table as the writer makes it: header, then each call on a line of its own begun by a
// line feed; "FMod" holds `fmod`, "Sfreq" 10 kHz more.
QByteArray table(const QList<QByteArray> &fmods)
{
    // The header is the reader's own column names joined by tabs.
    QByteArray text = CallTableReader::columnNames().join(QLatin1Char('\t')).toLatin1();
    for (const QByteArray &fmod : fmods) {
        // 109 fields of "0": field 0 holds a file name, field 1 a genus, and field 8 the value the
        // build reads.
        QList<QByteArray> fields(109, "0");
        fields[0] = "a.raw";
        fields[1] = "Pipistrellus";
        fields[8] = fmod;
        // Each row begins with a line feed, so the text does not end with one.
        text += '\n' + fields.join('\t');
    }
    return text;
}

} // namespace

// callFrequencies reads one column of a call table. run reads every source, counts calls per band,
// and places one dot per call on the layer.
TEST(FrequencyPlotBuild, ReadsCountsAndPlaces)
{
    QTemporaryDir dir;
    // Writes into the temporary folder and returns the path.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFileAtomically(path, bytes).ok());
        return path;
    };
    // Decimal commas; a line cut before the column and an empty last line are passed over.
    const QString a = write("a.csv", table({"45,6", "45,2", "79,99", "80", "-3"})
                                         + "\na.raw\tPipistrellus\t3\n");
    const QString b = write("b.csv", table({"20"}));
    // Range plays no part here: 80 and -3 come back with the rest.
    EXPECT_EQ(FrequencyPlotBuild::callFrequencies(a, 8),
              (std::vector<float>{45.6f, 45.2f, 79.99f, 80.0f, -3.0f}));
    // A missing file gives an empty list.
    EXPECT_TRUE(FrequencyPlotBuild::callFrequencies(dir.filePath("none.csv"), 8).empty());

    FrequencyPlotInput input;
    FrequencyPlotSource first;
    first.tablePath = a;
    first.time = 1.0;
    first.colors.species = qRgb(255, 0, 0);
    // A source whose table is missing adds nothing but still holds index 1.
    FrequencyPlotSource missing;
    missing.tablePath = dir.filePath("none.csv");
    FrequencyPlotSource second;
    second.tablePath = b;
    second.time = 2.5;
    input.sources = {first, missing, second};
    // x is time × 100 and y is kHz × 10, on a layer 1000 wide and 800 high.
    input.layerSize = QSizeF(1000, 800);
    input.xScale = 100;
    input.yScale = 10;
    input.colorChoice = FrequencyPlotValues::SpeciesColor;
    const FrequencyPlotResult result = FrequencyPlotBuild::run(input);

    // The histogram has 80 bands. Band 45 holds two calls and so becomes 1.0; bands with a single
    // call become 0.5.
    ASSERT_EQ(result.histogram.size(), 80u);
    EXPECT_EQ(result.histogram[45], 1.0f);  // 45.6 and 45.2
    EXPECT_EQ(result.histogram[79], 0.5f);
    EXPECT_EQ(result.histogram[20], 0.5f);
    // The call count includes 80 and -3, which have no band.
    EXPECT_EQ(result.calls, 6);
    // Opaque dots: 80 kHz lies at the layer's top edge and -3 below it: no dot; 45.6 and
    // 45.2 are 4 units apart.
    ASSERT_EQ(result.dots.size(), 4u);
    // 45.6 kHz at time 1.0 gives x = 100 − 2 = 98 and y = 456 − 2 = 454.
    EXPECT_EQ(result.dots[0].x, 98.0f);
    EXPECT_EQ(result.dots[0].y, 454.0f);
    EXPECT_EQ(result.dots[0].color, qRgb(255, 0, 0));
    EXPECT_EQ(result.dots[0].recording, 0);
    // The 20 kHz call at time 2.5 gives x = 250 − 2 = 248. The recording index is the source's
    // place in the list, so the missing source still counts.
    EXPECT_EQ(result.dots[3].x, 248.0f);
    EXPECT_EQ(result.dots[3].recording, 2);
    // The second source sets no colours, so its dot is black.
    EXPECT_EQ(result.dots[3].color, qRgb(0, 0, 0));

    // Nothing below the maximum: an empty histogram, not a division by zero.
    input.maxFreq = 10;
    const FrequencyPlotResult high = FrequencyPlotBuild::run(input);
    // With a maximum of 10 every call lies at or above it, so all 10 bands are zero.
    EXPECT_EQ(high.histogram, std::vector<float>(10, 0.0f));
}
