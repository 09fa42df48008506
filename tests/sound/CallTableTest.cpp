/*
 * Checks the tab-separated call table written by EVCSVExporter: the header, skipping of deleted
 * rows, the per-call measures (track end index, frequency mode histogram, flattest stretch, last
 * millisecond), locale formatting and whole-file writes. It also checks CallListFile's companion
 * paths, its property-list round trip and its errors. Calls are built as QVariantMap dictionaries
 * with keys Call, Size, SFreq, EFreq, Start, Freq<i> and Time<i>, matching what the exporter
 * reads.
 */
#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "sound/CallListFile.h"
#include "sound/EVCSVExporter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

// A call whose track points 1..n hold `freqs`; Size, SFreq and EFreq as given.
QVariantMap call(int number, float size, float sFreq, float eFreq, const QList<float> &freqs)
{
    // Start is 10 ms times the call number. Track point i sits at Time i × 0.1 ms, so points are
    // one tenth of a millisecond apart.
    QVariantMap c{{QStringLiteral("Call"), number},
                  {QStringLiteral("Size"), size},
                  {QStringLiteral("SFreq"), sFreq},
                  {QStringLiteral("EFreq"), eFreq},
                  {QStringLiteral("Start"), 10.0f * float(number)}};
    for (int i = 0; i < freqs.size(); ++i) {
        c.insert(QStringLiteral("Freq%1").arg(i + 1), freqs[i]);
        c.insert(QStringLiteral("Time%1").arg(i + 1), 0.1f * float(i + 1));
    }
    return c;
}

QList<float> constant(int n, float f)
{
    return QList<float>(n, f);
}

// Falls by `step` kHz per track point from `first`.
QList<float> falling(int n, float first, float step)
{
    QList<float> f;
    for (int i = 0; i < n; ++i)
        f << first - step * float(i);
    return f;
}

// value() returns an empty string for a missing line, so asking for a line past the end gives a
// single empty field.
QStringList fields(const QString &table, int line)
{
    return table.split(QLatin1Char('\n')).value(line).split(QLatin1Char('\t'));
}

// Column of histogram X<c> in a row.
int xColumn(int c)
{
    // X10 to X59 take one column per kHz from column 14, and X60 to X148 take one column per 2 kHz
    // from column 64. For example, X44 is column 48 and X148 is column 108, the last of 109. An
    // odd c of 60 or above maps to the even column below it.
    return c < 60 ? 14 + (c - 10) : 64 + (c - 60) / 2;
}

class LocaleGuard {
public:
    // m_old is initialised from the current default before this body runs, so the destructor
    // restores the locale that was in effect before the guard.
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    QLocale m_old = QLocale();
};

// Passed explicitly so the numbers use decimal points whatever the process default is.
const QLocale english(QLocale::English, QLocale::UnitedStates);

} // namespace

// 14 fixed names, plus 50 one-kHz columns (X10 to X59), plus 45 two-kHz columns (X60 to X148),
// gives 109.
TEST(CallTable, HeaderHas109NamesEndingWithX148)
{
    const QStringList names = EVCSVExporter::headerLine().split(QLatin1Char('\t'));
    ASSERT_EQ(names.size(), 109);
    EXPECT_EQ(names.first(), QStringLiteral("Datei"));
    EXPECT_EQ(names[13], QStringLiteral("Flastms"));
    EXPECT_EQ(names[14], QStringLiteral("X10"));
    EXPECT_EQ(names[63], QStringLiteral("X59"));
    EXPECT_EQ(names[64], QStringLiteral("X60"));
    EXPECT_EQ(names[65], QStringLiteral("X62"));
    EXPECT_EQ(names.last(), QStringLiteral("X148"));
}

