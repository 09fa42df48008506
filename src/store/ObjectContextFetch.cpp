// Fetching for an ObjectContext: SQL for stored rows, merged with the context's unsaved
// objects so that a fetch sees what the user sees.
#include "store/ObjectContext.h"

#include "base/Log.h"
#include "store/EntityLayout.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/Store.h"
#include "store/StoreValues.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace tessivar {

// One row of a fetch: kept small, since a fetch may hold a hundred thousand of them.
struct ObjectContext::FetchEntry {
    // For a row read by SQL this is the row's primary key. For an object merged from memory it is
    // set by runFetch: the primary key if the object is stored and not inserted, otherwise half of
    // qint64's maximum plus its index in m_insertedOrder. The final tie-break sorts by it, as the
    // SQL ORDER BY ends in Z_PK.
    qint64 order = 0;                // primary key; unsaved objects sort after stored ones
    // Stays null for SQL rows when runFetch runs without columns; fetchIds then builds the id from
    // `order`. Objects merged from memory always set it.
    ManagedObject *object = nullptr; // null for id-only rows
};

namespace {

// SQL pieces for key paths over to-one relationships: LEFT JOINs shared by prefix.
struct PathSql {
    // LEFT JOIN clauses in first-use order, one per distinct relationship prefix, so that several
    // key paths through the same relationships share one join.
    QStringList joins;
    // Maps a prefix with its trailing dot, such as "session.room.", to its join alias zjN.
    QHash<QString, QString> aliasOfPrefix;

    // The SQL expression of `path`, and its final attribute (null when the path ends in a
    // to-one relationship: the expression is then its foreign key).
    QString expression(const Schema &schema, const EntityDescription &root, const QString &path,
                       const AttributeDescription **attribute,
                       const RelationshipDescription **relationship)
    {
        // Example: "session.room.name" adds a join for prefix "session." as zj1 on t0's session
        // key, then one for "session.room." as zj2 on zj1's room key, and returns zj2's name
        // column. An empty result means the path cannot be sorted or selected, and callers report
        // it as an error.
        const QStringList keys = path.split(QLatin1Char('.'));
        const EntityDescription *entity = &root;
        QString alias = QStringLiteral("t0");
        QString prefix;
        *attribute = nullptr;
        *relationship = nullptr;
        for (int i = 0; i < keys.size(); ++i) {
            const QString &key = keys.at(i);
            const bool last = i == keys.size() - 1;
            // Only the last key may name an attribute or a to-one relationship; a to-many
            // relationship, or a name the entity lacks, gives an empty result.
            if (last) {
                *attribute = entity->attribute(key);
                const RelationshipDescription *rel = entity->relationship(key);
                if (!*attribute && (!rel || rel->toMany))
                    return {};
                if (rel)
                    *relationship = rel;
                return alias + QLatin1Char('.') + sqlQuoted(key);
            }
            // Intermediate steps must be to-one relationships, because a to-many step would
            // multiply the root rows.
            const RelationshipDescription *rel = entity->relationship(key);
            if (!rel || rel->toMany)
                return {};
            prefix += key + QLatin1Char('.');
            QString next = aliasOfPrefix.value(prefix);
            // An empty alias means this prefix has no join yet. The new alias is numbered by the
            // count of known prefixes, which keeps aliases distinct. The join is LEFT so that rows
            // with a null link are kept; their expression is then NULL.
            if (next.isEmpty()) {
                next = QStringLiteral("zj%1").arg(aliasOfPrefix.size() + 1);
                aliasOfPrefix.insert(prefix, next);
                joins << QStringLiteral("LEFT JOIN %1 %2 ON %2.\"Z_PK\" = %3.%4")
                             .arg(sqlQuoted(rel->destination), next, alias, sqlQuoted(key));
            }
            alias = next;
            entity = schema.entity(rel->destination);
            if (!entity)
                return {};
        }
        return {};
    }
};

// Decimal columns are cast to REAL so that SQL orders them by number; sortableValue turns
// in-memory decimals into doubles so that merged objects compare the same way. NOCASE applies only
// to string attributes. Relationship foreign keys (null `a`) are returned unchanged.
QString sortExpression(const QString &expr, const AttributeDescription *a, bool noCase)
{
    if (a && a->type == AttributeType::Decimal)
        return QStringLiteral("CAST(%1 AS REAL)").arg(expr);
    if (noCase && a && a->type == AttributeType::String)
        return expr + QStringLiteral(" COLLATE NOCASE");
    return expr;
}

// The in-memory value of a key path in the stored form that SQL sorts by.
QVariant sortableValue(const ManagedObject &o, const QString &path,
                       const AttributeDescription *a)
{
    // Gives an invalid value when the path ends in a relationship (null `a`) or has no value, so
    // such keys compare as empty in memory.
    const QVariant v = o.valueForKeyPath(path);
    if (!a || !v.isValid())
        return {};
    // Text that does not parse as a number becomes 0.0 rather than an invalid value.
    if (a->type == AttributeType::Decimal) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? QVariant(d) : QVariant(0.0);
    }
    // Converting to the stored form makes compareValues see the same kind of value that the SQL
    // column yields for stored rows.
    return toStorage(a->type, v);
}

