#include "OldStoreWriter.h"

#include "store/SqlDatabase.h"

#include <QFile>
#include <QTimeZone>

#include <sqlite3.h>
#include <QHash>

#include <map>

namespace tessivar::test {

namespace {

// Entities in Z_PRIMARYKEY order; UserTaxon lives in its parent's table ZTAXON.
struct EntityRow {
    int ent;
    const char *name;
    int super;
};
constexpr EntityRow Entities[] = {
    {1, "Location", 0}, {2, "Project", 0},  {3, "Recording", 0}, {4, "Session", 0},
    {5, "SessionDetails", 0}, {6, "Species", 0}, {7, "Taxon", 0}, {8, "UserTaxon", 7},
    {9, "Note", 0},
};

struct TableDef {
    const char *table;
    QStringList columns;  // "ZNAME TYPE"
};

QList<TableDef> tables()
{
    return {
        {"ZLOCATION",
         {"ZLOCATIONNAME VARCHAR", "ZCITY VARCHAR", "ZREGION VARCHAR", "ZGEORANGE VARCHAR",
          "ZHABITAT VARCHAR", "ZSTRUCTURE VARCHAR", "ZCOMMENT VARCHAR", "ZEASTINGGK FLOAT",
          "ZNORTHINGGK FLOAT", "ZLATITUDE FLOAT", "ZLONGITUDE FLOAT", "ZCOUNTRY VARCHAR"}},
        {"ZPROJECT", {"ZNAME VARCHAR"}},
        {"ZRECORDING",
         {"ZMYSESSION INTEGER", "ZFILENAME VARCHAR", "ZANALYZEDON TIMESTAMP",
          "ZRESULTSON TIMESTAMP", "ZCOMMENT VARCHAR", "ZCALLCOUNT INTEGER", "ZLENGTH FLOAT",
          "ZRECORDINGTIME TIMESTAMP", "ZPERCENTNIGHT FLOAT", "ZMARKED INTEGER",
          "ZSPECIESCOUNT INTEGER", "ZRECORDINGTYPE INTEGER"}},
        {"ZSESSION",
         {"ZMYDETAILS INTEGER", "ZMYLOCATION INTEGER", "ZMYPROJECT INTEGER",
          "ZFILECODE VARCHAR", "ZSAMPLEDATE TIMESTAMP", "ZSTARTTIME TIMESTAMP",
          "ZSTOPTIME TIMESTAMP", "ZEDITOR VARCHAR", "ZCOMMENT VARCHAR", "ZSTATE VARCHAR",
          "ZFLAGGED INTEGER", "ZFILELOCATION VARCHAR", "ZSUNSET TIMESTAMP",
          "ZSUNRISE TIMESTAMP"}},
        {"ZSESSIONDETAILS",
         {"ZMYSESSION INTEGER", "ZCLOUDS VARCHAR", "ZCRITICALFREQUENCY INTEGER", "ZMOON FLOAT",
          "ZPOSTTRIGGER INTEGER", "ZQUALITY INTEGER", "ZRAINFALL VARCHAR",
          "ZSAMPLERATE INTEGER", "ZTHRESHOLD INTEGER", "ZTHRESHOLDUI VARCHAR",
          "ZWINDMAX FLOAT", "ZWINDMIN FLOAT", "ZWINDUNIT VARCHAR", "ZTEMPMAX FLOAT",
          "ZTEMPMIN FLOAT"}},
        {"ZSPECIES",
         {"ZMYRECORDING INTEGER", "ZMYTAXON INTEGER", "ZORDERBY INTEGER", "ZPRENAME VARCHAR",
          "ZPREPROB FLOAT", "ZPROB FLOAT"}},
        {"ZTAXON",
         {"ZABBREV VARCHAR", "ZGENUS VARCHAR", "ZSPECIES VARCHAR", "ZGROUP VARCHAR",
          "ZNAME VARCHAR", "ZSPECIESCOLOR BLOB", "ZGROUPCOLOR BLOB", "ZGENUSCOLOR BLOB",
          "ZCREATOR VARCHAR"}},
        {"ZNOTE", {"ZTEXT VARCHAR"}},
    };
}

QVariant date(const QDateTime &d)
{
    return d.isValid() ? QVariant(oldStoreSeconds(d)) : QVariant();
}

QVariant orNull(const QString &s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

class Writer {
public:
    Writer(SqlDatabase &db, const OldStoreOptions &options) : m_db(db), m_options(options) {}

    Status create()
    {
        for (const TableDef &def : tables()) {
            if (m_options.dropTable == QLatin1String(def.table))
                continue;
            QStringList columns{QStringLiteral("Z_PK INTEGER PRIMARY KEY"),
                                QStringLiteral("Z_ENT INTEGER"), QStringLiteral("Z_OPT INTEGER")};
            for (const QString &column : def.columns) {
                const QString full =
                    QLatin1String(def.table) + u'.' + column.section(u' ', 0, 0);
                if (full != m_options.dropColumn)
                    columns << column;
                else
                    m_dropped.insert(QLatin1String(def.table), column.section(u' ', 0, 0));
            }
            if (Status s = m_db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                                         .arg(QLatin1String(def.table),
                                              columns.join(QStringLiteral(", "))));
                !s)
                return s;
        }
        return m_db.exec(QStringLiteral(
            "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, "
            "Z_SUPER INTEGER, Z_MAX INTEGER); "
            "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), "
            "Z_PLIST BLOB)"));
    }

    // Inserts a row; `values` by column name without the "Z" table prefix. Answers Z_PK.
    Result<qint64> insert(const char *table, int ent, QList<std::pair<QString, QVariant>> values)
    {
        if (m_options.dropTable == QLatin1String(table))
            return qint64(0);
        QStringList names{QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
        QVariantList binds{ent, 1};
        for (const auto &[name, value] : values) {
            if (m_dropped.value(QLatin1String(table)) == name)
                continue;
            names << name;
            binds << value;
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(table), names.join(u','),
                                     QStringList(names.size(), QStringLiteral("?")).join(u','));
        auto &statement = m_statements[sql];
        if (!statement.isValid()) {
            auto prepared = m_db.prepare(sql);
            if (!prepared)
                return prepared.error();
            statement = std::move(*prepared);
        }
        statement.reset();
        statement.bindAll(binds);
        if (Status s = statement.run(); !s)
            return s.error();
        m_max[ent] = std::max(m_max[ent], m_db.lastInsertRowId());
        return m_db.lastInsertRowId();
    }

    Status primaryKeys()
    {
        for (const EntityRow &e : Entities) {
            auto row =
                m_db.prepare(QStringLiteral("INSERT INTO Z_PRIMARYKEY VALUES (?, ?, ?, ?)"));
            if (!row)
                return row.error();
            row->bindAll({e.ent, QString::fromLatin1(e.name), e.super, m_max.value(e.ent)});
            if (Status s = row->run(); !s)
                return s;
        }
        return {};
    }

private:
    SqlDatabase &m_db;
    const OldStoreOptions &m_options;
    QHash<QString, QString> m_dropped;
    std::map<QString, SqlStatement> m_statements;
    QHash<int, qint64> m_max;
};

} // namespace

double oldStoreSeconds(const QDateTime &date)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(date)) / 1000.0;
}