// A call whose "Call" value is the string "deleted" produces no row. The table is the header plus
// two rows, and columns 0 and 1 hold a single space because no file name or species is given.
TEST(CallTable, DeletedCallIsSkippedAndEveryRowHas109Fields)
{
    QVariantMap deleted = call(2, 1.0f, 50, 40, falling(10, 50, 1));
    deleted.insert(QStringLiteral("Call"), QStringLiteral("deleted"));
    const QVariantList calls{call(1, 1.0f, 50, 40, falling(10, 50, 1)), deleted,
                             call(3, 1.0f, 50, 40, falling(10, 50, 1))};
    const QString table = EVCSVExporter::dataExporter().tableText(calls, english);
    const QStringList lines = table.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(table.endsWith(QLatin1Char('\n')));  // each row starts with its line feed
    EXPECT_EQ(fields(table, 1).value(2), QStringLiteral("1"));
    EXPECT_EQ(fields(table, 2).value(2), QStringLiteral("3"));
    for (int line = 1; line < 3; ++line) {
        EXPECT_EQ(fields(table, line).size(), 109);
        EXPECT_EQ(fields(table, line).value(0), QStringLiteral(" "));  // no "filename"
        EXPECT_EQ(fields(table, line).value(1), QStringLiteral(" "));  // no "species"
    }
}

// The track index the measures end at: the last "Freq<i>" at or below ceil(Size x 10).
TEST(CallTable, LastTrackIndexSearchesDownFromCeilingOfSize)
{
    struct Case {
        const char *name;
        float size;
        int points;
        int expected;
    };
    // 1.25 × 10 = 12.5 rounds up to 13. A track of only 12 points stops the search at 12, and an
    // empty track gives 0.
    const Case cases[] = {
        {"1.25 ms looks from index 13", 1.25f, 20, 13},
        {"short track ends the search", 1.25f, 12, 12},
        {"1.1 ms is index 11, not 12", 1.1f, 20, 11},
        {"no track", 1.25f, 0, 0},
        {"exact tenths", 2.0f, 30, 20},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EVCSVExporter::lastTrackIndex(call(1, c.size, 50, 40, constant(c.points, 45))),
                  c.expected)
            << c.name;
    }
}

// 45.3 kHz falls in the 45 kHz bin. The expected values match smoothing with weights 1/4, 1/2 and
// 1/4: bin 45 keeps 111 × 2 / 4 = 55.5, and bins 44 and 46 each get 111 / 4 = 27.75. Flastms
// prints the float 45.3f with %f, which gives 45.299999.
TEST(CallTable, ConstantCallHasItsModeAtItsWholeKilohertz)
{
    const QVariantMap c = call(1, 1.0f, 45.3f, 45.3f, constant(10, 45.3f));
    const auto mode = EVCSVExporter::getNMod(c);
    EXPECT_EQ(mode.fMod, 45);
    // 2 end counts + 10 points x 10 + 9 start steps, all in bin 45, then smoothed.
    EXPECT_FLOAT_EQ(mode.nMod, 2.0f * 111.0f / 4.0f);
    EXPECT_FLOAT_EQ(mode.bins[44], 111.0f / 4.0f);
    EXPECT_FLOAT_EQ(mode.bins[46], 111.0f / 4.0f);
    EXPECT_FLOAT_EQ(mode.bins[47], 0.0f);

    const QString table = EVCSVExporter::dataExporter().tableText({c}, english);
    const QStringList row = fields(table, 1);
    EXPECT_EQ(row[8], QStringLiteral("45"));             // FMod, "%d"
    EXPECT_EQ(row[7], QStringLiteral("55.500000"));      // NMod
    EXPECT_EQ(row[xColumn(44)], QStringLiteral("27.750000"));
    EXPECT_EQ(row[10], QStringLiteral("0.000000"));      // Rmin: flat
    EXPECT_EQ(row[13], QStringLiteral("45.299999"));     // Flastms
}