// The attribute a key path over to-one relationships ends in; null for anything else.
const AttributeDescription *attributeAtPath(const Schema &schema, const EntityDescription &root,
                                            const QString &path)
{
    // Walks every key but the last through to-one relationships, as PathSql::expression does, but
    // without building SQL; compareInFetchOrder uses it.
    const EntityDescription *entity = &root;
    const QStringList keys = path.split(QLatin1Char('.'));
    for (int i = 0; i + 1 < keys.size(); ++i) {
        const RelationshipDescription *rel = entity->relationship(keys.at(i));
        if (!rel || rel->toMany)
            return nullptr;
        entity = schema.entity(rel->destination);
        if (!entity)
            return nullptr;
    }
    return entity->attribute(keys.constLast());
}

// Joins keys with commas for an IN list. Both callers pass only non-empty lists, since an empty
// list would make the SQL invalid.
QString idList(const QList<qint64> &pks)
{
    QStringList parts;
    parts.reserve(pks.size());
    for (qint64 pk : pks)
        parts << QString::number(pk);
    return parts.join(QLatin1Char(','));
}

} // namespace

// Looks only at objects of the named entity itself; readsPendingChanges covers changes in related
// entities.
bool ObjectContext::hasPendingChanges(const QString &entityName) const
{
    const auto sameEntity = [&](ManagedObject *o) { return o->entityName() == entityName; };
    return std::any_of(m_inserted.cbegin(), m_inserted.cend(), sameEntity)
        || std::any_of(m_changed.cbegin(), m_changed.cend(), sameEntity)
        || std::any_of(m_deleted.cbegin(), m_deleted.cend(), sameEntity);
}

