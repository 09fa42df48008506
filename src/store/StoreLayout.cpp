#include "store/StoreLayout.h"

#include "store/SqlDatabase.h"
#include "store/StoreValues.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tessivar::StoreLayout {

namespace {

Result<QSet<QString>> existingColumns(SqlDatabase &db, const QString &table)
{
    auto stmt = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(sqlQuoted(table)));
    if (!stmt)
        return stmt.error();
    QSet<QString> columns;
    Status status;
    while (stmt->step(&status))
        columns.insert(stmt->columnText(1));
    if (!status)
        return status.error();
    return columns;
}

QString indexName(const QString &entity, const QString &column)
{
    return sqlQuoted(entity + QLatin1Char('_') + column + QStringLiteral("_INDEX"));
}

} // namespace

Result<QStringList> missingStatements(SqlDatabase &db, const Schema &schema)
{
    QSet<QString> indexes;
    {
        auto stmt = db.prepare(QStringLiteral("SELECT name FROM sqlite_master "
                                              "WHERE type = 'index'"));
        if (!stmt)
            return stmt.error();
        Status status;
        while (stmt->step(&status))
            indexes.insert(sqlQuoted(stmt->columnText(0)));
        if (!status)
            return status.error();
    }
    QStringList sql;
    auto columns = existingColumns(db, QString::fromLatin1(MetadataTable));
    if (!columns)
        return columns.error();
    if (columns->isEmpty())
        sql << QStringLiteral("CREATE TABLE %1 (Z_VERSION INTEGER, Z_UUID TEXT, Z_PLIST BLOB)")
                   .arg(QLatin1String(MetadataTable));
    // Without its key table no record could ever be saved.
    auto keyColumns = existingColumns(db, QString::fromLatin1(KeyTable));
    if (!keyColumns)
        return keyColumns.error();
    if (keyColumns->isEmpty())
        sql << QStringLiteral("CREATE TABLE %1 (Z_NAME TEXT PRIMARY KEY, Z_MAX INTEGER)")
                   .arg(QLatin1String(KeyTable));
    for (const EntityDescription &entity : schema.entities) {
        auto existing = existingColumns(db, entity.name);
        if (!existing)
            return existing.error();
        QList<QPair<QString, QString>> wanted;  // column, type
        for (const auto &a : entity.attributes)
            wanted.append({a.name, sqlColumnType(a.type)});
        // To-one links are foreign keys, declared as such (not enforced: see SqlDatabase).
        // Columns made before the declaration stay plain INTEGER; they hold the same keys.
        for (const auto &r : entity.relationships)
            if (!r.toMany)
                wanted.append({r.name, QStringLiteral("INTEGER REFERENCES %1 (\"Z_PK\")")
                                           .arg(sqlQuoted(r.destination))});
        const QString table = sqlQuoted(entity.name);
        if (existing->isEmpty()) {
            QStringList defs{QStringLiteral("\"Z_PK\" INTEGER PRIMARY KEY")};
            for (const auto &[name, type] : wanted)
                defs << sqlQuoted(name) + QLatin1Char(' ') + type;
            sql << QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(u", "));
        } else {
            for (const auto &[name, type] : wanted)
                if (!existing->contains(name))
                    sql << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(table, sqlQuoted(name), type);
        }
        // Indexes: on attributes marked indexed and on every foreign key.
        QStringList indexed;
        for (const auto &a : entity.attributes)
            if (a.indexed)
                indexed << a.name;
        for (const auto &r : entity.relationships)
            if (!r.toMany)
                indexed << r.name;
        for (const QString &column : std::as_const(indexed))
            if (!indexes.contains(indexName(entity.name, column)))
                sql << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(indexName(entity.name, column), table, sqlQuoted(column));
    }
    return sql;
}

QString describe(const QStringList &statements)
{
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\S+)"));
    static const QRegularExpression column(
        QStringLiteral("^ALTER TABLE (\\S+) ADD COLUMN (\\S+)"));
    static const QRegularExpression index(
        QStringLiteral("^CREATE INDEX IF NOT EXISTS (\\S+)"));
    const auto bare = [](QString name) { return name.remove(QLatin1Char('"')); };
    QStringList parts;
    for (const QString &sql : statements) {
        if (const auto c = column.match(sql); c.hasMatch())
            parts << QStringLiteral("column “%1.%2”").arg(bare(c.captured(1)),
                                                          bare(c.captured(2)));
        else if (const auto t = table.match(sql); t.hasMatch())
            parts << QStringLiteral("table “%1”").arg(bare(t.captured(1)));
        else if (const auto i = index.match(sql); i.hasMatch())
            parts << QStringLiteral("index “%1”").arg(bare(i.captured(1)));
    }
    return parts.join(QStringLiteral(", "));
}

Status ensure(SqlDatabase &db, const Schema &schema)
{
    auto sql = missingStatements(db, schema);
    if (!sql)
        return sql.error();
    for (const QString &statement : std::as_const(*sql))
        if (Status s = db.exec(statement); !s)
            return s;
    return {};
}

} // namespace tessivar::StoreLayout