Status writeOldStore(const QString &path, const OldStoreContent &content,
                     const OldStoreOptions &options)
{
    if (QFile::exists(path))
        return Error(QStringLiteral("%1 exists already").arg(path));
    auto opened = SqlDatabase::open(path, SqlDatabase::Mode::Create);
    if (!opened)
        return opened.error();
    SqlDatabase &db = **opened;
    if (options.wal) {
        // The records stay in the "-wal" file: no checkpoint while writing or on closing.
        if (Status s = db.exec(QStringLiteral("PRAGMA journal_mode = WAL; "
                                              "PRAGMA wal_autocheckpoint = 0"));
            !s)
            return s;
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    Writer writer(db, options);
    if (Status s = db.exec(QStringLiteral("BEGIN")); !s)
        return s;
    if (Status s = writer.create(); !s)
        return s;

    QList<qint64> taxa, locations, projects;
    for (const OldTaxon &t : content.taxa) {
        auto pk = writer.insert("ZTAXON", t.custom ? 8 : 7,
                                {{"ZABBREV", orNull(t.abbrev)}, {"ZGENUS", orNull(t.genus)},
                                 {"ZSPECIES", orNull(t.species)}, {"ZGROUP", orNull(t.group)},
                                 {"ZNAME", orNull(t.name)},
                                 {"ZSPECIESCOLOR", t.speciesColor.isNull()
                                                       ? QVariant() : QVariant(t.speciesColor)},
                                 {"ZGROUPCOLOR", t.groupColor.isNull()
                                                     ? QVariant() : QVariant(t.groupColor)},
                                 {"ZGENUSCOLOR", t.genusColor.isNull()
                                                     ? QVariant() : QVariant(t.genusColor)}});
        if (!pk)
            return pk.error();
        taxa << *pk;
    }
    for (const OldLocation &l : content.locations) {
        auto pk = writer.insert(
            "ZLOCATION", 1,
            {{"ZLOCATIONNAME", l.locationName}, {"ZCITY", l.city}, {"ZREGION", l.region},
             {"ZGEORANGE", l.geoRange}, {"ZHABITAT", l.habitat}, {"ZSTRUCTURE", l.structure},
             {"ZCOMMENT", l.comment}, {"ZEASTINGGK", l.eastingGK}, {"ZNORTHINGGK", l.northingGK},
             {"ZLATITUDE", l.latitude}, {"ZLONGITUDE", l.longitude}, {"ZCOUNTRY", l.country}});
        if (!pk)
            return pk.error();
        locations << *pk;
    }
    for (const QString &name : content.projects) {
        auto pk = writer.insert("ZPROJECT", 2, {{"ZNAME", name}});
        if (!pk)
            return pk.error();
        projects << *pk;
    }
    if (auto note = writer.insert("ZNOTE", 9, {{"ZTEXT", QStringLiteral("unrelated")}}); !note)
        return note.error();
    for (const OldSession &s : content.sessions) {
        auto session = writer.insert(
            "ZSESSION", 4,
            {{"ZMYLOCATION", s.location >= 0 ? QVariant(locations.at(s.location)) : QVariant()},
             {"ZMYPROJECT", s.project >= 0 ? QVariant(projects.at(s.project)) : QVariant()},
             {"ZFILECODE", s.filecode}, {"ZSAMPLEDATE", date(s.sampledate)},
             {"ZSTARTTIME", date(s.starttime)}, {"ZSTOPTIME", date(s.stoptime)},
             {"ZEDITOR", s.editor}, {"ZCOMMENT", s.comment}, {"ZSTATE", s.state},
             {"ZFLAGGED", int(s.flagged)}, {"ZFILELOCATION", s.filelocation},
             {"ZSUNSET", date(s.sunset)}, {"ZSUNRISE", date(s.sunrise)}});
        if (!session)
            return session.error();
        auto details = writer.insert(
            "ZSESSIONDETAILS", 5,
            {{"ZMYSESSION", *session}, {"ZCLOUDS", s.clouds},
             {"ZCRITICALFREQUENCY", s.criticalFrequency}, {"ZMOON", s.moon},
             {"ZPOSTTRIGGER", s.posttrigger}, {"ZQUALITY", s.quality},
             {"ZRAINFALL", s.rainfall}, {"ZSAMPLERATE", s.samplerate},
             {"ZTHRESHOLD", s.threshold}, {"ZTHRESHOLDUI", s.thresholdUI},
             {"ZWINDMAX", s.windMax}, {"ZWINDMIN", s.windMin}, {"ZWINDUNIT", s.windUnit},
             {"ZTEMPMAX", s.tempMax}, {"ZTEMPMIN", s.tempMin}});
        if (!details)
            return details.error();
        if (Status linked = db.exec(QStringLiteral("UPDATE ZSESSION SET ZMYDETAILS = %1 "
                                                   "WHERE Z_PK = %2")
                                        .arg(*details)
                                        .arg(*session));
            !linked)
            return linked;
        for (const OldRecording &r : s.recordings) {
            auto recording = writer.insert(
                "ZRECORDING", 3,
                {{"ZMYSESSION", *session}, {"ZFILENAME", r.filename},
                 {"ZANALYZEDON", date(r.analyzedOn)}, {"ZRESULTSON", date(r.resultsOn)},
                 {"ZCOMMENT", r.comment}, {"ZCALLCOUNT", r.callCount}, {"ZLENGTH", r.length},
                 {"ZRECORDINGTIME", date(r.recordingTime)}, {"ZPERCENTNIGHT", r.percentNight},
                 {"ZMARKED", int(r.marked)}, {"ZSPECIESCOUNT", r.speciesCount},
                 {"ZRECORDINGTYPE", r.recordingType}});
            if (!recording)
                return recording.error();
            for (const OldSpecies &sp : r.species) {
                auto species = writer.insert(
                    "ZSPECIES", 6,
                    {{"ZMYRECORDING", *recording},
                     {"ZMYTAXON", sp.taxon >= 0 ? QVariant(taxa.at(sp.taxon)) : QVariant()},
                     {"ZORDERBY", sp.orderBy}, {"ZPRENAME", orNull(sp.preName)},
                     {"ZPREPROB", sp.preProb}, {"ZPROB", sp.prob}});
                if (!species)
                    return species.error();
            }
        }
    }
    if (Status s = writer.primaryKeys(); !s)
        return s;
    return db.exec(QStringLiteral("COMMIT"));
}

namespace {

QDateTime utc(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc());
}

} // namespace