TEST(CallTable, FrequenciesOutsideTheRangeCountInTheUnwrittenBinZero)
{
    // 155 kHz and the 160 to 170 kHz ends all land in bin 0, which the mode search does not take.
    // That leaves FMod and NMod at 0.
    const auto mode = EVCSVExporter::getNMod(call(1, 1.0f, 160.0f, 170.0f, constant(10, 155)));
    EXPECT_EQ(mode.fMod, 0);
    EXPECT_FLOAT_EQ(mode.nMod, 0.0f);
}

TEST(CallTable, FlattestStretchAndLastMillisecond)
{
    // 82 kHz start, falling 2 kHz per point to 66, flat for six points, falling again.
    QList<float> track = falling(8, 80, 2);
    // The track reads 80, 78, …, 66 over eight points, then 66 six times, then 64 down to 54. The
    // flattest stretch is the run at 66, with slope 0.
    track << constant(6, 66) << falling(6, 64, 2);
    const QVariantMap c = call(1, 2.0f, 82, 52, track);
    const auto flat = EVCSVExporter::getRMinForCall(c);
    EXPECT_FLOAT_EQ(flat.rMin, 0.0f);
    EXPECT_FLOAT_EQ(flat.fRmin, 66.0f);
    EXPECT_FLOAT_EQ(flat.tRmin, -1.3f);

    // A steady 1 kHz per 0.1 ms sweep: every slope is 10 kHz/ms.
    const QVariantMap sweep = call(1, 2.0f, 81, 60, falling(20, 80, 1));
    // 20 points from 80 down to 61 kHz at 0.1 ms spacing. The ten values 71 to 62 sort to 62 to
    // 71, and their fifth, 66, is the lower median.
    const auto last = EVCSVExporter::lastMillisecond(sweep);
    EXPECT_NEAR(last.rLastms, 10.0f, 1e-4);
    EXPECT_FLOAT_EQ(last.fLastms, 66.0f);  // lower median of 71 ... 62
    const auto sweepFlat = EVCSVExporter::getRMinForCall(sweep);
    EXPECT_NEAR(sweepFlat.rMin, 10.0f, 1e-4);
    EXPECT_FLOAT_EQ(sweepFlat.fRmin, 80.5f);
    EXPECT_FLOAT_EQ(sweepFlat.tRmin, -1.9f);

    // Fewer than eleven points: the missing ones read as 0.
    const auto shortLast = EVCSVExporter::lastMillisecond(call(1, 0.5f, 50, 40, constant(5, 50)));
    EXPECT_FLOAT_EQ(shortLast.fLastms, 0.0f);
    EXPECT_FLOAT_EQ(shortLast.rLastms, 0.0f);
}

TEST(CallTable, GermanLocaleWritesDecimalCommasAndNoGroupingSeparators)
{
    // The German locale must give commas inside numbers such as 1234,5 and 12345,25 and no digit
    // grouping. After decoding the file as MacRoman, no '.' may appear anywhere.
    LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    QVariantMap c = call(1, 2.5f, 1234.5f, 40, falling(25, 80, 1));
    c.insert(QStringLiteral("Start"), 12345.25f);
    ASSERT_TRUE(EVCSVExporter::dataExporter().exportCallMeasurements({c}, path).ok());

    const auto bytes = readFile(path);
    ASSERT_TRUE(bytes.ok());
    const auto table = TextCodec::decode(*bytes, TextEncoding::MacRoman);
    ASSERT_TRUE(table.ok());
    const QStringList row = fields(*table, 1);
    ASSERT_EQ(row.size(), 109);
    EXPECT_EQ(row[3], QStringLiteral("2,500000"));
    EXPECT_EQ(row[4], QStringLiteral("1234,500000"));
    EXPECT_EQ(row[6], QStringLiteral("12345,250000"));
    EXPECT_FALSE(table->contains(QLatin1Char('.')));
}

