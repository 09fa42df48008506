#include "analyses/environment/EnvironmentCorrelation.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cmath>

namespace tessivar::EnvironmentCorrelation {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EnvironmentCorrelation", text);
}

// Values this close to 0 count (and are written) as 0.001, so that a calm reading is not
// taken for a missing one.
constexpr float Calm = 0.0001f;
constexpr float CalmValue = 0.001f;
// Rows and recordings between two looks at the cancel token.
constexpr qsizetype CheckEvery = 4096;

void total(std::vector<BinCounts> &counts)
{
    for (BinCounts &c : counts) {
        qint64 sum = 0;
        for (int i = 0; i < BinCount; ++i)
            sum += c[size_t(i)];
        c[BinCount] = sum;
    }
}

// Counting of one run: "All" in counts[0], key k of the snapshot in counts[k + 1], and the
// flags that let a key count once per interval.
struct Counter {
    const Snapshot &snapshot;
    Basis basis;
    std::vector<BinCounts> counts;
    // A key is counted in the current interval when its stamp is the interval's number.
    std::vector<quint32> stamp;
    quint32 interval = 1;
    // Keys as bit masks: once per interval, at most 64 keys.
    const bool masked;

    Counter(const Snapshot &s, Basis b)
        : snapshot(s), basis(b), counts(size_t(s.keys.size()) + 1, BinCounts{}),
          stamp(size_t(s.keys.size()), 0),
          masked(b == Basis::Intervals && s.hasKeyMasks() && s.keyMask.size() == s.ids.size())
    {
    }
    void newInterval() { ++interval; }
    // Branch-free: a key already counted in this interval adds 0 (keys come in no order
    // the predictor could learn).
    void countKeys(qsizetype recording, int bin)
    {
        const qint32 *key = snapshot.keyIndex.data() + snapshot.keyStart[size_t(recording)];
        const qint32 *end = snapshot.keyIndex.data() + snapshot.keyStart[size_t(recording) + 1];
        if (basis == Basis::Intervals) {
            quint32 *stamps = stamp.data();
            for (; key != end; ++key) {
                counts[size_t(*key) + 1][size_t(bin)] += qint64(stamps[*key] != interval);
                stamps[*key] = interval;
            }
        } else {
            for (; key != end; ++key)
                ++counts[size_t(*key) + 1][size_t(bin)];
        }
    }
    // Where all recordings of an interval share one class (a table row), once per interval
    // is counted when the row is done: marking is then all a recording costs.
    void markKeys(qsizetype recording, int bin)
    {
        if (basis != Basis::Intervals) {
            countKeys(recording, bin);
            return;
        }
        const qint32 *key = snapshot.keyIndex.data() + snapshot.keyStart[size_t(recording)];
        const qint32 *end = snapshot.keyIndex.data() + snapshot.keyStart[size_t(recording) + 1];
        quint32 *stamps = stamp.data();
        for (; key != end; ++key)
            stamps[*key] = interval;
    }
    // `mask`: the keys of the row's recordings as bits, when `masked`.
    void closeRow(int bin, quint64 mask)
    {
        if (basis != Basis::Intervals)
            return;
        if (masked) {
            for (quint64 m = mask; m; m &= m - 1)
                ++counts[size_t(std::countr_zero(m)) + 1][size_t(bin)];
            return;
        }
        for (size_t k = 0; k < stamp.size(); ++k)
            counts[k + 1][size_t(bin)] += qint64(stamp[k] == interval);
    }
};

Outcome emptyOutcome(const Snapshot &snapshot, const Settings &settings)
{
    Outcome outcome;
    outcome.keys.append(settings.allKey);
    outcome.keys.append(snapshot.keys);
    return outcome;
}

} // namespace

QString problemTitle(int code)
{
    switch (code) {
    case CsvError: return tr("CSV Error");
    case DataLineError: return tr("Error in data line");
    case DateFormatError: return tr("Correct date format?");
    case NotEnoughData: return tr("Not enough data");
    }
    return tr("Problem with data file");
}

