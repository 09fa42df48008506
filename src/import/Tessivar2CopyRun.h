#pragma once

// The inside of Tessivar2Copy, shared by its two files: the values read from old rows and
// the run that holds the maps. Not for other users.
#include "base/CancellationToken.h"
#include "import/Tessivar2Copy.h"
#include "import/Tessivar2Layout.h"
#include "import/Tessivar2Store.h"
#include "store/FetchRequest.h"
#include "store/ObjectContext.h"
#include "store/SqlDatabase.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tessivar {

class BulkInsert;
class Group;
class Location;
class ManagedObject;
class Session;
class Taxon;

namespace Tessivar2CopyDetail {

class CopiedRows;

inline QString tr(const char *text)
{
    return QCoreApplication::translate("Tessivar2Copy", text);
}

// "a.ZX, a.ZY" of the keys.
inline QString columns(const QString &alias, const QStringList &keys)
{
    QStringList list;
    for (const QString &key : keys)
        list << alias + QLatin1Char('.') + Tessivar2Layout::columnName(key);
    return list.join(QStringLiteral(", "));
}

inline QString text(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

inline std::optional<qint64> integer(const QVariant &v)
{
    bool ok = false;
    const qint64 value = v.toLongLong(&ok);
    return v.isValid() && ok ? std::optional<qint64>(value) : std::nullopt;
}

inline std::optional<double> real(const QVariant &v)
{
    bool ok = false;
    const double value = v.toDouble(&ok);
    return v.isValid() && ok ? std::optional<double>(value) : std::nullopt;
}

inline std::optional<float> real32(const QVariant &v)
{
    const auto value = real(v);
    return value ? std::optional<float>(float(*value)) : std::nullopt;
}

inline std::optional<bool> boolean(const QVariant &v)
{
    const auto value = integer(v);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

// One row read into values by column, with the keys' positions.
struct Row {
    QVariantList values;
    const QStringList *keys = nullptr;
    int offset = 0;
    QVariant operator[](const QString &key) const
    {
        const int i = int(keys->indexOf(key));
        return i < 0 ? QVariant() : values.value(offset + i);
    }
};

inline QVariantList rowValues(const SqlStatement &statement)
{
    QVariantList values;
    const int n = statement.columnCount();
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << statement.column(i);
    return values;
}

// The key of the locations map: name and city, "" for a missing part.
inline QString locationKey(const QString &name, const QString &city)
{
    return QStringLiteral("%1, %2").arg(name, city);
}

// Everything one run works with, on the worker's thread: phase 1 (the maps) is in
// Tessivar2References.cpp, phase 2 (the sessions) in Tessivar2Copy.cpp.
class Run {
public:
    Run(const Tessivar2Store &old, SqlDatabase &db, ObjectContext &context,
        const Tessivar2Copy::Options &options, const CancellationToken &cancel,
        const Tessivar2Copy::Progress &progress)
        : m_old(old), m_db(db), m_context(context), m_options(options), m_cancel(cancel),
          m_progress(progress)
    {
    }

    Status selectSessions(const QList<qint64> &sessions);
    Status mapFlags();
    Status mapLocations();
    Status mapTaxa();
    Status mapProjects();
    // Writes through `bulk`, whose transaction the caller commits or rolls back. Errors of
    // writing carry WriteFailedCode.
    Status copySessions(const QList<qint64> &sessions, BulkInsert &bulk);
    static constexpr int WriteFailedCode = 3;

    Tessivar2Copy::Outcome outcome;
    QList<Session *> made;

private:
    Result<SqlStatement> prepare(const QString &sql) { return m_db.prepare(sql); }
    QString table(const char *entity) const { return m_old.table(QString::fromLatin1(entity)); }
    QString rows(const char *entity, const char *alias) const
    {
        return m_old.rowsOf(QString::fromLatin1(entity), QString::fromLatin1(alias));
    }
    const QStringList &keys(const char *entity) const
    {
        return Tessivar2Layout::entity(QString::fromLatin1(entity)).attributes;
    }
    Result<QList<ManagedObject *>> fetch(const QString &entity, const QString &where,
                                         const QVariantList &bindings,
                                         std::function<bool(const ManagedObject &)> matches)
    {
        FetchRequest request(entity);
        request.whereSql = where;
        request.bindings = bindings;
        request.matches = std::move(matches);
        return m_context.fetch(request);
    }
    Result<Session *> copySession(SqlStatement &session, qint64 pk);

    const Tessivar2Store &m_old;
    SqlDatabase &m_db;
    ObjectContext &m_context;
    const Tessivar2Copy::Options &m_options;
    CancellationToken m_cancel;
    const Tessivar2Copy::Progress &m_progress;
    BulkInsert *m_bulk = nullptr;
    CopiedRows *m_rows = nullptr;  // while copySessions runs

    QHash<QString, Group *> m_flags;
    QHash<QString, Location *> m_locations;
    QHash<qint64, Location *> m_locationOfOld;  // old location Z_PK
    QHash<QString, Taxon *> m_taxa;
    QHash<qint64, Group *> m_projects;          // old project Z_PK
};

} // namespace Tessivar2CopyDetail

} // namespace tessivar