OldStoreContent exampleOldStore()
{
    OldStoreContent c;
    c.taxa = {{QStringLiteral("Rfer"), QStringLiteral("Rhinolophus"), {}, {}, {}, {}, {}, {},
               false}};
    OldLocation pond;
    pond.locationName = QStringLiteral("Weiher am Mühlbach");
    pond.city = QStringLiteral("Au");
    OldLocation wood;
    wood.locationName = QStringLiteral("Buchenwald Nordhang");
    wood.city = QStringLiteral("Berg");
    c.locations = {pond, wood};
    c.projects = {QStringLiteral("Windpark Ost")};
    const char *codes[] = {"WP01", "WP02", "WP03", "BW01", "BW02", "BW03", "BW04"};
    for (int i = 0; i < 7; ++i) {
        OldSession s;
        s.filecode = QString::fromLatin1(codes[i]);
        s.starttime = utc(2018, 5 + i / 3, 3 + 7 * i % 25, 19);
        s.sampledate = s.starttime;
        s.stoptime = s.starttime.addSecs(9 * 3600);
        s.location = i < 3 ? 0 : 1;
        s.project = i < 3 ? 0 : -1;
        for (int r = 0; r < 3 + 11 * i % 17; ++r) {
            OldRecording rec;
            rec.filename = QStringLiteral("%1_%2.raw").arg(s.filecode).arg(r, 3, 10, QChar('0'));
            rec.recordingTime = s.starttime.addSecs(600 * r);
            rec.species = {{0, 0.8, 0, {}, 0}};
            s.recordings << rec;
        }
        c.sessions << s;
    }
    return c;
}

} // namespace tessivar::test
