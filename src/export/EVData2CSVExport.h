#pragma once

#include "base/CancellationToken.h"
#include "export/ExportFormat.h"
#include "export/ExportOptions.h"
#include "store/ObjectId.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tessivar {

class ManagedObject;
class ObjectContext;

// The tabular export engine: the given sessions or recordings and an ordered list of field
// key paths ("Session.filecode", "Recording.recordingTime", "Recording.mySpecies", or a key
// path read from the session such as "myLocation.latitude") become a table, as CSV text or
// as rows of cell texts. Reads records only. Made per export by its caller on the thread of
// `context` (the main context on the GUI thread, or a worker's own context).
class EVData2CSVExport {
public:
    static inline const QString SpeciesField = QStringLiteral("Recording.mySpecies");

    EVData2CSVExport(ObjectContext &context, ExportOptions options);

    // One row per recording (or per species of a recording) instead of one per session.
    bool withRecordings() const { return m_withRecordings; }
    void setWithRecordings(bool on) { m_withRecordings = on; }
    // The records exported, in order: sessions, or recordings when withRecordings().
    void setRecordIds(const QList<ObjectId> &ids) { m_ids = ids; }
    // Checked once per record; a cancelled export answers an empty result.
    void setCancellation(CancellationToken token) { m_cancel = token; }
    // Called every few hundred records with the records done and their total.
    void setProgress(std::function<void(qsizetype done, qsizetype total)> progress)
    {
        m_progress = std::move(progress);
    }

    // The header line and one line per exported row, every cell followed by the column
    // separator and every line by the line separator. A cell holding the separator, a
    // double quote, CR or LF is quoted, its quotes doubled; every other cell is as it is.
    QString exportStringWithFields(const QStringList &fields);
    // The header row and one row per exported row. An absent value is a single space.
    QList<QStringList> exportArrayFromFields(const QStringList &fields);

    // True when a field names a recording attribute: rows per recording are wanted.
    static bool wantsRecordings(const QStringList &fields);
    // The fields of copy and print when no preset was chosen.
    static QStringList defaultFields(bool recordings);
    // The recordings an export covers: the selected ones when two or more are selected,
    // else every recording the list shows.
    static QList<ObjectId> exportedRecordings(const QList<ObjectId> &selected,
                                              const QList<ObjectId> &shown);

private:
    struct Cell {
        QString text;
        bool absent = false;
    };
    struct Field;
    using LineSink = std::function<void(const QList<Cell> &line)>;

    // Runs over the records; false when cancelled.
    bool forEachLine(const QList<Field> &fields, const LineSink &sink);
    QList<Field> parse(const QStringList &fields) const;
    QStringList headerCells(const QStringList &fields, bool forText) const;
    void appendValue(QList<Cell> &cells, const ManagedObject *record, const Field &field) const;
    void appendAttribute(QList<Cell> &cells, const ManagedObject *object,
                         const Field &field) const;
    QList<ManagedObject *> loadChunk(const QList<ObjectId> &ids) const;
    struct SpeciesPair {
        QString abbrev;   // null: absent
        QString percent;  // null: absent
    };
    static SpeciesPair speciesPair(const QVariant &abbrev, const QVariant &prob);
    QHash<qint64, QList<SpeciesPair>> prefetchSpecies(const QList<ManagedObject *> &recordings) const;

    ObjectContext &m_context;
    ExportOptions m_options;
    QChar m_decimal;
    mutable ExportFormat::DateTimeFormatter m_dates;
    bool m_withRecordings = false;
    QList<ObjectId> m_ids;
    CancellationToken m_cancel;
    std::function<void(qsizetype, qsizetype)> m_progress;
};

// The plain text of the copy command: the engine's text output of `records` with `fields`.
QString exportStringWithFields(ObjectContext &context, const QList<ObjectId> &records,
                               const QStringList &fields, bool withRecordings,
                               const ExportOptions &options);

} // namespace tessivar
