/*
 * Tests how CallParameterData turns two chosen columns of call tables into plot points, finds and
 * widens their bounds, formats and exports them, and gathers sources from a document. Tables come
 * either from EVCSVExporter, written through the CallParameterRead fixture into a temporary
 * folder, or from raw bytes for broken input. Each read gets sources built by `source` and column
 * indices, and `pointsOf` reduces the result to plain coordinates for comparison. The bounds and
 * formatting tests call static helpers only, while the gather test builds sessions, recordings,
 * species and taxa in a fresh document.
 */
#include "analyses/plots/CallParameterData.h"
#include "analyses/plots/CallTableReader.h"
#include "base/SafeFile.h"
#include "mainwindow/DocumentFixture.h"
#include "model/ColorArchive.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "sound/EVCSVExporter.h"
#include "store/ObjectContext.h"

#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// These match the indices the column-name test in CallTableReaderTest expects for "Dur" (3) and
// "Efreq" (5), so the reads below pick duration against end frequency.
constexpr int Dur = 3, Sfreq = 4, Efreq = 5;

// A call of the writer: duration `size` ms, start and end frequency in kHz, its track
// falling evenly between them (which fills the histogram bins it passes).
QVariantMap call(int number, float size, float start, float end)
{
    QVariantMap c{{QStringLiteral("Call"), number},       {QStringLiteral("Size"), size},
                  {QStringLiteral("SFreq"), start},       {QStringLiteral("EFreq"), end},
                  {QStringLiteral("Start"), 10.0f * float(number)},
                  {QStringLiteral("filename"), QStringLiteral("a.raw")},
                  {QStringLiteral("species"), QStringLiteral("Nyctalus noctula")}};
    // The track gets ten points per millisecond of size. For example, call(1, 3.0f, 60, 41) gives
    // n = 30, Freq1 = 60, and Freq30 = 60 - 19 * 29 / 30 ≈ 41.63, so the track stops just short of
    // `end`.
    const int n = int(size * 10);
    for (int i = 0; i < n; ++i) {
        // Track keys are numbered from 1, and the time of each point grows by 0.1 per step.
        c.insert(QStringLiteral("Freq%1").arg(i + 1),
                 start - (start - end) * float(i) / float(n));
        c.insert(QStringLiteral("Time%1").arg(i + 1), 0.1f * float(i + 1));
    }
    return c;
}

// Only the table path and the file name are set; every other field of the source keeps its
// default, so it has no recording, cache or colours.
CallParameterSource source(const QString &path, const QString &file = QStringLiteral("a.raw"))
{
    CallParameterSource s;
    s.tablePath = path;
    s.file = file;
    return s;
}

// Keeps only x and y, so the comparisons ignore anything else a point carries.
QList<QPointF> pointsOf(const CallParameterData &data)
{
    QList<QPointF> points;
    for (const CallParameterPoint &p : data.points())
        points.append({p.x, p.y});
    return points;
}