TEST(CallTable, WriteReplacesWholeOrFailsNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    // The file first holds "old". After the export it must start with the header, so the whole
    // content was replaced.
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("old")).ok());
    const QVariantList calls{call(1, 1.0f, 50, 40, falling(10, 50, 1))};
    ASSERT_TRUE(EVCSVExporter::dataExporter().exportCallMeasurements(calls, path, english).ok());
    EXPECT_TRUE(readFile(path)->startsWith("Datei\tArt"));

    // The "gone" directory does not exist, so the write must fail and name the full path.
    const QString missing = dir.filePath(QStringLiteral("gone/b.csv"));
    const Status failed = EVCSVExporter::dataExporter().exportCallMeasurements(calls, missing);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.errorMessage().contains(missing));
}

TEST(CallList, CompanionPathsReplaceTheExtension)
{
    // Only the final extension is replaced, whatever its case: b.RAW becomes b.evCalls and x.y.wav
    // becomes x.y.csv.
    EXPECT_EQ(CallListFile::pathForSoundFile(QStringLiteral("/d/a.wav")),
              QStringLiteral("/d/a.evCalls"));
    EXPECT_EQ(CallListFile::pathForSoundFile(QStringLiteral("/d/b.RAW")),
              QStringLiteral("/d/b.evCalls"));
    EXPECT_EQ(CallListFile::pathForSoundFile(QStringLiteral("/d/20150611_2215_001.raw")),
              QStringLiteral("/d/20150611_2215_001.evCalls"));
    EXPECT_EQ(CallListFile::tablePathForSoundFile(QStringLiteral("/d/x.y.wav")),
              QStringLiteral("/d/x.y.csv"));
}

// Two calls differing in call, startSample and ipi are written as a property list and read back.
// Each key must survive: float values are compared as floats and all others as 64-bit integers.
TEST(CallList, WrittenAndReadBackGivesTheSameCalls)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.evCalls"));
    CallMeasures first;
    first.startSample = 1234;
    first.start = 2.468f;
    first.sFreq = 81.25f;
    first.track = {{80.1f, 0.1f}, {70.3f, 0.2f}, {60.7f, 0.3f}};
    first.eFreq = 55.55f;
    first.size = 0.35f;
    first.sizeSample = 175;
    first.call = 1;
    first.ipi = 0;
    CallMeasures second = first;
    second.call = 2;
    second.startSample = 60000;
    second.ipi = 117;
    const QVariantList written = CallListFile::toDictionaries({first, second});
    ASSERT_TRUE(CallListFile::write(written, path).ok());

    const auto read = CallListFile::read(path);
    ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
    ASSERT_EQ(read->size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QVariantMap a = written[i].toMap(), b = read->at(i).toMap();
        EXPECT_EQ(a.keys(), b.keys());
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (it.value().typeId() == QMetaType::Float)
                EXPECT_EQ(b.value(it.key()).toFloat(), it.value().toFloat()) << qPrintable(it.key());
            else
                EXPECT_EQ(b.value(it.key()).toLongLong(), it.value().toLongLong())
                    << qPrintable(it.key());
        }
    }
    EXPECT_EQ(read->at(0).toMap().value(QStringLiteral("IPI")).toInt(), 0);
    EXPECT_EQ(read->at(1).toMap().value(QStringLiteral("Call")).toInt(), 2);
    EXPECT_TRUE(readFile(path)->contains("<plist"));
}

// A null `bytes` means no file is written. Every other case writes a file that is empty, not a
// plist, truncated, or of the wrong shape, and each must fail with the path in the message.
TEST(CallList, BadFilesGiveAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        const char *bytes;  // nullptr: no file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"not a property list", "Datei\tArt\n"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>Call"},
        {"root is no array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"entry is no call", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1"
                             "</integer></array></plist>"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".evCalls"));
        if (c.bytes) {
            ASSERT_TRUE(writeFileAtomically(path, QByteArray(c.bytes)).ok());
        }
        const auto read = CallListFile::read(path);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_TRUE(read.errorMessage().contains(path)) << c.name;
    }
}