// Gathers what the SQL part of runFetch leaves out or cannot judge: the stale objects, the changed
// objects of the entity that are not deleted, and inserted objects. A request's `matches` test,
// when present, decides for each of them. Without it, every candidate matches when there is no
// whereSql, and otherwise candidates are judged by their stored rows in one SQL query.
Result<QList<ManagedObject *>> ObjectContext::pendingMatches(const FetchRequest &request,
                                                             const QList<ManagedObject *> &stale)
{
    QList<ManagedObject *> result;
    QList<ManagedObject *> changedUnjudged;
    // Deleted objects are never candidates. runFetch excludes their rows too, so they drop out of
    // the fetch.
    QList<ManagedObject *> candidates = stale;
    for (ManagedObject *o : std::as_const(m_changed))
        if (o->entityName() == request.entityName && !o->m_deleted)
            candidates << o;
    for (ManagedObject *o : std::as_const(candidates)) {
        if (request.matches) {
            if (request.matches(*o))
                result.append(o);
        } else if (request.whereSql.isEmpty())
            result.append(o);
        else
            changedUnjudged.append(o);
    }
    // This includes stale candidates as well as changed ones. The SQL sees each row as last saved,
    // not the object's unsaved edits.
    if (!changedUnjudged.isEmpty()) {
        // Without an in-memory test, judge changed objects by their stored row.
        QList<qint64> pks;
        QHash<qint64, ManagedObject *> byPk;
        for (ManagedObject *o : std::as_const(changedUnjudged)) {
            pks << o->m_pk;
            byPk.insert(o->m_pk, o);
        }
        Status status;
        SqlDatabase *db = connection(&status);
        if (!db)
            return status.error();
        // The IN list limits the query to the candidates. The request's bindings are bound because
        // whereSql may hold placeholders.
        auto stmt = db->prepare(QStringLiteral("SELECT t0.\"Z_PK\" FROM %1 t0 WHERE (%2) AND "
                                               "t0.\"Z_PK\" IN (%3)")
                                    .arg(sqlQuoted(request.entityName), request.whereSql,
                                         idList(pks)));
        if (!stmt)
            return stmt.error();
        stmt->bindAll(request.bindings);
        while (stmt->step(&status))
            result.append(byPk.value(stmt->columnInt(0)));
        if (!status)
            return status.error();
    }
    // Inserted objects are visited in insertion order. Without `matches` they are included only
    // when there is no whereSql, since they have no row for SQL to test.
    for (ManagedObject *o : std::as_const(m_insertedOrder)) {
        if (o->entityName() != request.entityName)
            continue;
        if (request.matches ? request.matches(*o) : request.whereSql.isEmpty())
            result.append(o);
    }
    return result;
}

