/*
 * Turns call-measure dictionaries into the tab-separated measurement table and writes it.
 * tableText walks the calls in order and skips those whose "Call" entry is text. For each
 * remaining call it derives the smoothed histogram and its mode (getNMod), the flattest stretch of
 * the track (getRMinForCall) and the last-millisecond medians (lastMillisecond). All three find
 * the end of the track through lastTrackIndex. Nothing is kept between calls.
 */
#include "sound/EVCSVExporter.h"

#include "base/SafeFile.h"
#include "base/TextCodec.h"
#include "sound/SoundLog.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessivar {

namespace {

// A missing entry reads as 0.
float number(const QVariantMap &call, const QString &key)
{
    return call.value(key).toFloat();
}

float track(const QVariantMap &call, int index)
{
    // Keys exist from 1 up, so index 0, negative indices and indices past the last point read as
    // 0; short tracks give these to getRMinForCall and lastMillisecond.
    return call.value(QStringLiteral("Freq%1").arg(index)).toFloat();
}

QString text(const QVariantMap &call, const QString &key)
{
    const QVariant value = call.value(key);
    // A missing or null entry becomes a single space, so the column is never empty.
    return value.isValid() && !value.isNull() ? value.toString() : QStringLiteral(" ");
}

// "Call" holds the running number; the call browser marks removed calls with text.
bool isMarkedAsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

float lowerMedian(std::vector<float> values)
{
    // Works on a copy. For the ten values lastMillisecond always passes, (10 - 1) / 2 = 4 picks
    // the fifth smallest rather than averaging the two middle ones.
    const auto middle = values.begin() + (values.size() - 1) / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

const EVCSVExporter &EVCSVExporter::dataExporter()
{
    static const EVCSVExporter exporter;  // thread-safe initialisation
    return exporter;
}

QString EVCSVExporter::headerLine()
{
    QString header = QStringLiteral(
        "Datei\tArt\tRuf\tDur\tSfreq\tEfreq\tStime\tNMod\tFMod\tFRmin\tRmin\ttRmin\tRlastms"
        "\tFlastms");
    for (int c = 10; c <= 59; ++c)
        header += QStringLiteral("\tX%1").arg(c, 2);
    for (int c = 60; c <= 148; c += 2)
        header += QStringLiteral("\tX%1").arg(c, 2);
    return header;
}

int EVCSVExporter::lastTrackIndex(const QVariantMap &call)
{
    // In single precision like the stored value, so that 1.1 ms looks from index 11.
    const float size = number(call, QStringLiteral("Size"));
    // Searches downward so that gaps in the numbering are passed over: with Size 2.0, i starts at
    // 20 and returns 19 if Freq20 is absent. A Size of 0 or less returns 0 at once.
    for (int i = int(std::ceil(size * 10.0f)); i >= 1; --i) {
        if (call.contains(QStringLiteral("Freq%1").arg(i)))
            return i;
    }
    return 0;
}

EVCSVExporter::Mode EVCSVExporter::getNMod(const QVariantMap &call)
{
    // h[0] collects values below 1 kHz as well as out-of-range and NaN ones. h[151] stays 0 and
    // only serves as the right-hand neighbour of bin 150.
    std::array<int, 152> h{};
    const auto count = [&h](float v) {
        const double bin = std::floor(double(v));
        if (bin < 0.0 || bin > 150.0 || std::isnan(bin))
            ++h[0];
        else
            ++h[std::size_t(bin)];
    };
    const int k = lastTrackIndex(call);
    const float sFreq = number(call, QStringLiteral("SFreq"));
    const float eFreq = number(call, QStringLiteral("EFreq"));
    count(sFreq);
    count(eFreq);
    // Ten counts per 0.1 ms step, one per 0.01 ms.
    for (int i = k; i >= 1; --i) {
        const float fi = track(call, i);
        // The last point steps towards EFreq. With fi 40 and next 38, d is 0.2 and the ten counts
        // are 40, 39.8, ... 38.2: one in bin 40, five in 39 and four in 38.
        const float next = i == k ? eFreq : track(call, i + 1);
        const float d = (fi - next) / 10.0f;
        count(fi);
        for (int j = 1; j <= 9; ++j)
            count(fi - float(j) * d);
    }
    const float d0 = (sFreq - track(call, 1)) / 10.0f;
    for (int j = 1; j <= 9; ++j)
        count(sFreq - float(j) * d0);

    Mode mode;
    for (int c = 10; c <= 150; ++c)
        mode.bins[c] = float(h[c - 1] + 2 * h[c] + h[c + 1]) / 4.0f;
    for (int c = 10; c <= 150; ++c) {
        // Strictly greater, so ties keep the lowest kHz. Because nMod starts at 0, an all-empty
        // histogram leaves fMod at 0.
        if (mode.bins[c] > mode.nMod) {
            mode.nMod = mode.bins[c];
            mode.fMod = c;
        }
    }
    return mode;
}

EVCSVExporter::Flattest EVCSVExporter::getRMinForCall(const QVariantMap &call)
{
    const int k = lastTrackIndex(call);
    const float size = number(call, QStringLiteral("Size"));
    const float sFreq = number(call, QStringLiteral("SFreq"));
    const float eFreq = number(call, QStringLiteral("EFreq"));
    // At least three entries, so that the window always lies inside the lists.
    const std::size_t n = std::size_t(std::max(k + 1, 3));
    // Entry i is the step from point i to i + 1 (entry 0 starts from SFreq, entry k ends at
    // EFreq): its slope in kHz per ms over 0.1 ms, its mid frequency, and its time in ms relative
    // to the end.
    std::vector<float> r(n, 0.0f), m(n, 0.0f), t(n, 0.0f);
    r[0] = (sFreq - track(call, 1)) / 0.1f;
    m[0] = (sFreq + track(call, 1)) * 0.5f;
    t[0] = -(size - 0.1f);
    for (int i = 1; i <= k - 1; ++i) {
        r[i] = (track(call, i) - track(call, i + 1)) / 0.1f;
        m[i] = (track(call, i) + track(call, i + 1)) * 0.5f;
        t[i] = -float(k - i + 1) * 0.1f;
    }
    r[k] = (track(call, k) - eFreq) / 0.1f;
    m[k] = (track(call, k) + eFreq) * 0.5f;
    t[k] = 0.0f;

    int start = 0;
    if (k >= 5) {
        float best = 0.0f;
        // Picks the three-step window whose signed mean has the smallest magnitude, the first one
        // on ties. s stops at k - 4, so entries k - 1 and k never enter a window. Tracks under
        // five points use the window at 0.
        for (int s = 0; s <= k - 4; ++s) {
            const float mean = std::fabs((r[s] + r[s + 1] + r[s + 2]) / 3.0f);
            if (s == 0 || mean < best) {
                best = mean;
                start = s;
            }
        }
    }
    int b = start;
    // Within the chosen window, the single step with the smallest |slope| (the earlier one on
    // ties) supplies all three returned values.
    for (int i = start + 1; i <= start + 2; ++i) {
        if (std::fabs(r[i]) < std::fabs(r[b]))
            b = i;
    }
    return {std::fabs(r[b]), m[b], t[b]};
}

EVCSVExporter::LastMillisecond EVCSVExporter::lastMillisecond(const QVariantMap &call)
{
    const int k = lastTrackIndex(call);
    const float eFreq = number(call, QStringLiteral("EFreq"));
    std::vector<float> freqs, slopes;
    for (int j = k - 10; j <= k - 1; ++j)
        freqs.push_back(track(call, j));
    for (int j = k - 10; j <= k - 2; ++j)
        slopes.push_back((track(call, j) - track(call, j + 1)) / 0.1f);
    slopes.push_back((track(call, k) - eFreq) / 0.1f);
    return {lowerMedian(std::move(slopes)), lowerMedian(std::move(freqs))};
}

QString EVCSVExporter::tableText(const QVariantList &calls, const QLocale &locale) const
{
    const auto f = [&locale](double v) -> QString {
        // Six decimals with the locale's decimal sign.
        return QLatin1Char('\t') + locale.toString(v, 'f', 6);
    };
    const auto d = [&locale](qint64 v) -> QString {
        return QLatin1Char('\t') + locale.toString(v);
    };

    QString out = headerLine();
    for (const QVariant &entry : calls) {
        const QVariantMap call = entry.toMap();
        if (isMarkedAsText(call.value(QStringLiteral("Call")))) {
            qCInfo(lcSound) << "deleted";
            continue;
        }
        const Mode mode = getNMod(call);
        const Flattest flat = getRMinForCall(call);
        const LastMillisecond last = lastMillisecond(call);
        out += QLatin1Char('\n') + text(call, QStringLiteral("filename")) + QLatin1Char('\t')
               + text(call, QStringLiteral("species"))
               + d(call.value(QStringLiteral("Call")).toInt())
               + f(number(call, QStringLiteral("Size"))) + f(number(call, QStringLiteral("SFreq")))
               + f(number(call, QStringLiteral("EFreq")))
               + f(number(call, QStringLiteral("Start"))) + f(mode.nMod) + d(mode.fMod)
               + f(flat.fRmin) + f(flat.rMin) + f(flat.tRmin) + f(last.rLastms)
               + f(last.fLastms);
        for (int c = 10; c <= 59; ++c)
            out += f(mode.bins[c]);
        // The last pair is bins 148 and 149, so bin 150 counts only towards NMod and FMod.
        for (int c = 60; c <= 148; c += 2)
            out += f(mode.bins[c] + mode.bins[c + 1]);
    }
    const QString grouping = locale.groupSeparator();
    // The removal runs over the whole text, so that character also vanishes from file names and
    // species.
    if (!grouping.isEmpty())
        out.remove(grouping, Qt::CaseInsensitive);
    return out;
}

Status EVCSVExporter::exportCallMeasurements(const QVariantList &calls, const QString &path,
                                             const QLocale &locale) const
{
    return writeFileAtomically(path,
                               TextCodec::encode(tableText(calls, locale), TextEncoding::MacRoman));
}

} // namespace tessivar
