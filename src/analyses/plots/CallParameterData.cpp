/*
 * Builds the call-parameter plot's data from the recordings' call tables. gather() copies what
 * each recording's points need on the GUI thread. read() then parses the tables on several
 * threads; each takes the next source index from a shared atomic counter and writes only that
 * source's slot. The slots are merged in source order, so the point order does not depend on the
 * threads. The bounds come from the merged points, and the export functions turn the points into
 * rows and text.
 */
#include "analyses/plots/CallParameterData.h"

#include "analyses/plots/CallTableReader.h"
#include "base/Log.h"
#include "browser/RecordingSpeciesModel.h"
#include "export/TabularFileWriter.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "reports/ActivityReportOutputs.h"
#include "sound/CallListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <thread>
#include <vector>

namespace tessivar {

namespace {

float lowerBound(float smallest)
{
    // 3 gives 0, 12 gives 7, 0 gives −5 and −2 gives −7.
    return smallest > 0 && smallest < 5 ? 0.0f : smallest - 5;
}

// The points of one table.
QList<CallParameterPoint> readSource(const CallParameterSource &source, int index, int x,
                                     int y)
{
    QList<CallParameterPoint> points;
    // A missing table gives no points without a log line; only a read failure is logged.
    if (source.tablePath.isEmpty() || !QFileInfo::exists(source.tablePath))
        return points;
    const Result<QByteArray> table = CallTableReader::readBytes(source.tablePath);
    if (!table) {
        qCWarning(lcApp).noquote() << table.errorMessage();
        return points;
    }
    // values[0] and values[1] are the x and y columns; index is the source's position, which
    // sourceOf uses to find it again.
    CallTableReader::scan(QByteArrayView(*table), {x, y}, false, [&](const float *values) {
        // A 0 is no measurement here (an empty bin, a name): it would pile up on the axis.
        if (values[0] != 0 && values[1] != 0)
            points.append({values[0], values[1], index});
    });
    return points;
}

} // namespace

const QStringList &CallParameterData::parameterNames()
{
    return CallTableReader::columnNames();
}

QList<CallParameterSource> CallParameterData::gather(const QList<Recording *> &recordings)
{
    QList<CallParameterSource> sources;
    sources.reserve(recordings.size());
    for (const Recording *recording : recordings) {
        if (!recording || recording->isDeleted())
            continue;
        CallParameterSource source;
        source.file = QFileInfo(recording->filename()).fileName();
        source.recording = recording->objectId();
        source.speciesCache = recording->speciesCache();
        source.genusCache = recording->genusCache();
        const Session *session = recording->mySession();
        // Without a session or with an invalid folder the table path stays empty and read() finds
        // no points.
        if (session && !session->fileLocationInvalid())
            source.tablePath = CallListFile::tablePathForSoundFile(
                QDir(session->filelocation()).filePath(recording->filename()));
        const QList<Species *> species = RecordingSpeciesModel::orderedSpecies(*recording);
        if (!species.isEmpty()) {
            // A species without a taxon leaves the colours empty.
            if (const Taxon *taxon = species.first()->myTaxon()) {
                source.speciesColor = taxon->speciesColor();
                source.genusColor = taxon->genusColor();
                source.groupColor = taxon->groupColor();
            }
        }
        sources.append(std::move(source));
    }
    return sources;
}

CallParameterData CallParameterData::read(const QList<CallParameterSource> &sources,
                                          int xColumn, int yColumn,
                                          const CancellationToken &token,
                                          const Progress &progress, int threads)
{
    CallParameterData data;
    data.m_x = xColumn;
    data.m_y = yColumn;
    const qsizetype count = sources.size();
    std::vector<QList<CallParameterPoint>> perSource(static_cast<std::size_t>(count));
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    std::atomic<qsizetype> reported{0};
    // Progress in steps of about a hundredth, so that a large selection does not flood
    // the receiving thread with messages.
    const qsizetype step = std::max<qsizetype>(1, count / 100);
    const auto work = [&] {
        // The atomic increment hands each index to one thread only.
        for (qsizetype i = next++; i < count; i = next++) {
            if (token.isCancelled())
                return;
            perSource[std::size_t(i)] = readSource(sources[i], int(i), xColumn, yColumn);
            const qsizetype finished = ++done;
            // With 1000 sources the step is 10, so progress is sent at 10, 20 … finished; it runs
            // on whichever thread finished the source.
            if (progress && finished / step > reported.load()) {
                reported = finished / step;
                progress(double(finished) / double(count));
            }
        }
    };
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    // Never more threads than sources and at least one: 8 threads for 3 sources become 3, and no
    // sources run on the calling thread alone.
    threads = int(std::clamp<qsizetype>(threads, 1, std::max<qsizetype>(count, 1)));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread works too, so threads − 1 helpers are started; all are joined before
    // perSource is read.
    work();
    for (std::thread &helper : helpers)
        helper.join();
    // A cancelled read returns default data, not the points read so far.
    if (token.isCancelled())
        return CallParameterData{};

    qsizetype total = 0;
    for (const auto &points : perSource)
        total += points.size();
    data.m_points.reserve(total);
    for (const auto &points : perSource)
        data.m_points.append(points);
    // The sources are kept whole so each point's source index finds its recording.
    data.m_sources = sources;
    data.m_bounds = boundsOf(data.m_points);
    return data;
}

CallParameterBounds CallParameterData::boundsOf(const QList<CallParameterPoint> &points)
{
    // Without points the extremes count as 0.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (!points.isEmpty()) {
        minX = maxX = points.first().x;
        minY = maxY = points.first().y;
        for (const CallParameterPoint &p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // x values from 3 to 40 give 0 to 45; no points give −5 to 5 on both axes, the struct's
    // defaults.
    return {lowerBound(minX), maxX + 5, lowerBound(minY), maxY + 5};
}

CallParameterBounds CallParameterData::zoomedOut(const CallParameterBounds &bounds)
{
    const auto down = [](float v) { return std::floor(v / 5.0f) * 5.0f; };
    const auto up = [](float v) { return std::ceil(v / 5.0f) * 5.0f; };
    CallParameterBounds out;
    out.minX = down(bounds.minX);
    // minX −7 and maxX 42 give −10, a length of 52 rounded up to 55, and so maxX 45.
    out.maxX = out.minX + up(bounds.maxX - out.minX);
    out.minY = down(bounds.minY);
    out.maxY = out.minY + up(bounds.maxY - out.minY);
    return out;
}

QString CallParameterData::formatNumber(float value, bool decimalComma)
{
    // The float's shortest decimal form first, so that 12.345f rounds as the 12.345 the
    // user sees (to 12.35) and not as the binary value just below it.
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
    double decimal = value;
    // Should parsing fail, decimal keeps the float's binary value.
    std::from_chars(shortest, written.ptr, decimal);
    return ActivityReportOutputs::formatNumber(decimal, decimalComma);
}

QList<QStringList> CallParameterData::exportArray(bool decimalComma) const
{
    QList<QStringList> rows;
    rows.reserve(m_points.size() + 1);
    rows.append({QStringLiteral("file"), xTitle(), yTitle()});
    for (const CallParameterPoint &p : m_points)
        rows.append({sourceOf(p).file, formatNumber(p.x, decimalComma),
                     formatNumber(p.y, decimalComma)});
    return rows;
}

QString CallParameterData::exportString(const QString &separator, bool decimalComma) const
{
    CSVWriteOptions options;
    // ";" gives 1, a tab 2, anything else 0.
    options.columnSeparator = separator == QLatin1String(";")    ? 1
                              : separator == QLatin1String("\t") ? 2
                                                                 : 0;
    options.lineSeparator = 0;
    QString text = TabularFileWriter::csvText(exportArray(decimalComma), options);
    text.chop(1);  // the clipboard text ends without a line feed
    return text;
}

} // namespace tessivar