// Runs one SQL query for stored rows, leaving out the rows of changed, deleted and stale objects.
// When the entity has pending changes, or stale objects exist, it then merges the objects from
// pendingMatches and sorts and pages the union in memory.
Result<QList<ObjectContext::FetchEntry>> ObjectContext::runFetch(const FetchRequest &request,
                                                                 bool withColumns)
{
    const EntityDescription *entity = entityNamed(request.entityName);
    if (!entity)
        return Error(QStringLiteral("Fetch from “%1”: unknown entity %2")
                         .arg(m_store->path(), request.entityName));
    Status status;
    SqlDatabase *db = connection(&status);
    if (!db)
        return status.error();

    PathSql paths;
    QStringList sortExprs, orderBy;
    QList<const AttributeDescription *> sortAttributes;
    for (const SortDescriptor &sd : request.sortDescriptors) {
        const AttributeDescription *a = nullptr;
        const RelationshipDescription *r = nullptr;
        const QString expr = paths.expression(m_store->schema(), *entity, sd.keyPath, &a, &r);
        if (expr.isEmpty())
            return Error(QStringLiteral("Fetch from “%1”: cannot sort %2 by “%3”")
                             .arg(m_store->path(), request.entityName, sd.keyPath));
        sortExprs << sortExpression(expr, a, sd.caseInsensitive);
        sortAttributes << a;
        orderBy << sortExprs.last() + (sd.ascending ? QString() : QStringLiteral(" DESC"));
    }
    // The primary key breaks ties, so the order is total and agrees with the comparator's final
    // step below.
    orderBy << QStringLiteral("t0.\"Z_PK\"");

    // Column layout: 0 is the primary key, 1..n are the sort expressions, and the entity's columns
    // follow. With two sort descriptors, applyRow starts reading at column 3.
    QStringList select{QStringLiteral("t0.\"Z_PK\"")};
    select << sortExprs;
    const EntityLayout &layout = *m_store->layout(*entity);
    if (withColumns && layout.slotCount() > 0)
        select << layout.selectColumns();
    QStringList where;
    if (!request.whereSql.isEmpty())
        where << QLatin1Char('(') + request.whereSql + QLatin1Char(')');
    // Objects that reach related records with unsaved changes are judged in memory.
    auto stale = objectsReachingPendingChanges(request);
    if (!stale)
        return stale.error();
    // Rows of changed, deleted and stale objects are excluded so that SQL does not judge them by
    // stale stored values. pendingMatches adds back those that still match.
    QList<qint64> excluded;
    for (const QSet<ManagedObject *> *set : {&m_changed, &m_deleted})
        for (ManagedObject *o : *set)
            if (o->entityName() == entity->name)
                excluded << o->m_pk;
    for (ManagedObject *o : std::as_const(*stale))
        excluded << o->m_pk;
    // When this is true, SQL alone does not give the answer, and paging must wait until after the
    // merge.
    const bool pending = hasPendingChanges(entity->name) || !stale->isEmpty();
    if (!excluded.isEmpty())
        where << QStringLiteral("t0.\"Z_PK\" NOT IN (%1)").arg(idList(excluded));

    QString sql = QStringLiteral("SELECT %1 FROM %2 t0").arg(select.join(u", "),
                                                          sqlQuoted(entity->name));
    if (!paths.joins.isEmpty())
        sql += QLatin1Char(' ') + paths.joins.join(QLatin1Char(' '));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + orderBy.join(u", ");
    // When pending, merged objects may sort before the offset, so SQL returns the first
    // limit+offset rows and paging happens in memory. For example, limit 10 with offset 20 asks
    // for LIMIT 30 and later keeps sorted positions 20 to 29. The sum is computed in qint64. With
    // an offset but no limit while pending, no LIMIT is added at all.
    if (request.limit > 0 && pending)
        sql += QStringLiteral(" LIMIT %1").arg(qint64(request.limit) + request.offset);
    else if (request.limit > 0)
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(request.limit).arg(request.offset);
    else if (request.offset > 0 && !pending)
        sql += QStringLiteral(" LIMIT -1 OFFSET %1").arg(request.offset);

    auto stmt = db->prepare(sql);
    if (!stmt)
        return Error(QStringLiteral("Fetch of %1 from “%2” failed: %3")
                         .arg(entity->name, m_store->path(), stmt.errorMessage()));
    stmt->bindAll(request.bindings);
    QList<FetchEntry> entries;
    // Kept in step with `entries` index by index. It is filled only when pending, because
    // otherwise the function returns before merging.
    QList<QVariantList> sortValues;  // per entry, in stored form; only to merge unsaved ones
    const int firstColumn = 1 + int(sortExprs.size());
    while (stmt->step(&status)) {
        FetchEntry entry;
        entry.order = stmt->columnInt(0);
        if (pending) {
            QVariantList values;
            values.reserve(sortExprs.size());
            for (int i = 0; i < sortExprs.size(); ++i)
                values << stmt->column(1 + i);
            sortValues.append(std::move(values));
        }
        if (withColumns) {
            // Only a fault is filled from the row, so an object that is already loaded keeps its
            // in-memory values.
            entry.object = objectFor(*entity, entry.order);
            if (entry.object->m_fault)
                applyRow(entry.object, *stmt, firstColumn);
        }
        entries.append(entry);
    }
    if (!status)
        return Error(QStringLiteral("Fetch of %1 from “%2” failed: %3")
                         .arg(entity->name, m_store->path(), status.errorMessage()));
    // Nothing is pending, so SQL's order, limit and offset already give the answer.
    if (!pending)
        return entries;

    auto extra = pendingMatches(request, *stale);
    if (!extra)
        return extra.error();
    for (ManagedObject *o : std::as_const(*extra)) {
        FetchEntry entry;
        entry.object = o;
        const qint64 pk = o->m_pk;
        // A stored object interleaves with the SQL rows by its key. An inserted one sorts after
        // every stored key, in insertion order. For example, the third inserted object gets half
        // of the maximum plus 2, which stays well clear of overflow.
        entry.order = pk > 0 && !o->m_inserted ? pk
                                               : std::numeric_limits<qint64>::max() / 2
                                                     + m_insertedOrder.indexOf(o);
        QVariantList values;
        for (int i = 0; i < request.sortDescriptors.size(); ++i)
            values << sortableValue(*o, request.sortDescriptors.at(i).keyPath,
                                    sortAttributes.at(i));
        sortValues.append(std::move(values));
        entries.append(entry);
    }
    const auto &sds = request.sortDescriptors;
    // Sorting indices keeps `entries` and `sortValues` aligned without moving either list.
    std::vector<qsizetype> sorted(size_t(entries.size()));
    std::iota(sorted.begin(), sorted.end(), qsizetype(0));
    // Compares descriptor by descriptor and reverses the result for descending keys. Full ties
    // fall back to `order`, matching SQL's final Z_PK.
    std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
        for (int i = 0; i < sds.size(); ++i) {
            int c = compareValues(sortValues.at(a).at(i), sortValues.at(b).at(i),
                                  sds.at(i).caseInsensitive);
            if (c != 0)
                return sds.at(i).ascending ? c < 0 : c > 0;
        }
        return entries.at(a).order < entries.at(b).order;
    });
    // An offset past the end gives an empty result. A limit of 0 means no limit. With 35 entries,
    // offset 20 and limit 10, sorted positions 20 to 29 are kept.
    const qsizetype from = std::min<qsizetype>(request.offset, entries.size());
    const qsizetype count = request.limit > 0 ? request.limit : entries.size();
    QList<FetchEntry> result;
    for (qsizetype i = from; i < entries.size() && i - from < count; ++i)
        result.append(entries.at(sorted[size_t(i)]));
    return result;
}

