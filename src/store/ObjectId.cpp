#include "store/ObjectId.h"

#include <QHashFunctions>

#include <atomic>

namespace tessivar {

namespace {
std::atomic<qint64> g_nextTemporary{1};
const QString Scheme = QStringLiteral("x-tessivar");
} // namespace

ObjectId::ObjectId(QString entityName, qint64 primaryKey, QString storeId)
    : m_entity(std::move(entityName)), m_pk(primaryKey), m_store(std::move(storeId))
{
}

ObjectId ObjectId::temporary(const QString &entityName, const QString &storeId)
{
    return ObjectId(entityName, -g_nextTemporary.fetch_add(1), storeId);
}

QUrl ObjectId::uri() const
{
    if (!isValid())
        return {};
    QUrl url;
    url.setScheme(Scheme);
    url.setHost(m_store);
    const QString key = isTemporary() ? QStringLiteral("t%1").arg(-m_pk)
                                      : QStringLiteral("p%1").arg(m_pk);
    url.setPath(QLatin1Char('/') + m_entity + QLatin1Char('/') + key);
    return url;
}

ObjectId ObjectId::fromUri(const QUrl &uri)
{
    if (!uri.isValid() || uri.scheme() != Scheme || uri.host().isEmpty())
        return {};
    const QStringList parts = uri.path().split(QLatin1Char('/'));
    if (parts.size() != 3 || !parts.at(0).isEmpty() || parts.at(1).isEmpty()
        || parts.at(2).size() < 2)
        return {};
    const QChar kind = parts.at(2).at(0);
    bool ok = false;
    const qint64 n = parts.at(2).mid(1).toLongLong(&ok);
    if (!ok || n <= 0 || (kind != QLatin1Char('p') && kind != QLatin1Char('t')))
        return {};
    return ObjectId(parts.at(1), kind == QLatin1Char('p') ? n : -n, uri.host());
}

bool operator<(const ObjectId &a, const ObjectId &b)
{
    if (a.m_store != b.m_store)
        return a.m_store < b.m_store;
    if (a.m_entity != b.m_entity)
        return a.m_entity < b.m_entity;
    return a.m_pk < b.m_pk;
}

size_t qHash(const ObjectId &id, size_t seed) noexcept
{
    return qHashMulti(seed, id.entityName(), id.primaryKey(), id.storeId());
}

} // namespace tessivar
