/*
 * Copies one old session's recordings and species into the new document through a BulkInsert,
 * using INSERT ... SELECT statements that read the old tables. make() calls prepare(), which turns
 * each copied column into a conversion rule and maps old taxa to new ones. prepare() also
 * registers four SQL functions, which give converted values, new keys, per-recording summaries and
 * new taxon keys from this object's state, and it prepares the reading and writing statements. For
 * each session, read(oldSession) collects the old recording and species keys, reserves as many new
 * keys and builds the species summaries. It also picks whether rows are found through the session,
 * a key range or a plain key shift; write() then binds and runs the matching statements. The
 * functions answer from what the latest read() left, so write() must follow read() for the same
 * session.
 */
#include "import/Tessivar2Rows.h"

#include "import/Tessivar2CopyRun.h"
#include "import/Tessivar2Layout.h"
#include "import/Tessivar2Store.h"
#include "model/Recording.h"
#include "model/Species.h"
#include "model/Taxon.h"
#include "store/BulkInsert.h"

#include <algorithm>
#include <cmath>

namespace tessivar::Tessivar2CopyDetail {

namespace {

// The names the generated SQL calls; the destructor removes them under the same names and argument
// counts.
const QString ValueFunction = QStringLiteral("tessivar2_value");
const QString RecordingFunction = QStringLiteral("tessivar2_recording");
const QString SpeciesFunction = QStringLiteral("tessivar2_species");
const QString TaxonFunction = QStringLiteral("tessivar2_taxon");

// What the recording function gives of a recording read beforehand.
enum What { Key = 0, Count = 1, SpeciesCache = 2, GenusCache = 3, Member = 4 };

// A session's rows are read by key range when the range holds at most this many times as
// many rows as the session has (plus a few): a range is read in file order, without a
// look-up per row, and old sessions were written in one go, so their rows lie together.
// Sessions scattered over the file are read through the indexes instead.
constexpr qint64 Scatter = 2;
constexpr qint64 ScatterSlack = 64;

// True when the key span is small enough to read as a range: e.g. first 100 and last 400 span 301
// keys; with 120 rows the limit is 2·120+64 = 304, so it is compact, while with 100 rows the limit
// is 264 and it is not.
bool compact(qint64 first, qint64 last, qint64 count)
{
    return last - first + 1 <= Scatter * count + ScatterSlack;
}

// The value a record's setter would have been given for an old value: nil when missing or
// unreadable as the kind.
QVariant oldValue(CopiedRows::Kind kind, const QVariant &old)
{
    using Kind = CopiedRows::Kind;
    // Each kind keeps the old value only when its reader accepts it, and gives nil otherwise.
    switch (kind) {
    case Kind::Text:
        if (const QString t = text(old); !t.isNull())
            return t;
        return {};
    case Kind::Date:
        if (const QDateTime d = Tessivar2Layout::dateFromStore(old); d.isValid())
            return d;
        return {};
    case Kind::Integer:
        if (const auto i = integer(old))
            return *i;
        return {};
    case Kind::Float:
        if (const auto f = real32(old))
            return *f;
        return {};
    case Kind::Double:
        if (const auto d = real(old))
            return *d;
        return {};
    case Kind::Boolean:
        if (const auto b = boolean(old))
            return *b;
        return {};
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

// The attribute type a kind converts to; copied() marks a rule quick only when the document's slot
// has exactly this type.
AttributeType typeOfKind(CopiedRows::Kind kind)
{
    using Kind = CopiedRows::Kind;
    switch (kind) {
    case Kind::Text: return AttributeType::String;
    case Kind::Date: return AttributeType::Date;
    case Kind::Integer: return AttributeType::Integer;
    case Kind::Float: return AttributeType::Float;
    case Kind::Double: return AttributeType::Double;
    case Kind::Boolean: return AttributeType::Boolean;
    }
    return AttributeType::String;
}

} // namespace

Result<std::unique_ptr<CopiedRows>> CopiedRows::make(const Tessivar2Store &old, SqlDatabase &oldDb,
                                                     BulkInsert &bulk,
                                                     const QHash<QString, Taxon *> &taxa,
                                                     bool quickValues)
{
    std::unique_ptr<CopiedRows> rows(new CopiedRows(oldDb, bulk, taxa));
    // Set before prepare() because copied() reads m_quick while building the SQL, deciding whether
    // text gets the inline CASE.
    rows->m_quick = quickValues;
    if (Status prepared = rows->prepare(old); !prepared)
        return prepared.error();
    return rows;
}

CopiedRows::~CopiedRows()
{
    // The statements go before the functions they call.
    for (SqlStatement &statement : m_writeRecordings)
        statement = SqlStatement();
    for (SqlStatement &statement : m_writeSpecies)
        statement = SqlStatement();
    // The functions are removed only while the bulk insert still has a connection, each with the
    // argument count it was registered with.
    if (SqlDatabase *db = m_bulk.database()) {
        removeSqlFunction(*db, ValueFunction, 2);
        removeSqlFunction(*db, RecordingFunction, 2);
        removeSqlFunction(*db, SpeciesFunction, 1);
        removeSqlFunction(*db, TaxonFunction, 1);
    }
}

// Position of an old key among the sorted old keys, or -1. Dense keys are found by subtraction,
// e.g. old 10, 11, 12 and key 12 give 2; any other layout goes through the hash that takeKeys
// built.
qsizetype CopiedRows::Keys::indexOf(qint64 key) const
{
    if (!dense)
        return index.value(key, -1);
    const qint64 i = key - old.constFirst();
    return i >= 0 && i < old.size() ? qsizetype(i) : -1;
}

// The new key of an old one is the first reserved key plus its position, e.g. first 500 and
// position 2 give 502; 0 marks a key that was not read.
qint64 CopiedRows::Keys::newKey(qint64 key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? 0 : first + i;
}

// Registers how one old column is converted and returns the SQL that converts it: a call of the
// value function with the column and the rule's index in m_rules, so the first rule gives
// tessivar2_value(column, 0).
QString CopiedRows::copied(int entity, const QString &alias, const char *key, Kind kind)
{
    const int slot = m_bulk.slot(entity, QLatin1String(key));
    // Quick means the slot already stores the kind's own type, so convert may pass a matching
    // value through without storageValue.
    const bool quick = m_bulk.typeOf(entity, slot) == typeOfKind(kind);
    m_rules.append({kind, entity, slot, quick});
    const QString column = alias + QLatin1Char('.') + Tessivar2Layout::columnName(QLatin1String(key));
    const QString converted =
        QStringLiteral("%1(%2, %3)").arg(ValueFunction, column).arg(m_rules.size() - 1);
    // Text that is not empty is copied as it is: plain comparisons tell it (any text sorts
    // above '' and below any blob), cheaper than a call.
    if (m_quick && quick && kind == Kind::Text)
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 > '' AND %1 < x'' THEN %1 "
                              "ELSE %2 END")
            .arg(column, converted);
    return converted;
}

Status CopiedRows::prepare(const Tessivar2Store &old)
{
    SqlDatabase *db = m_bulk.database();
    if (!db)
        return Error(QStringLiteral("no connection for the copy"));
    m_recording = m_bulk.entity(Recording::EntityName);
    m_species = m_bulk.entity(Species::EntityName);
    const QStringList recordingSlots{
        QStringLiteral("filename"),    QStringLiteral("analyzedOn"),
        QStringLiteral("comment"),     QStringLiteral("callCount"),
        QStringLiteral("length"),      QStringLiteral("recordingTime"),
        QStringLiteral("percentNight"), QStringLiteral("marked"),
        QStringLiteral("recordingType"), QStringLiteral("resultsOn"),
        QStringLiteral("speciesCount"), QStringLiteral("speciesCache"),
        QStringLiteral("genusCache"),  QStringLiteral("mySession")};
    const QStringList speciesSlots{QStringLiteral("orderBy"), QStringLiteral("preName"),
                                   QStringLiteral("preProb"), QStringLiteral("prob"),
                                   QStringLiteral("myRecording"), QStringLiteral("myTaxon")};
    const auto slotsOf = [&](int entity, const QStringList &keys) {
        QList<int> list;
        for (const QString &key : keys)
            list << m_bulk.slot(entity, key);
        return list;
    };
    const QList<int> recordingSlotList = slotsOf(m_recording, recordingSlots);
    const QList<int> speciesSlotList = slotsOf(m_species, speciesSlots);
    // slot gives -1 for an attribute the document lacks; any missing slot or entity stops the copy
    // here, before any SQL is built.
    if (m_recording < 0 || m_species < 0 || recordingSlotList.contains(-1)
        || speciesSlotList.contains(-1))
        return Error(QStringLiteral("the document has no place for recordings or species"));

    const auto oldTable = [&](const char *entity) -> QString {
        return sqlQuoted(OldSchema) + QLatin1Char('.') + old.table(QLatin1String(entity));
    };
    const auto rows = [&](const char *entity, const char *alias) {
        return old.rowsOf(QLatin1String(entity), QLatin1String(alias));
    };
    const auto recordingCall = [](const QString &key, What what) {
        return QStringLiteral("%1(%2, %3)").arg(RecordingFunction, key).arg(what);
    };

    // Recordings: ?1 the new session, ?2 the date of results without one, ?3 the old
    // session; by range ?4 and ?5 its first and last recording; dense, ?6 what turns an old
    // key into a new one.
    const auto recordingsSql = [&](const QString &key, const QString &where) -> QString {
        const QString r = QStringLiteral("r");
        // The SELECT list must follow the slot list's order: the new key first, then one
        // expression per slot from filename to mySession.
        return m_bulk.insertHead(m_recording, recordingSlotList) + QStringLiteral(" SELECT ")
            + QStringList{key,
                          copied(m_recording, r, "filename", Kind::Text),
                          copied(m_recording, r, "analyzedOn", Kind::Date),
                          copied(m_recording, r, "comment", Kind::Text),
                          copied(m_recording, r, "callCount", Kind::Integer),
                          copied(m_recording, r, "length", Kind::Float),
                          copied(m_recording, r, "recordingTime", Kind::Date),
                          copied(m_recording, r, "percentNight", Kind::Double),
                          copied(m_recording, r, "marked", Kind::Boolean),
                          copied(m_recording, r, "recordingType", Kind::Integer),
                          QStringLiteral("coalesce(%1, ?2)")
                              .arg(copied(m_recording, r, "resultsOn", Kind::Date)),
                          recordingCall(QStringLiteral("r.Z_PK"), Count),
                          recordingCall(QStringLiteral("r.Z_PK"), SpeciesCache),
                          recordingCall(QStringLiteral("r.Z_PK"), GenusCache),
                          QStringLiteral("?1")}
                  .join(u", ")
            + QStringLiteral(" FROM %1 r WHERE %2 AND %3 ORDER BY r.Z_PK")
                  .arg(oldTable("Recording"), where, rows("Recording", "r"));
    };
    // The unary plus keeps SQLite from using an index on ZMYSESSION, so the Z_PK range drives the
    // scan; the session test then drops other sessions' recordings that lie inside the range.
    const QString byRange = QStringLiteral("r.Z_PK BETWEEN ?4 AND ?5 AND +r.ZMYSESSION = ?3");
    const QString recordingsBySession =
        recordingsSql(recordingCall(QStringLiteral("r.Z_PK"), Key),
                      QStringLiteral("r.ZMYSESSION = ?3"));
    const QString recordingsByRange =
        recordingsSql(recordingCall(QStringLiteral("r.Z_PK"), Key), byRange);
    // Dense keys need no function call: new key = old key + ?6, e.g. old keys 100 to 104 with new
    // keys from 900 bind ?6 = 800.
    const QString recordingsDense = recordingsSql(QStringLiteral("r.Z_PK + ?6"), byRange);

    // Species: through the session, ?1 the old session; by range, ?1 and ?2 the first and
    // last species, ?3 and ?4 the first and last recording; dense, ?1 and ?2 and ?3 what
    // turns an old key into a new one.
    const auto speciesSql = [&](const QString &key, const QString &from) -> QString {
        const QString sp = QStringLiteral("sp");
        return m_bulk.insertHead(m_species, speciesSlotList) + QStringLiteral(" SELECT ")
            + QStringList{key,
                          copied(m_species, sp, "orderBy", Kind::Integer),
                          copied(m_species, sp, "preName", Kind::Text),
                          copied(m_species, sp, "preProb", Kind::Float),
                          copied(m_species, sp, "prob", Kind::Float),
                          recordingCall(QStringLiteral("sp.ZMYRECORDING"), Key),
                          QStringLiteral("%1(sp.ZMYTAXON)").arg(TaxonFunction)}
                  .join(u", ")
            + QStringLiteral(" FROM ") + from;
    };
    const QString speciesKey = QStringLiteral("%1(sp.Z_PK)").arg(SpeciesFunction);
    const QString speciesBySession = speciesSql(
        speciesKey,
        QStringLiteral("%1 r JOIN %2 sp ON sp.ZMYRECORDING = r.Z_PK AND %3 "
                       "WHERE r.ZMYSESSION = ?1 AND %4")
            .arg(oldTable("Recording"), oldTable("Species"), rows("Species", "sp"),
                 rows("Recording", "r")));
    // A species range can hold species of other sessions' recordings, so the Member call keeps
    // only those whose recording read() collected.
    const QString speciesByRange = speciesSql(
        speciesKey, QStringLiteral("%1 sp WHERE sp.Z_PK BETWEEN ?1 AND ?2 AND +sp.ZMYRECORDING "
                                   "BETWEEN ?3 AND ?4 AND %2 AND %3")
                        .arg(oldTable("Species"), rows("Species", "sp"),
                             recordingCall(QStringLiteral("sp.ZMYRECORDING"), Member)));
    // Dense means the old species keys fill their range with no gap, so the range alone selects
    // exactly the session's species.
    const QString speciesDense = speciesSql(
        QStringLiteral("sp.Z_PK + ?3"),
        QStringLiteral("%1 sp WHERE sp.Z_PK BETWEEN ?1 AND ?2 AND %2")
            .arg(oldTable("Species"), rows("Species", "sp")));

    // Registered before the write statements are prepared, since SQLite rejects SQL that calls a
    // function it does not know.
    if (Status added = addFunctions(*db); !added)
        return added;

    const QString recordings = old.table(QStringLiteral("Recording"));
    const QString species = old.table(QStringLiteral("Species"));
    auto readRecordings = m_oldDb.prepare(
        QStringLiteral("SELECT r.Z_PK FROM %1 r WHERE r.ZMYSESSION = ?1 AND %2 ORDER BY r.Z_PK")
            .arg(recordings, rows("Recording", "r")));
    // A session's species by recording and then in old key order: ?1 the old session, or
    // ?1 and ?2 its first and last recording.
    const QString speciesColumns =
        QStringLiteral("SELECT sp.ZMYRECORDING, sp.Z_PK, sp.ZPROB, sp.ZMYTAXON FROM ");
    auto readSpeciesBySession = m_oldDb.prepare(
        speciesColumns
        + QStringLiteral("%1 r JOIN %2 sp ON sp.ZMYRECORDING = r.Z_PK AND %3 "
                         "WHERE r.ZMYSESSION = ?1 AND %4 ORDER BY sp.ZMYRECORDING, sp.Z_PK")
              .arg(recordings, species, rows("Species", "sp"), rows("Recording", "r")));
    auto readSpeciesByRange = m_oldDb.prepare(
        speciesColumns
        + QStringLiteral("%1 sp WHERE sp.ZMYRECORDING BETWEEN ?1 AND ?2 AND %2 "
                         "ORDER BY sp.ZMYRECORDING, sp.Z_PK")
              .arg(species, rows("Species", "sp")));
    // A species' taxon is the new one of its old taxon's abbreviation.
    auto readTaxa = m_oldDb.prepare(QStringLiteral("SELECT t.Z_PK, t.ZABBREV FROM %1 t WHERE %2")
                                        .arg(old.table(QStringLiteral("Taxon")),
                                             rows("Taxon", "t")));
    if (!readTaxa)
        return readTaxa.error();
    Status status;
    // Each old taxon maps to the new Taxon of its abbreviation, or to null when it has none or
    // none was mapped; only mapped ones get a primary key for the taxon function.
    while (readTaxa->step(&status)) {
        const QString abbrev = text(readTaxa->column(1));
        const Taxon *taxon = abbrev.isEmpty() ? nullptr : m_taxa.value(abbrev);
        m_taxonOfOld.insert(readTaxa->columnInt(0), taxon);
        if (taxon)
            m_taxonKeyOfOld.insert(readTaxa->columnInt(0), taxon->objectId().primaryKey());
    }
    if (!status)
        return status;

    // Each prepared statement is moved into its member in turn; the first that failed to prepare
    // ends prepare() with its error.
    std::pair<Result<SqlStatement>, SqlStatement *> statements[] = {
        {std::move(readRecordings), &m_readRecordings},
        {std::move(readSpeciesBySession), &m_readSpecies[BySession]},
        {std::move(readSpeciesByRange), &m_readSpecies[ByRange]},
        {db->prepare(recordingsBySession), &m_writeRecordings[BySession]},
        {db->prepare(recordingsByRange), &m_writeRecordings[ByRange]},
        {db->prepare(recordingsDense), &m_writeRecordings[Dense]},
        {db->prepare(speciesBySession), &m_writeSpecies[BySession]},
        {db->prepare(speciesByRange), &m_writeSpecies[ByRange]},
        {db->prepare(speciesDense), &m_writeSpecies[Dense]}};
    for (auto &[prepared, statement] : statements) {
        if (!prepared)
            return prepared.error();
        *statement = std::move(*prepared);
    }
    return {};
}

Status CopiedRows::addFunctions(SqlDatabase &db)
{
    if (Status s = addSqlFunction(db, ValueFunction, 2,
                                  [this](const SqlArguments &arguments, SqlResult &result) {
                                      // Argument 1 is the rule index that copied() wrote into the
                                      // SQL.
                                      const qint64 rule = arguments.integer(1);
                                      if (rule < 0 || rule >= m_rules.size())
                                          return result.setError(QStringLiteral("no such rule"));
                                      convert(m_rules.at(rule), arguments, result);
                                  });
        !s)
        return s;
    if (Status s = addSqlFunction(
            db, RecordingFunction, 2, [this](const SqlArguments &arguments, SqlResult &result) {
                const qint64 key = arguments.integer(0);
                const qsizetype i = m_recordingKeys.indexOf(key);
                const qint64 what = arguments.integer(1);
                // Member answers 1 or 0 instead of failing, because the species range query uses
                // it as a filter.
                if (what == Member)
                    return result.setInteger(i >= 0 ? 1 : 0);
                if (i < 0)
                    return result.setError(QStringLiteral("recording %1 was not read").arg(key));
                // m_recordingSummaries holds one index into m_summaries per recording position, so
                // recordings with the same species share one summary.
                const Summary &summary = m_summaries.at(m_recordingSummaries.at(i));
                switch (what) {
                // The new key is the first reserved recording key plus the old key's position.
                case Key: return result.setInteger(m_recordingKeys.first + i);
                case Count: return result.setValue(summary.speciesCount);
                case SpeciesCache: return result.setValue(summary.speciesCache);
                case GenusCache: return result.setValue(summary.genusCache);
                default: return result.setNull();
                }
            });
        !s)
        return s;
    if (Status s = addSqlFunction(
            db, SpeciesFunction, 1, [this](const SqlArguments &arguments, SqlResult &result) {
                // newKey gives 0 for a species that read() did not collect, which is reported as
                // an error instead of being written.
                if (const qint64 key = m_speciesKeys.newKey(arguments.integer(0)))
                    return result.setInteger(key);
                result.setError(
                    QStringLiteral("species %1 was not read").arg(arguments.integer(0)));
            });
        !s)
        return s;
    return addSqlFunction(db, TaxonFunction, 1,
                          [this](const SqlArguments &arguments, SqlResult &result) {
                              // A null old taxon, or one with no new taxon, gives NULL.
                              if (arguments.type(0) != SqlArguments::Null)
                                  if (const auto found =
                                          m_taxonKeyOfOld.constFind(arguments.integer(0));
                                      found != m_taxonKeyOfOld.cend())
                                      return result.setInteger(*found);
                              result.setNull();
                          });
}

// Gives NULL for NULL; otherwise takes a quick path when the copy and the rule allow it and the
// value has the expected storage class, and else converts to the kind with oldValue and lets
// storageValue give the stored form.
void CopiedRows::convert(const Rule &rule, const SqlArguments &arguments, SqlResult &result) const
{
    const SqlArguments::Type type = arguments.type(0);
    if (type == SqlArguments::Null)
        return result.setNull();
    const bool number = type == SqlArguments::Integer || type == SqlArguments::Real;
    // The common cases, each giving what the general conversion below gives for them.
    if (m_quick && rule.quick) {
        switch (rule.kind) {
        case Kind::Text:
            if (type == SqlArguments::Text && arguments.size(0) > 0)
                return result.setArgument(arguments, 0);
            break;
        case Kind::Date:
            if (number) {
                // Old dates are seconds from the old reference date; they become milliseconds, are
                // shifted by ReferenceDateMs and divided back, e.g. 1.5 gives (ReferenceDateMs +
                // 1500) / 1000.
                const double seconds = arguments.real(0);
                if (std::abs(seconds) < 1e12)  // far inside what a date and a double hold
                    return result.setReal(
                        double(Tessivar2Layout::ReferenceDateMs + std::llround(seconds * 1000.0))
                        / 1000.0);
            }
            break;
        case Kind::Integer:
            if (type == SqlArguments::Integer)
                return result.setArgument(arguments, 0);
            break;
        case Kind::Float:
            // Rounded through float, so the stored value is one a 32-bit float can hold.
            if (number)
                return result.setReal(double(float(arguments.real(0))));
            break;
        case Kind::Double:
            if (number)
                return result.setReal(arguments.real(0));
            break;
        case Kind::Boolean:
            // Any non-zero integer becomes 1.
            if (type == SqlArguments::Integer)
                return result.setInteger(arguments.integer(0) != 0 ? 1 : 0);
            break;
        }
    }
    // Every other case, including text that is empty or not text, takes the general conversion.
    result.setValue(
        m_bulk.storageValue(rule.entity, rule.slot, oldValue(rule.kind, arguments.value(0))));
}

// Reserves one new key per old key, the first in keys.first; keys.old must be sorted ascending and
// not empty. It is dense when the old keys leave no gap, e.g. 5, 6, 7 (7-5+1 = 3); 5, 7, 8 span 4,
// so each key's position goes into index instead.
Status CopiedRows::takeKeys(int entity, Keys &keys)
{
    auto first = m_bulk.takeKeys(entity, keys.old.size());
    if (!first)
        return first.error();
    keys.first = *first;
    keys.dense = keys.old.constLast() - keys.old.constFirst() + 1 == keys.old.size();
    keys.index.clear();
    if (!keys.dense) {
        keys.index.reserve(keys.old.size());
        for (qsizetype i = 0; i < keys.old.size(); ++i)
            keys.index.insert(keys.old.at(i), i);
    }
    return {};
}

Result<qint64> CopiedRows::read(qint64 oldSession)
{
    // Kept for write(), which binds it as the old session.
    m_oldSession = oldSession;
    QList<qint64> &recordings = m_recordingKeys.old;
    recordings.clear();
    m_recordingSummaries.clear();
    // Shared within a session only: across a whole store they could grow with it.
    m_summaries.clear();
    m_summaryOf.clear();
    m_speciesKeys.old.clear();
    Status status;
    m_readRecordings.reset();
    m_readRecordings.bind(1, oldSession);
    while (m_readRecordings.step(&status))
        recordings << m_readRecordings.columnInt(0);
    if (!status)
        return status.error();
    // A session without recordings reserves no keys and returns 0; write() then does nothing for
    // it.
    if (recordings.isEmpty())
        return 0;
    if (Status taken = takeKeys(m_recording, m_recordingKeys); !taken)
        return taken.error();
    // Dense when the old keys leave no gap, else by range when the span is compact, else through
    // the session.
    m_recordingAccess = m_recordingKeys.dense ? Dense
        : compact(recordings.constFirst(), recordings.constLast(), recordings.size())
        ? ByRange
        : BySession;

    // The species come by recording; those of recordings outside the session (in its key
    // range) are passed over.
    SqlStatement &read = m_readSpecies[m_recordingAccess == BySession ? BySession : ByRange];
    read.reset();
    if (m_recordingAccess == BySession) {
        read.bind(1, oldSession);
    } else {
        read.bind(1, recordings.constFirst());
        read.bind(2, recordings.constLast());
    }
    QList<std::pair<const Taxon *, float>> ofRecording;  // the species of recording i
    qsizetype i = 0;
    const auto endRecording = [&] {
        m_recordingSummaries << summaryOf(ofRecording);
        ofRecording.clear();
        ++i;
    };
    QList<qint64> &species = m_speciesKeys.old;
    while (read.step(&status)) {
        const qint64 recording = read.columnInt(0);
        // Species come ordered by recording, so each recording before this one is closed first; a
        // recording without species still gets an empty summary.
        while (i < recordings.size() && recordings.at(i) < recording)
            endRecording();
        // A species of another session's recording inside the range, or past the last recording,
        // is passed over.
        if (i == recordings.size() || recordings.at(i) != recording)
            continue;
        const Taxon *taxon = read.isNull(3) ? nullptr : m_taxonOfOld.value(read.columnInt(3));
        const int probType = read.columnType(2);
        // A numeric probability is read directly; any other stored form goes through real32, and
        // becomes 0 when that fails.
        const float prob = probType == SqlArguments::Integer || probType == SqlArguments::Real
            ? float(read.columnDouble(2))
            : real32(read.column(2)).value_or(0.0f);
        ofRecording.append({taxon, prob});
        species << read.columnInt(1);
    }
    if (!status)
        return status.error();
    // Closes the recordings after the last species, so there is exactly one summary per recording.
    while (i < recordings.size())
        endRecording();

    m_speciesAccess = BySession;
    if (!species.isEmpty()) {
        // Sorted because takeKeys needs ascending keys, and the range bounds are the first and
        // last of them.
        std::sort(species.begin(), species.end());
        if (Status taken = takeKeys(m_species, m_speciesKeys); !taken)
            return taken.error();
        // Species are read through the session whenever recordings are; otherwise they choose
        // their own path from their key layout.
        if (m_recordingAccess != BySession)
            m_speciesAccess = m_speciesKeys.dense ? Dense
                : compact(species.constFirst(), species.constLast(), species.size())
                ? ByRange
                : BySession;
    }
    return qint64(recordings.size());
}

// The key is the raw bytes of each (taxon pointer, probability) pair in order. Recordings with the
// same species list, e.g. two that each hold one taxon at 0.9, therefore share one summary index.
int CopiedRows::summaryOf(const QList<std::pair<const Taxon *, float>> &species)
{
    QByteArray &key = m_summaryKey;  // kept, so that its buffer is
    key.resize(0);
    for (const auto &[taxon, prob] : species) {
        key.append(reinterpret_cast<const char *>(&taxon), sizeof taxon);
        key.append(reinterpret_cast<const char *>(&prob), sizeof prob);
    }
    if (const auto found = m_summaryOf.constFind(key); found != m_summaryOf.cend())
        return *found;
    // The summary holds the stored forms of the recording's species count and caches, ready for
    // the recording function to return.
    const Recording::Caches caches = Recording::cachesOf(species);
    const auto stored = [&](const char *slotKey, const QVariant &value) {
        return m_bulk.storageValue(m_recording, m_bulk.slot(m_recording, QLatin1String(slotKey)),
                                   value);
    };
    m_summaries.append({stored("speciesCount", qint64(species.size())),
                        stored("speciesCache", caches.species),
                        stored("genusCache", caches.genus)});
    m_summaryOf.insert(key, int(m_summaries.size() - 1));
    return int(m_summaries.size() - 1);
}

// Runs the recording statement and then the species statement that read() chose; sessionKey is the
// new session each copied recording points to.
Status CopiedRows::write(qint64 sessionKey, const QDateTime &now)
{
    const QList<qint64> &recordings = m_recordingKeys.old;
    if (recordings.isEmpty())
        return {};
    SqlStatement &r = m_writeRecordings[m_recordingAccess];
    r.reset();
    r.bind(1, sessionKey);
    // ?2 is the copy time in stored form, for recordings without a results date.
    r.bind(2, m_bulk.storageValue(m_recording,
                                  m_bulk.slot(m_recording, QStringLiteral("resultsOn")), now));
    r.bind(3, m_oldSession);
    if (m_recordingAccess != BySession) {
        r.bind(4, recordings.constFirst());
        r.bind(5, recordings.constLast());
    }
    if (m_recordingAccess == Dense)
        r.bind(6, m_recordingKeys.first - recordings.constFirst());
    if (Status s = m_bulk.copyRows(r); !s)
        return s;

    const QList<qint64> &species = m_speciesKeys.old;
    // With no species, only the recordings are written.
    if (species.isEmpty())
        return {};
    SqlStatement &sp = m_writeSpecies[m_speciesAccess];
    sp.reset();
    if (m_speciesAccess == BySession) {
        sp.bind(1, m_oldSession);
    } else {
        sp.bind(1, species.constFirst());
        sp.bind(2, species.constLast());
    }
    // The species range also needs the recordings' bounds, which its query compares with each
    // species' recording.
    if (m_speciesAccess == ByRange) {
        sp.bind(3, recordings.constFirst());
        sp.bind(4, recordings.constLast());
    }
    if (m_speciesAccess == Dense)
        sp.bind(3, m_speciesKeys.first - species.constFirst());
    // The species are written after the recordings they point to.
    return m_bulk.copyRows(sp);
}

} // namespace tessivar::Tessivar2CopyDetail