// Orders two objects as runFetch would, without SQL, and returns a negative, zero or positive
// value. The attribute is looked up from `a`'s entity and used for both objects. The `order`
// lambda below repeats runFetch's tie-break formula, so the two must change together.
int ObjectContext::compareInFetchOrder(const ManagedObject &a, const ManagedObject &b,
                                       const QList<SortDescriptor> &descriptors) const
{
    for (const SortDescriptor &sd : descriptors) {
        const AttributeDescription *attribute =
            attributeAtPath(m_store->schema(), a.entity(), sd.keyPath);
        const int c = compareValues(sortableValue(a, sd.keyPath, attribute),
                                    sortableValue(b, sd.keyPath, attribute), sd.caseInsensitive);
        if (c != 0)
            return sd.ascending ? c : -c;
    }
    // As runFetch orders its entries.
    const auto order = [this](const ManagedObject &o) {
        if (o.m_pk > 0 && !o.m_inserted)
            return o.m_pk;
        return std::numeric_limits<qint64>::max() / 2
            + m_insertedOrder.indexOf(const_cast<ManagedObject *>(&o));
    };
    const qint64 left = order(a);
    const qint64 right = order(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

Result<QList<ManagedObject *>> ObjectContext::fetch(const FetchRequest &request)
{
    // With columns, every entry carries its object: SQL rows through objectFor, and merged rows
    // directly.
    auto entries = runFetch(request, true);
    if (!entries)
        return entries.error();
    QList<ManagedObject *> objects;
    objects.reserve(entries->size());
    for (const FetchEntry &e : std::as_const(*entries))
        objects.append(e.object);
    return objects;
}

Result<QList<ObjectId>> ObjectContext::fetchIds(const FetchRequest &request)
{
    // Without columns, SQL rows have no object, and their ids are built from the primary key in
    // `order`.
    auto entries = runFetch(request, false);
    if (!entries)
        return entries.error();
    QList<ObjectId> ids;
    ids.reserve(entries->size());
    for (const FetchEntry &e : std::as_const(*entries))
        ids.append(e.object ? e.object->objectId()
                            : ObjectId(request.entityName, e.order, m_storeId));
    return ids;
}

Result<qint64> ObjectContext::count(const FetchRequest &request)
{
    // Falls back to a full fetch when memory must be consulted, or when paging makes COUNT(*)
    // wrong. The sort descriptors are dropped because order does not change the count, and this
    // skips their joins.
    if (hasPendingChanges(request.entityName) || readsPendingChanges(request)
        || request.limit > 0 || request.offset > 0) {
        FetchRequest unsorted = request;
        unsorted.sortDescriptors.clear();
        auto entries = runFetch(unsorted, false);
        if (!entries)
            return entries.error();
        return qint64(entries->size());
    }
    if (!entityNamed(request.entityName))
        return Error(QStringLiteral("Count in “%1”: unknown entity %2")
                         .arg(m_store->path(), request.entityName));
    Status status;
    SqlDatabase *db = connection(&status);
    if (!db)
        return status.error();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 t0").arg(sqlQuoted(request.entityName));
    if (!request.whereSql.isEmpty())
        sql += QStringLiteral(" WHERE (") + request.whereSql + QLatin1Char(')');
    auto stmt = db->prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(request.bindings);
    // A query that yields no row with a good status counts as 0.
    if (!stmt->step(&status))
        return status ? Result<qint64>(qint64(0)) : Result<qint64>(status.error());
    return stmt->columnInt(0);
}

Result<QList<QVariantList>> ObjectContext::fetchValues(const FetchRequest &request,
                                                       const QStringList &keys, bool distinct)
{
    const EntityDescription *entity = entityNamed(request.entityName);
    if (!entity)
        return Error(QStringLiteral("Fetch from “%1”: unknown entity %2")
                         .arg(m_store->path(), request.entityName));
    QList<QVariantList> rows;
    // When anything pending could affect the answer, the values are read from fetched objects.
    // This path still honours the request's sort, limit and offset through fetch.
    if (hasPendingChanges(entity->name) || readsPendingChanges(request, keys)) {
        auto objects = fetch(request);
        if (!objects)
            return objects.error();
        for (ManagedObject *o : std::as_const(*objects)) {
            QVariantList row;
            for (const QString &key : keys) {
                QVariant v = o->valueForKeyPath(key);
                // A to-one value arrives as an object; it is turned into its ObjectId so that rows
                // look like those built from SQL below.
                if (auto *target = v.value<ManagedObject *>(); target && v.isValid())
                    v = QVariant::fromValue(target->objectId());
                row << v;
            }
            // In-memory DISTINCT keeps the first occurrence in fetch order. Its linear search
            // makes it quadratic in the number of rows.
            if (!distinct || !rows.contains(row))
                rows << row;
        }
        return rows;
    }
    Status status;
    SqlDatabase *db = connection(&status);
    if (!db)
        return status.error();
    PathSql paths;
    QStringList select, orderBy;
    QList<const AttributeDescription *> attrs;
    QList<const RelationshipDescription *> rels;
    for (const QString &key : keys) {
        const AttributeDescription *a = nullptr;
        const RelationshipDescription *r = nullptr;
        const QString expr = paths.expression(m_store->schema(), *entity, key, &a, &r);
        if (expr.isEmpty())
            return Error(QStringLiteral("Fetch from “%1”: %2 has no key path “%3”")
                             .arg(m_store->path(), entity->name, key));
        select << expr;
        attrs << a;
        rels << r;
    }
    for (const SortDescriptor &sd : request.sortDescriptors) {
        const AttributeDescription *a = nullptr;
        const RelationshipDescription *r = nullptr;
        const QString expr = paths.expression(m_store->schema(), *entity, sd.keyPath, &a, &r);
        if (expr.isEmpty())
            return Error(QStringLiteral("Fetch from “%1”: cannot sort %2 by “%3”")
                             .arg(m_store->path(), entity->name, sd.keyPath));
        orderBy << sortExpression(expr, a, sd.caseInsensitive)
                       + (sd.ascending ? QString() : QStringLiteral(" DESC"));
    }
    // DISTINCT rows and unordered requests get no primary-key tie-break.
    if (!distinct && !request.unordered)
        orderBy << QStringLiteral("t0.\"Z_PK\"");
    QString sql = QStringLiteral("SELECT %1%2 FROM %3 t0")
                      .arg(distinct ? QStringLiteral("DISTINCT ") : QString(),
                           select.join(u", "), sqlQuoted(entity->name));
    if (!paths.joins.isEmpty())
        sql += QLatin1Char(' ') + paths.joins.join(QLatin1Char(' '));
    if (!request.whereSql.isEmpty())
        sql += QStringLiteral(" WHERE (") + request.whereSql + QLatin1Char(')');
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy.join(u", ");
    // LIMIT -1 stands for no limit when only an offset is given.
    if (request.limit > 0 || request.offset > 0)
        sql += QStringLiteral(" LIMIT %1 OFFSET %2")
                   .arg(request.limit > 0 ? request.limit : -1).arg(request.offset);
    auto stmt = db->prepare(sql);
    if (!stmt)
        return Error(QStringLiteral("Fetch of %1 from “%2” failed: %3")
                         .arg(entity->name, m_store->path(), stmt.errorMessage()));
    stmt->bindAll(request.bindings);
    while (stmt->step(&status)) {
        QVariantList row;
        for (int i = 0; i < keys.size(); ++i) {
            // Attribute columns are converted back from storage. A relationship column holds the
            // foreign key and becomes an ObjectId of the destination entity, or an invalid value
            // when it is NULL.
            if (attrs.at(i))
                row << fromStorage(attrs.at(i)->type, stmt->column(i));
            else if (!stmt->isNull(i))
                row << QVariant::fromValue(ObjectId(rels.at(i)->destination,
                                                    stmt->columnInt(i), m_store->uuid()));
            else
                row << QVariant();
        }
        rows << row;
    }
    if (!status)
        return status.error();
    return rows;
}

Result<QVariantList> ObjectContext::lookupValues(const QString &entityName,
                                                 const QString &keyAttribute,
                                                 const QString &key,
                                                 const QString &valueAttribute)
{
    const EntityDescription *entity = entityNamed(entityName);
    if (!entity || !entity->attribute(keyAttribute) || !entity->attribute(valueAttribute))
        return Error(QStringLiteral("Look-up in “%1”: %2 has no attributes “%3” and “%4”")
                         .arg(m_store->path(), entityName, keyAttribute, valueAttribute));
    // A null key returns an empty list without building or using the cache.
    if (key.isNull())
        return QVariantList();
    // NUL separators keep names distinct: ("a","bc","d") and ("ab","c","d") give different cache
    // keys.
    const QString name = entityName + QLatin1Char('\0') + keyAttribute + QLatin1Char('\0')
        + valueAttribute;
    // An entity with no recorded generation reads as 0. A cached table is reused only while this
    // value matches the one it was built with.
    const quint64 generation = m_generations.value(entity);
    auto cached = m_lookups.find(name);
    if (cached == m_lookups.end() || cached->generation != generation) {
        auto rows = fetchValues(FetchRequest(entityName), {keyAttribute, valueAttribute});
        if (!rows)
            return Error(QStringLiteral("Look-up of %1 by %2 in “%3” failed: %4")
                             .arg(entityName, keyAttribute, m_store->path(),
                                  rows.errorMessage()));
        Lookup lookup;
        lookup.generation = generation;
        // Keys are compared as text, so a numeric key matches its string form. Rows with equal
        // keys accumulate their values in fetch order.
        for (const QVariantList &row : std::as_const(*rows)) {
            const QString rowKey = row.value(0).toString();
            // QHash takes a null and an empty text as one key; null keys match nothing.
            if (!rowKey.isNull())
                lookup.values[rowKey].append(row.value(1));
        }
        cached = m_lookups.insert(name, std::move(lookup));
    }
    // A key with no rows gives an empty list.
    return cached->values.value(key);
}

} // namespace tessivar