// Each test gets its own temporary folder, removed with the fixture. The helpers use EXPECT rather
// than ASSERT because gtest's ASSERT macros cannot be used in functions that return a value.
class CallParameterRead : public ::testing::Test {
protected:
    // With the default German locale the exporter writes decimal commas, so tests pass a US locale
    // to get decimal points.
    QString table(const QString &name, const QVariantList &calls,
                  const QLocale &locale = QLocale(QLocale::German, QLocale::Germany))
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(
            EVCSVExporter::dataExporter().exportCallMeasurements(calls, path, locale).ok());
        return path;
    }
    // Writes `content` byte for byte, so tests can feed truncated, CRLF or binary tables that the
    // exporter would never produce.
    QString bytes(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(writeFileAtomically(path, content).ok());
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

// Durations and end frequencies come back unchanged whether the table was written with decimal
// commas or decimal points, for example 3.2 and 41.75 for the first call.
TEST_F(CallParameterRead, CommaAndPointTablesGiveTheSamePointsAndNoHeaderPoint)
{
    const QVariantList calls{call(1, 3.2f, 60, 41.75f), call(2, 4.0f, 55, 40)};
    const QString comma = table(QStringLiteral("comma.csv"), calls);
    const QString point = table(QStringLiteral("point.csv"), calls,
                                QLocale(QLocale::English, QLocale::UnitedStates));
    // In both tables the first call must give the first point, so source order and call order are
    // kept.
    for (const QString &path : {comma, point}) {
        const auto data = CallParameterData::read({source(path)}, Dur, Efreq);
        EXPECT_EQ(pointsOf(data), (QList<QPointF>{{3.2f, 41.75f}, {4, 40}}))
            << path.toStdString();
    }
    // The header never becomes a point, whichever two columns are chosen.
    for (int x : {0, 3, 14, 108})
        for (int y : {1, 5, 60})
            for (const CallParameterPoint &p :
                 CallParameterData::read({source(comma)}, x, y).points())
                EXPECT_TRUE(p.x != 0 && p.y != 0);
}

// A point needs both coordinates non-zero. Text columns read as 0, and so does a histogram bin the
// track never passes, so either one drops the whole row.
TEST_F(CallParameterRead, TextColumnsAndZeroBinsGiveNoPoint)
{
    // The call falls from 60 to 41 kHz: bin X20 stays empty, X50 is filled.
    const QString path = table(QStringLiteral("a.csv"), {call(1, 3.0f, 60, 41)});
    const int x20 = CallTableReader::columnIndex(QStringLiteral("X20"));
    const int x50 = CallTableReader::columnIndex(QStringLiteral("X50"));
    // Column 0 holds the file name as text, so every x is 0 and no row survives.
    EXPECT_TRUE(CallParameterData::read({source(path)}, 0, Efreq).isEmpty());   // "Datei"
    EXPECT_TRUE(CallParameterData::read({source(path)}, Dur, 1).isEmpty());     // "Art"
    // X20 stays empty because the falling track never goes below 41 kHz, so every y read from it
    // is 0.
    EXPECT_TRUE(CallParameterData::read({source(path)}, Dur, x20).isEmpty());
    EXPECT_EQ(CallParameterData::read({source(path)}, Dur, x50).points().size(), 1);
    EXPECT_EQ(CallParameterData::read({source(path)}, Sfreq, Efreq).points().size(), 1);
}

// Hand-written tables: the last line of `good` has no line feed but still counts, "2,5" reads as
// 2.5, and the last line of `cut` ends in column 4, before Efreq in column 5, so it is dropped.
TEST_F(CallParameterRead, MissingTruncatedAndBinaryTablesGiveWhatIsComplete)
{
    const QString good = bytes(QStringLiteral("good.csv"), "h\th\th\tDur\tS\tEfreq\n"
                                                           "a\tx\t1\t2,5\t50\t40\n"
                                                           "a\tx\t2\t3\t50\t41");
    const QString crlf = bytes(QStringLiteral("crlf.csv"), "h\th\th\tDur\tS\tEfreq\r\n"
                                                           "a\tx\t1\t2,5\t50\t40\r\n");
    const QString cut = bytes(QStringLiteral("cut.csv"), "h\th\th\tDur\tS\tEfreq\n"
                                                         "a\tx\t1\t2,5\t50\t40\n"
                                                         "a\tx\t2\t3\t5");
    const QString binary =
        bytes(QStringLiteral("bin.csv"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    // Unreadable sources (binary bytes, a missing file, an empty path, a folder) yield no points
    // instead of failing the read.
    const struct {
        const char *name;
        CallParameterSource source;
        QList<QPointF> points;
    } cases[] = {
        {"complete, no final line feed", source(good), {{2.5, 40}, {3, 41}}},
        {"CRLF", source(crlf), {{2.5, 40}}},
        {"cut before the chosen column", source(cut), {{2.5, 40}}},
        {"binary", source(binary), {}},
        {"missing", source(m_dir.filePath(QStringLiteral("none.csv"))), {}},
        {"invalid folder", source(QString()), {}},
        {"a folder", source(m_dir.path()), {}},
    };
    // Each case is read on its own, so one bad source cannot hide points from another.
    for (const auto &c : cases)
        EXPECT_EQ(pointsOf(CallParameterData::read({c.source}, Dur, Efreq)), c.points)
            << c.name;
}

// Sources keep their order whatever the number of threads, and every point knows its own.
TEST_F(CallParameterRead, ParallelReadKeepsTheSourceOrder)
{
    // Each source gets different durations (1 + i and 1.5 + i), so any reordering between sources
    // would change the point list.
    QList<CallParameterSource> sources;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("r%1.raw").arg(i);
        sources.append(source(table(QStringLiteral("r%1.csv").arg(i),
                                    {call(1, 1.0f + i, 50, 40), call(2, 1.5f + i, 50, 40)}),
                              name));
    }
    // The two reads differ only in the final argument, 1 or 4, which the test's own comment calls
    // the number of threads.
    const auto one = CallParameterData::read(sources, Dur, Efreq, {}, {}, 1);
    const auto four = CallParameterData::read(sources, Dur, Efreq, {}, {}, 4);
    // 40 sources with two calls each give 80 points.
    ASSERT_EQ(one.points().size(), 80);
    EXPECT_EQ(pointsOf(one), pointsOf(four));
    // Source i gives points 2i and 2i + 1, so point i must trace back to the file of source i / 2.
    for (qsizetype i = 0; i < four.points().size(); ++i)
        EXPECT_EQ(four.sourceOf(four.points()[i]).file, QStringLiteral("r%1.raw").arg(i / 2));
}

// Each bound moves 5 outward from the data, but the lower bound stops at 0 when the data start at
// or above 0. For example, 12..30 gives 7..35, -2..4 gives -7..9, 3.2 gives 0 instead of -1.8, and
// a single value 0.5 gives 0..5.5.
TEST(CallParameterBoundsTest, LowerBoundsAndUpperBounds)
{
    const struct {
        float smallest;
        float largest;
        float low;
        float high;
    } cases[] = {{3.2f, 9, 0, 14}, {5.0f, 9, 0, 14}, {12, 30, 7, 35}, {-2, 4, -7, 9},
                 {20, 50, 15, 55}, {0.5f, 0.5f, 0, 5.5f}};
    for (const auto &c : cases) {
        // Each point has equal x and y, so both axes must get the same bounds.
        const auto b = CallParameterData::boundsOf({{c.smallest, c.smallest, 0},
                                                    {c.largest, c.largest, 0}});
        EXPECT_FLOAT_EQ(b.minX, c.low) << c.smallest;
        EXPECT_FLOAT_EQ(b.maxX, c.high) << c.largest;
        EXPECT_FLOAT_EQ(b.minY, c.low) << c.smallest;
        EXPECT_FLOAT_EQ(b.maxY, c.high) << c.largest;
    }
    // With no points the bounds default to -5..5 on both axes.
    const auto empty = CallParameterData::boundsOf({});
    EXPECT_EQ(QList<float>({empty.minX, empty.maxX, empty.minY, empty.maxY}),
              QList<float>({-5, 5, -5, 5}));
}

TEST(CallParameterBoundsTest, ZoomedOutToMultiplesOfFive)
{
    const struct {
        CallParameterBounds in;
        CallParameterBounds out;
    } cases[] = {{{7, 35, 0, 56.5f}, {5, 35, 0, 60}},
                 {{-7, 9, 15, 55}, {-10, 10, 15, 55}},
                 {{-5, 5, -5, 5}, {-5, 5, -5, 5}},
                 {{0, 12.2f, 3, 4}, {0, 15, 0, 5}}};
    for (const auto &c : cases) {
        const auto b = CallParameterData::zoomedOut(c.in);
        EXPECT_EQ(QList<float>({b.minX, b.maxX, b.minY, b.maxY}),
                  QList<float>({c.out.minX, c.out.maxX, c.out.minY, c.out.maxY}))
            << c.in.minX << " " << c.in.maxX;
    }
}

// Numbers get at most two decimals with trailing zeros dropped and no thousands separator. The
// flag picks a decimal comma, 12.345f rounds up to 12.35, and -0.001 prints as "0" rather than
// "-0".
TEST(CallParameterExport, NumbersAndClipboardText)
{
    const struct {
        float value;
        const char *point;
        const char *comma;
    } numbers[] = {{3.0f, "3", "3"}, {12.5f, "12.5", "12,5"}, {12.345f, "12.35", "12,35"},
                   {1234.5f, "1234.5", "1234,5"}, {-0.001f, "0", "0"}, {0.05f, "0.05", "0,05"}};
    for (const auto &n : numbers) {
        EXPECT_EQ(CallParameterData::formatNumber(n.value, false), QLatin1String(n.point));
        EXPECT_EQ(CallParameterData::formatNumber(n.value, true), QLatin1String(n.comma));
    }
}

// The export starts with a header of "file" and the two column names, has one line per point, and
// ends with no final line break.
TEST_F(CallParameterRead, ExportsInBothFormsAndQuotedForCommaColumns)
{
    const QString path = table(QStringLiteral("a.csv"), {call(1, 3.2f, 60, 41.75f),
                                                          call(2, 4.0f, 55, 40)});
    const auto data = CallParameterData::read({source(path)}, Dur, Efreq);
    EXPECT_EQ(data.exportString(QStringLiteral(";"), true),
              QStringLiteral("file;Dur;Efreq\na.raw;3,2;41,75\na.raw;4;40"));
    EXPECT_EQ(data.exportArray(false),
              (QList<QStringList>{{"file", "Dur", "Efreq"}, {"a.raw", "3.2", "41.75"},
                                  {"a.raw", "4", "40"}}));

    // Decimal commas under "," columns are quoted, and a standard CSV reader reads them back.
    const QString text = data.exportString(QStringLiteral(","), true);
    // A field that holds the separator gets double quotes, so "3,2" stays one field under a comma
    // separator.
    EXPECT_EQ(text, QStringLiteral("file,Dur,Efreq\na.raw,\"3,2\",\"41,75\"\na.raw,4,40"));
    // The check needs python3 on the PATH; without it the test stops at waitForStarted.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nfor r in csv.reader(sys.stdin): "
                                 "print('|'.join(r))")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(text.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished());
    // trimmed() drops the line break that print adds after the last row.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("file|Dur|Efreq\na.raw|3,2|41,75\na.raw|4|40"));
}

// The sources as gathered from a document: table paths, caches and the colours of the
// assignment that comes first.
class CallParameterGather : public test::DocumentFixture {};

// Of a recording's species the one with the lowest order supplies the colours: order 1 is red and
// order 2 is green, and the expected colour is red.
TEST_F(CallParameterGather, PathsCachesAndColoursOfTheFirstAssignment)
{
    auto document = create();
    ASSERT_TRUE(document);
    ObjectContext &context = *document->managedObjectContext();
    // The first session's folder is created; the second session's folder never is, so its
    // recording gets no table path.
    const QString folder = m_dir.filePath(QStringLiteral("night1"));
    QDir().mkpath(folder);
    Session *session = Session::insert(context);
    ASSERT_TRUE(session->setFilelocation(folder).ok());
    Session *gone = Session::insert(context);
    ASSERT_TRUE(gone->setFilelocation(m_dir.filePath(QStringLiteral("nowhere"))).ok());

    const auto taxon = [&](const char *color) {
        Taxon *t = Taxon::insert(context);
        // The species colour is stored as the raw text "#ff0000" and the genus colour through
        // ColorArchive::archive, and readColor must read both forms as red.
        t->setSpeciesColor(QByteArray(color));
        t->setGenusColor(ColorArchive::archive(QColor(color)));
        return t;
    };
    Recording *two = Recording::insert(context);
    two->setFilename(QStringLiteral("rec.one.raw"));
    two->setMySession(session);
    two->setSpeciesCache(QStringLiteral("Nnoc 80%, Ppip 20%"));
    for (auto [order, color] : {std::pair{2, "#00ff00"}, std::pair{1, "#ff0000"}}) {
        Species *s = Species::insert(context);
        s->setOrderBy(order);
        s->setMyTaxon(taxon(color));
        s->setMyRecording(two);
    }
    Recording *none = Recording::insert(context);
    none->setFilename(QStringLiteral("b.wav"));
    none->setMySession(session);
    Recording *lost = Recording::insert(context);
    lost->setFilename(QStringLiteral("c.raw"));
    lost->setMySession(gone);

    const auto sources = CallParameterData::gather({two, none, lost});
    ASSERT_EQ(sources.size(), 3);
    // Only the last suffix is replaced, so "rec.one.raw" gives "rec.one.csv".
    EXPECT_EQ(sources[0].tablePath, QDir(folder).filePath(QStringLiteral("rec.one.csv")));
    EXPECT_EQ(sources[0].file, QStringLiteral("rec.one.raw"));
    EXPECT_EQ(sources[0].recording, two->objectId());
    EXPECT_EQ(sources[0].speciesCache, QStringLiteral("Nnoc 80%, Ppip 20%"));
    EXPECT_EQ(*ColorArchive::readColor(sources[0].speciesColor), QColor(255, 0, 0));
    EXPECT_EQ(*ColorArchive::readColor(sources[0].genusColor), QColor(255, 0, 0));
    // Neither taxon sets a group colour, so none is passed on.
    EXPECT_TRUE(sources[0].groupColor.isEmpty());
    EXPECT_EQ(sources[1].tablePath, QDir(folder).filePath(QStringLiteral("b.csv")));
    // A recording with no species and no cache gets empty colours and an empty cache, yet it still
    // gets a table path.
    EXPECT_TRUE(sources[1].speciesColor.isEmpty());
    EXPECT_TRUE(sources[1].speciesCache.isEmpty());
    EXPECT_TRUE(sources[2].tablePath.isEmpty());
}