void Snapshot::add(qint64 id, qint64 ms, bool species, float value,
                   const std::vector<qint32> &keys)
{
    if (keyStart.empty())
        keyStart.push_back(0);
    ids.push_back(id);
    msecs.push_back(ms);
    hasSpecies.push_back(species ? 1 : 0);
    stored.push_back(value);
    keyIndex.insert(keyIndex.end(), keys.begin(), keys.end());
    keyStart.push_back(qint32(keyIndex.size()));
    quint64 mask = 0;
    for (qint32 k : keys)
        if (k < 64)
            mask |= quint64(1) << k;
    keyMask.push_back(mask);
}

void Snapshot::renumberKeys(const std::vector<qint32> &renumber)
{
    QStringList keptKeys;
    QList<QColor> keptColors;
    for (size_t i = 0; i < renumber.size(); ++i) {
        if (renumber[i] < 0)
            continue;
        keptKeys.append(keys.value(qsizetype(i)));
        keptColors.append(colors.value(qsizetype(i), QColor(Qt::black)));
    }
    keys = keptKeys;
    colors = keptColors;
    for (qint32 &k : keyIndex)
        k = renumber[size_t(k)];
    for (size_t r = 0; r < keyMask.size(); ++r) {
        quint64 mask = 0;
        for (qint32 i = keyStart[r]; i < keyStart[r + 1]; ++i)
            if (keyIndex[size_t(i)] < 64)
                mask |= quint64(1) << keyIndex[size_t(i)];
        keyMask[r] = mask;
    }
}

double Classes::lowerEdge(int bin) const
{
    // Single precision, as the classes were made.
    return double(float(dataMinimum) + float(bin) * width);
}

Classes classesFor(float smallest, float largest)
{
    smallest = std::min(smallest, 0.0f);
    largest = std::max(largest, 0.0f);
    Classes classes;
    classes.dataMinimum = qint64(std::floor(smallest));
    const double range = double(largest) - double(classes.dataMinimum);
    if (range < 30)
        classes.width = 0.5f;
    else if (range < 60)
        classes.width = 1.0f;
    else
        classes.width = float(((std::ceil(double(largest) / 10) + 1) * 10
                               - double(classes.dataMinimum))
                              / 60);
    return classes;
}

Result<TablePlan> planTable(const EnvironmentTable &table, const TableColumns &columns,
                            const TableReading &reading, qsizetype headerRow)
{
    const Error csvError(tr("Unexpected CSV file. Too few columns, so I can't read values. "
                            "I cancel the operation."),
                         CsvError);
    if (reading.dateColumn < 0 || reading.valueColumn < 0)
        return csvError;
    const int lastColumn = std::max(reading.dateColumn + (reading.timeInExtraColumn ? 1 : 0),
                                    reading.valueColumn);
    // The last row that holds every column read ends the data; it is not read itself
    // (a table's last line is often cut off).
    qsizetype end = table.rowCount() - 1;
    while (end > headerRow && table.fieldCount(end) <= lastColumn)
        --end;
    if (end <= headerRow)
        return csvError;

    TablePlan plan;
    plan.firstRow = headerRow + 1;
    plan.endRow = end;
    float smallest = 0;
    float largest = 0;
    bool anyDate = false;
    for (qsizetype r = plan.firstRow; r < plan.endRow; ++r) {
        if (table.fieldCount(r) <= lastColumn)
            return Error(tr("I stop for error in this line: %1")
                             .arg(QLatin1Char('(') + table.row(r).join(QStringLiteral(", "))
                                  + QLatin1Char(')')),
                         DataLineError);
        const float v = columns.values[size_t(r)];
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
        if (columns.hasTime(r))
            anyDate = true;
        else
            ++plan.unreadableRows;
    }
    if (!anyDate && plan.firstRow < plan.endRow)
        return Error(tr("No date of the table reads with the chosen date format and time "
                        "zone. Please check the date format."),
                     DateFormatError);
    const Classes classes = classesFor(smallest, largest);
    plan.dataMinimum = classes.dataMinimum;
    plan.width = classes.width;

    // The interval is measured over the first rows only (a hundredth of a long table).
    const qsizetype stop = end < 2000 ? end : end / 100;
    double sum = 0;
    qsizetype pairs = 0;
    for (qsizetype r = plan.firstRow; r + 1 <= stop - 1; ++r) {
        if (!columns.hasTime(r) || !columns.hasTime(r + 1))
            continue;
        sum += double(columns.msecsAt(r + 1) - columns.msecsAt(r)) / 1000.0;
        ++pairs;
    }
    if (pairs == 0)
        return Error(tr("The CSV file contains not enough data to run a correlation. Please "
                        "select another CSV file."),
                     NotEnoughData);
    plan.meanInterval = sum / double(pairs);
    plan.strangeInterval = std::abs(plan.meanInterval - 600) > 10
                           && std::abs(plan.meanInterval - 300) > 10;
    plan.interval = std::abs(plan.meanInterval - 600) < std::abs(plan.meanInterval - 300)
                        ? 600
                        : 300;
    return plan;
}

