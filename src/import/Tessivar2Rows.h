#pragma once

// The inside of Tessivar2Copy: an old session's recordings and species copied in SQL. Not
// for other users.
#include "base/Result.h"
#include "store/SqlDatabase.h"
#include "store/SqlFunction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>
#include <utility>

namespace tessivar {

class BulkInsert;
class Taxon;
class Tessivar2Store;

namespace Tessivar2CopyDetail {

// Copies the recordings and species of one old session at a time with an INSERT … SELECT
// each, from the old file attached to the document's connection: a statement per row would
// cost several times the copy itself. The values come out as the records' setters would
// have taken them (missing or unreadable ones nil, dates moved from the old zero date,
// floats rounded to float), applied by SQL functions of this object; keys are taken from
// the bulk insert in old key order; each recording's species count and caches are computed
// beforehand from its species, read on the old connection. Lives while the transaction is
// open; the bulk insert must have the old file attached as OldSchema.
class CopiedRows {
public:
    static inline const QString OldSchema = QStringLiteral("tessivar2");

    static Result<std::unique_ptr<CopiedRows>> make(const Tessivar2Store &old, SqlDatabase &oldDb,
                                                    BulkInsert &bulk,
                                                    const QHash<QString, Taxon *> &taxa,
                                                    bool quickValues);
    ~CopiedRows();
    CopiedRows(const CopiedRows &) = delete;
    CopiedRows &operator=(const CopiedRows &) = delete;

    // Reads what the rows of the old session need; the number of its recordings.
    Result<qint64> read(qint64 oldSession);
    // Writes the rows read last for the new session; `now` dates results without a date.
    // Errors of the attached file carry BulkInsert::SourceDamagedCode.
    Status write(qint64 sessionKey, const QDateTime &now);

    // How a value copied as it is reads from the old column.
    enum class Kind { Text, Date, Integer, Float, Double, Boolean };

private:
    struct Rule {
        Kind kind;
        int entity;
        int slot;
        bool quick;  // the slot's type is the kind's own, so the quick conversions apply
    };
    // A recording's species count and caches as stored; many recordings of a session
    // share one.
    struct Summary {
        QVariant speciesCount;
        QVariant speciesCache;
        QVariant genusCache;
    };
    // Where a session's rows are found in the old file: through the indexes; by key range,
    // passing over other sessions' rows in it; or as the whole of a key range.
    enum Access { BySession = 0, ByRange = 1, Dense = 2 };
    // Old keys (ascending) and what they are copied as.
    struct Keys {
        QList<qint64> old;
        qint64 first = 0;                // the new key of old.first()
        bool dense = false;              // old is every key from its first to its last
        QHash<qint64, qsizetype> index;  // by old key, unless dense
        qsizetype indexOf(qint64 key) const;
        qint64 newKey(qint64 key) const;
    };

    CopiedRows(SqlDatabase &oldDb, BulkInsert &bulk, const QHash<QString, Taxon *> &taxa)
        : m_oldDb(oldDb), m_bulk(bulk), m_taxa(taxa)
    {
    }
    Status prepare(const Tessivar2Store &old);
    Status addFunctions(SqlDatabase &db);
    // The SQL of a copied key of the entity: its old column converted.
    QString copied(int entity, const QString &alias, const char *key, Kind kind);
    void convert(const Rule &rule, const SqlArguments &arguments, SqlResult &result) const;
    int summaryOf(const QList<std::pair<const Taxon *, float>> &species);
    Status takeKeys(int entity, Keys &keys);

    SqlDatabase &m_oldDb;
    BulkInsert &m_bulk;
    const QHash<QString, Taxon *> &m_taxa;
    bool m_quick = true;
    int m_recording = -1;
    int m_species = -1;
    QList<Rule> m_rules;
    QHash<qint64, const Taxon *> m_taxonOfOld;  // by old taxon key; null: none
    QHash<qint64, qint64> m_taxonKeyOfOld;      // the same as new keys; none: nil
    QList<Summary> m_summaries;
    QHash<QByteArray, int> m_summaryOf;  // by the species' taxa and probabilities
    QByteArray m_summaryKey;

    SqlStatement m_readRecordings;
    SqlStatement m_readSpecies[2];       // BySession, ByRange
    SqlStatement m_writeRecordings[3];   // by Access
    SqlStatement m_writeSpecies[3];

    // The session read last.
    qint64 m_oldSession = 0;
    Keys m_recordingKeys;
    QList<int> m_recordingSummaries;  // in the order of m_recordingKeys.old
    Keys m_speciesKeys;
    Access m_recordingAccess = BySession;
    Access m_speciesAccess = BySession;
};

} // namespace Tessivar2CopyDetail

} // namespace tessivar
