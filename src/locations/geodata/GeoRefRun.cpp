/*
 * Turns chosen track points and document recordings into position entries and writes those entries
 * into the records as one undoable change. match builds plain time and position lists, leaves the
 * matching to geoRefRecordings and formats a name and description for each hit, changing nothing.
 * GeoRefWriter applies the entries in chunks on zero-time timer turns, with undo registration off
 * while it writes and every real change collected into its own UndoGroupCommand. Once all chunks
 * are done that command goes onto the context's undo stack, finished is emitted and the writer
 * deletes itself.
 */
#include "locations/geodata/GeoRefRun.h"

#include "locations/geodata/GeoObject.h"
#include "model/Recording.h"
#include "operations/RecordingCoordinates.h"
#include "operations/ZoneClock.h"
#include "store/ObjectContext.h"
#include "store/UndoGroupCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUndoStack>

namespace tessivar {

QList<GeoRefEntry> GeoRefRun::match(const QList<Recording *> &recordings,
                                    const std::vector<const GeoObject *> &points,
                                    qint64 offsetSeconds, const QTimeZone &zone,
                                    const QLocale &locale)
{
    std::vector<GeoTrackPoint> track;
    track.reserve(points.size());
    // Null points and points without a time are skipped; milliseconds become seconds as doubles,
    // e.g. 1500 ms gives 1.5.
    for (const GeoObject *point : points)
        if (point && point->timeMs)
            track.push_back({double(*point->timeMs) / 1000.0, point->latitude,
                             point->longitude});
    QList<Recording *> timed;
    std::vector<double> times;
    timed.reserve(recordings.size());
    times.reserve(std::size_t(recordings.size()));
    // Null recordings and those without a valid time are dropped here, so the recording index in
    // each match refers to timed, not to the input list.
    for (Recording *recording : recordings) {
        const QDateTime time = recording ? recording->recordingTime() : QDateTime();
        if (!time.isValid())
            continue;
        timed << recording;
        times.push_back(double(time.toMSecsSinceEpoch()) / 1000.0);
    }
    const std::vector<GeoMatch> matches =
        geoRefRecordings(std::move(track), times, offsetSeconds);

    QList<Recording *> matched;
    matched.reserve(qsizetype(matches.size()));
    // matched follows the order of matches, which is also the order of the entries returned.
    for (const GeoMatch &m : matches)
        matched << timed.at(m.recording);
    const QList<QString> abbreviations =
        RecordingCoordinates::speciesAbbreviations(matched, QLatin1Char(','));
    ZoneClock clock(zone);
    QList<GeoRefEntry> entries;
    entries.reserve(matched.size());
    for (qsizetype i = 0; i < matched.size(); ++i) {
        const Recording *recording = matched.at(i);
        QString name = abbreviations.at(i);
        // chop drops each text's last character; a text of at most one character ends empty and is
        // named "No species".
        name.chop(1);
        if (name.isEmpty())
            name = QStringLiteral("No species");
        const QString description =
            QStringLiteral("File %1\nTime %2 - %3s")
                .arg(QFileInfo(recording->filename()).completeBaseName(),
                     clock.clockText(recording->recordingTime()),
                     locale.toString(double(recording->length().value_or(0)), 'f', 2));
        // matches and matched share indices, so the i-th match supplies this recording's
        // coordinates.
        entries.append({recording->objectId(), name, description,
                        matches[std::size_t(i)].latitude, matches[std::size_t(i)].longitude});
    }
    return entries;
}

QString GeoRefRun::degreesText(double value)
{
    // Shortest round-trip form, e.g. 48.4 gives "48.4" rather than a long decimal expansion.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

GeoRefWriter *GeoRefWriter::start(ObjectContext &context, QList<GeoRefEntry> entries)
{
    // Writing starts only on the next event-loop turn, so the caller can connect progress and
    // finished to the returned writer first.
    auto *writer = new GeoRefWriter(context, std::move(entries));
    writer->scheduleNext();
    return writer;
}

// The context is the QObject parent, so the writer goes with it; m_context is also a QPointer,
// which writeChunk checks before every chunk.
GeoRefWriter::GeoRefWriter(ObjectContext &context, QList<GeoRefEntry> entries)
    : QObject(&context), m_context(&context), m_entries(std::move(entries)),
      m_command(std::make_unique<UndoGroupCommand>(
          &context, QCoreApplication::translate("GeoRefWriter", "Geo-reference Recordings")))
{
}

GeoRefWriter::~GeoRefWriter() = default;

void GeoRefWriter::scheduleNext()
{
    // The timer is tied to this, so a pending chunk is dropped if the writer is deleted before it
    // fires.
    QTimer::singleShot(0, this, [this] {
        if (writeChunk(ChunkSize))
            scheduleNext();
        else
            finish();
    });
}

void GeoRefWriter::finishNow()
{
    // Writes every remaining entry at once; a timer callback that fires later finds m_done set,
    // returns false and finish returns at once.
    writeChunk(m_entries.size());
    finish();
}

bool GeoRefWriter::writeChunk(qsizetype count)
{
    // Returning false makes the timer callback call finish, which does nothing once m_done is set.
    if (!m_context || m_done)
        return false;
    // The chunks are collected into one command of our own: a group left open across turns
    // of the event loop would swallow whatever else the user does meanwhile.
    const bool registering = m_context->isUndoRegistrationEnabled();
    // Off so that setValue records no undo steps of its own; the earlier setting is restored after
    // the chunk.
    m_context->setUndoRegistrationEnabled(false);
    // E.g. 4500 entries with ChunkSize 2000 end at 2000, 4000 and 4500 over three turns.
    const qsizetype end = std::min(m_entries.size(), m_next + count);
    const QString latitudeKey = QStringLiteral("latitude");
    const QString longitudeKey = QStringLiteral("longitude");
    for (; m_next < end; ++m_next) {
        const GeoRefEntry &entry = m_entries.at(m_next);
        // Entries hold object ids, not pointers; a recording deleted since the matching no longer
        // resolves and is skipped without counting.
        auto object = m_context->existingObject(entry.recording);
        auto *recording = object ? dynamic_cast<Recording *>(*object) : nullptr;
        if (!recording)
            continue;  // deleted since the matching
        bool changed = false;
        for (const auto &[key, value] : {std::pair{&latitudeKey, entry.latitude},
                                         std::pair{&longitudeKey, entry.longitude}}) {
            const QVariant before = recording->value(*key);
            recording->setValue(*key, GeoRefRun::degreesText(value));
            const QVariant after = recording->value(*key);
            // Before and after are read around setValue, so only a real change enters the undo
            // step; an equal value of the same validity is left out.
            if (before == after && before.isValid() == after.isValid())
                continue;
            m_command->append({UndoStep::Kind::SetValue, recording, *key, before, after});
            changed = true;
        }
        // m_written counts recordings with at least one changed coordinate, not entries.
        if (changed)
            ++m_written;
    }
    m_context->setUndoRegistrationEnabled(registering);
    // Counts processed entries, skipped ones included, against the total.
    Q_EMIT progress(m_next, m_entries.size());
    return m_next < m_entries.size();
}

void GeoRefWriter::finish()
{
    if (m_done)
        return;
    m_done = true;
    // A command with no changes is not pushed, so no empty undo step appears; on push the stack
    // takes ownership through release.
    if (m_context && !m_command->isEmpty()) {
        if (QUndoStack *stack = m_context->undoStack())
            stack->push(m_command.release());  // applied already: the first redo does nothing
    }
    // Emitted even when the context is gone, with the count so far; deleteLater then frees the
    // writer.
    Q_EMIT finished(m_written);
    deleteLater();
}

} // namespace tessivar