Outcome correlate(const TableColumns &columns, const TablePlan &plan, const Snapshot &snapshot,
                  const Settings &settings, const CancellationToken &token,
                  const Progress &progress)
{
    Outcome outcome = emptyOutcome(snapshot, settings);
    outcome.classes = {plan.dataMinimum, plan.width};
    outcome.unreadableRows = plan.unreadableRows;
    Counter counter(snapshot, settings.basis);
    const qsizetype n = snapshot.size();
    const bool writing = settings.writeBack != WriteBack::Nothing;
    const qint64 offset = qint64(settings.offsetMinutes) * 60000;
    const qint64 interval = plan.interval * 1000;

    qsizetype firstDated = plan.firstRow;
    while (firstDated < plan.endRow && !columns.hasTime(firstDated))
        ++firstDated;
    if (n == 0 || firstDated >= plan.endRow) {
        outcome.counts = std::move(counter.counts);
        total(outcome.counts);
        return outcome;
    }
    // Activity before the table: the earliest recording lies before the first row's interval.
    if (snapshot.msecs[0] - columns.msecsAt(firstDated) + interval < 0)
        outcome.beyondData = true;

    const auto withSpecies = [&](qsizetype from) {
        qsizetype i = from;
        while (i < n - 1 && !snapshot.hasSpecies[size_t(i)])
            ++i;
        return i;
    };
    qsizetype current = withSpecies(0);
    const qint64 *times = snapshot.msecs.data();
    const quint8 *hasSpecies = snapshot.hasSpecies.data();
    const quint64 *keyMasks = snapshot.keyMask.data();
    bool done = false;  // every recording counted or passed over
    for (qsizetype row = plan.firstRow; row < plan.endRow && !done; ++row) {
        if ((row - plan.firstRow) % CheckEvery == 0) {
            if (token.isCancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            if (progress)
                progress(double(row - plan.firstRow) / double(plan.endRow - plan.firstRow));
        }
        if (!columns.hasTime(row))
            continue;
        if (settings.basis == Basis::Intervals)
            counter.newInterval();
        const qint64 t = columns.msecsAt(row) + offset;
        float value = columns.values[size_t(row)];
        if (std::abs(value) < Calm)
            value = CalmValue;
        const auto distance = [&] { return t - snapshot.msecs[size_t(current)]; };
        qint64 d = distance();
        if (d < 0)
            continue;
        // Recordings before this row's interval lie in a gap of the table: passed over
        // and counted; the one where that stops meets this row first.
        while (d > interval) {
            ++outcome.uncorrelated;
            if (current == n - 1) {
                done = true;
                break;
            }
            ++current;
            d = distance();
        }
        if (done || d < 0 || d == interval)
            continue;
        const int bin = outcome.classes.binOf(value);
        // The first recording of the row counts for "All" on either basis, the ones after
        // it only when every recording counts.
        const qint64 furtherAll = settings.basis == Basis::Recordings ? 1 : 0;
        // Locals, not the counts themselves: a store through a count could be a recording
        // time for all the compiler knows, and would make it read the times again.
        qint64 allInRow = 1;
        quint64 rowMask = 0;
        const qint64 earliest = t - interval;  // recordings of this row: (t - interval, t]
        while (true) {
            if (writing)
                outcome.written.emplace_back(snapshot.ids[size_t(current)], value);
            if (counter.masked)
                rowMask |= keyMasks[current];
            else
                counter.markKeys(current, bin);
            if (current == n - 1) {
                done = true;
                break;
            }
            do
                ++current;
            while (current < n - 1 && !hasSpecies[current]);
            const qint64 ms = times[current];
            if (ms > t || ms <= earliest)
                break;
            allInRow += furtherAll;
        }
        counter.counts[0][size_t(bin)] += allInRow;
        counter.closeRow(bin, rowMask);
    }
    if (!done)
        outcome.beyondData = true;
    outcome.counts = std::move(counter.counts);
    total(outcome.counts);
    return outcome;
}

Outcome correlateWithStoredData(const Snapshot &snapshot, const Settings &settings,
                                const QTimeZone &zone, const CancellationToken &token)
{
    Outcome outcome = emptyOutcome(snapshot, settings);
    Counter counter(snapshot, settings.basis);
    const qsizetype n = snapshot.size();
    float smallest = 0;
    float largest = 0;
    for (float v : snapshot.stored) {
        if (std::isnan(v))
            continue;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    outcome.classes = classesFor(smallest, largest);
    // The 10-minute mark at or before a time, on the clock of `zone`.
    const auto markOf = [&zone](qint64 ms) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone);
        const QTime time = local.time();
        return ms - qint64((time.minute() % 10) * 60 + time.second()) * 1000;
    };
    qint64 intervalStart = n > 0 ? markOf(snapshot.msecs[0]) : 0;
    bool allCounted = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (i % CheckEvery == 0 && token.isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const float value = snapshot.stored[size_t(i)];
        if (std::isnan(value)) {
            ++outcome.withoutData;
            continue;
        }
        if (!snapshot.hasSpecies[size_t(i)])
            continue;
        const qint64 ms = snapshot.msecs[size_t(i)];
        if (ms - intervalStart >= 600000) {
            intervalStart = markOf(ms);
            allCounted = false;
            if (settings.basis == Basis::Intervals)
                counter.newInterval();
        }
        const int bin = outcome.classes.binOf(value);
        if (settings.basis == Basis::Recordings || !allCounted)
            ++counter.counts[0][size_t(bin)];
        allCounted = true;
        counter.countKeys(i, bin);
    }
    outcome.counts = std::move(counter.counts);
    total(outcome.counts);
    return outcome;
}

