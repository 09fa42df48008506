#include "base/IndexPath.h"

#include "base/Archive.h"

#include <QHashFunctions>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <limits>

namespace tessivar {

IndexPath IndexPath::indexPathByAddingIndex(int index) const
{
    QList<int> indexes = m_indexes;
    indexes.append(index);
    return IndexPath(std::move(indexes));
}

IndexPath IndexPath::indexPathByRemovingLastIndex() const
{
    return IndexPath(m_indexes.mid(0, std::max(0, length() - 1)));
}

bool IndexPath::isAncestorOfIndexPath(const IndexPath &other) const
{
    return length() < other.length() && other.m_indexes.mid(0, length()) == m_indexes;
}

bool IndexPath::isSiblingOfIndexPath(const IndexPath &other) const
{
    if (isEmpty() || length() != other.length())
        return false;
    return indexPathByRemovingLastIndex() == other.indexPathByRemovingLastIndex();
}

std::optional<IndexPath> IndexPath::firstCommonAncestorWithIndexPath(
    const IndexPath &other) const
{
    const int shorter = std::min(length(), other.length());
    if (shorter < 2 || m_indexes.first() != other.m_indexes.first())
        return std::nullopt;
    int common = 0;
    while (common < shorter - 1 && m_indexes.at(common) == other.m_indexes.at(common))
        ++common;
    return IndexPath(m_indexes.mid(0, common));
}

std::optional<IndexPath> IndexPath::firstCommonAncestorAmongIndexPaths(
    const QList<IndexPath> &paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    const IndexPath &first = paths.first();
    IndexPath shortest = first.indexPathByRemovingLastIndex();
    for (qsizetype i = 1; i < paths.size(); ++i) {
        // Each path is compared with the first one, not with the answer so far.
        std::optional<IndexPath> common = first.firstCommonAncestorWithIndexPath(paths.at(i));
        if (!common)
            return std::nullopt;
        if (common->length() < shortest.length())
            shortest = *common;
    }
    return shortest;
}

QString IndexPath::toString() const
{
    QStringList parts;
    for (int index : m_indexes)
        parts.append(QString::number(index));
    return parts.join(QLatin1Char('.'));
}

Result<QByteArray> IndexPath::archived() const
{
    QVariantList list;
    for (int index : m_indexes)
        list.append(qint64(index));
    return Archive::archive(list, QStringLiteral("index path"));
}

Result<IndexPath> IndexPath::fromArchive(const QByteArray &bytes, const QString &what)
{
    const QString name = what.isEmpty() ? QStringLiteral("index path") : what;
    Result<QVariant> value = Archive::unarchive(bytes, name);
    if (!value)
        return value.error();
    if (value->typeId() != QMetaType::QVariantList)
        return Error(QStringLiteral("The %1 is not an index path.").arg(name));
    QList<int> indexes;
    for (const QVariant &item : value->toList()) {
        bool ok = false;
        const qint64 index = item.toLongLong(&ok);
        if (!ok || index < 0 || index > std::numeric_limits<int>::max())
            return Error(QStringLiteral("The %1 holds an invalid index.").arg(name));
        indexes.append(int(index));
    }
    return IndexPath(std::move(indexes));
}

size_t qHash(const IndexPath &path, size_t seed) noexcept
{
    return qHashRange(path.indexes().cbegin(), path.indexes().cend(), seed);
}

} // namespace tessivar
