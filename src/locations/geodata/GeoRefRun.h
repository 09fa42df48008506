#pragma once

#include "locations/geodata/GeoReference.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <memory>
#include <vector>

namespace tessivar {

class GeoObject;
class ObjectContext;
class Recording;
class UndoGroupCommand;

// The document side of geolocation: matching recordings to the chosen track points with
// their texts for the map and the transect file. GUI thread (the records' context).
namespace GeoRefRun {

// The recordings (those without a time are left out) matched to `points` with the clock
// difference `offsetSeconds`; one entry per recording that took a position, in time
// order. Its name is the species' abbreviations joined by "," ("No species" without any),
// its description "File <name without extension>\nTime <HH:mm:ss in zone> - <length with
// two decimals in locale>s". Changes nothing.
QList<GeoRefEntry> match(const QList<Recording *> &recordings,
                         const std::vector<const GeoObject *> &points, qint64 offsetSeconds,
                         const QTimeZone &zone = QTimeZone::systemTimeZone(),
                         const QLocale &locale = QLocale());

// A decimal degree value as the records store it: the shortest text that reads back as
// the same double.
QString degreesText(double value);

} // namespace GeoRefRun

// Writes the positions of matched recordings into their `latitude` and `longitude`, a
// chunk of records per turn of the event loop so that the windows stay live, as one undo
// step ("Geo-reference Recordings"). Nothing is saved: the document's autosave takes the
// change. Owned by the context it writes into, so it runs on when the window that started
// it closes, and deletes itself when done. GUI thread.
class GeoRefWriter : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype ChunkSize = 2000;

    // Starts writing in the next turn of the event loop.
    static GeoRefWriter *start(ObjectContext &context, QList<GeoRefEntry> entries);
    ~GeoRefWriter() override;

    // Writes what is left now, without waiting for the event loop.
    void finishNow();

Q_SIGNALS:
    void progress(qsizetype done, qsizetype total);
    // After the last chunk, with the number of recordings whose position changed.
    void finished(qsizetype written);

private:
    GeoRefWriter(ObjectContext &context, QList<GeoRefEntry> entries);
    // Writes up to `count` entries; true while some remain.
    bool writeChunk(qsizetype count);
    void scheduleNext();
    void finish();

    QPointer<ObjectContext> m_context;
    QList<GeoRefEntry> m_entries;
    qsizetype m_next = 0;
    qsizetype m_written = 0;
    std::unique_ptr<UndoGroupCommand> m_command;
    bool m_done = false;
};

} // namespace tessivar