const BinCounts *Outcome::countsOf(const QString &key) const
{
    const qsizetype i = keys.indexOf(key);
    return i >= 0 && size_t(i) < counts.size() ? &counts[size_t(i)] : nullptr;
}

QString resultsText(const Outcome &outcome, const QString &valueTitle, QChar decimalSeparator,
                    const QString &sumTitle)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < outcome.keys.size(); ++i)
        order.append(i);
    std::sort(order.begin(), order.end(), [&outcome](qsizetype a, qsizetype b) {
        return outcome.keys[a] < outcome.keys[b];
    });
    QString text = valueTitle;
    for (qsizetype i : order)
        text += QLatin1Char('\t') + outcome.keys[i];
    text += QLatin1Char('\n');
    for (int bin = 0; bin <= BinCount; ++bin) {
        if (bin < BinCount) {
            QString edge = QString::number(outcome.classes.lowerEdge(bin), 'f', 1);
            if (edge.endsWith(QLatin1String(".0")))
                edge.chop(2);
            if (edge == QLatin1String("-0"))
                edge = QStringLiteral("0");
            edge.replace(QLatin1Char('.'), decimalSeparator);
            text += edge;
        } else {
            text += sumTitle;
        }
        for (qsizetype i : order)
            text += QLatin1Char('\t')
                    + QString::number(size_t(i) < outcome.counts.size()
                                          ? outcome.counts[size_t(i)][size_t(bin)]
                                          : 0);
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace tessivar::EnvironmentCorrelation
