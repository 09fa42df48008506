#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

namespace tessivar {

// A position in a tree: the child positions from the top down ("1.2.0"); the empty path is
// the invisible root. Answers the questions the sidebar asks about two positions (ancestor,
// sibling, common ancestor) and archives itself for the document's metadata. Plain value
// type; any thread.
class IndexPath {
public:
    IndexPath() = default;
    IndexPath(std::initializer_list<int> indexes) : m_indexes(indexes) {}
    explicit IndexPath(QList<int> indexes) : m_indexes(std::move(indexes)) {}

    const QList<int> &indexes() const { return m_indexes; }
    int length() const { return int(m_indexes.size()); }
    bool isEmpty() const { return m_indexes.isEmpty(); }
    int indexAtPosition(int position) const { return m_indexes.value(position, -1); }
    // The last index; -1 for the empty path.
    int lastIndex() const { return m_indexes.isEmpty() ? -1 : m_indexes.constLast(); }

    IndexPath indexPathByAddingIndex(int index) const;
    // The empty path stays empty.
    IndexPath indexPathByRemovingLastIndex() const;

    // Strictly shorter than `other` and equal to its leading indexes; a path is not its own
    // ancestor.
    bool isAncestorOfIndexPath(const IndexPath &other) const;
    // Same length and the same indexes but the last; two one-index paths are siblings. The
    // root (empty path) has no siblings.
    bool isSiblingOfIndexPath(const IndexPath &other) const;
    // The longest common leading part, cut to at most one less than the shorter length;
    // none when either path is empty, the shorter has one index, or the first indexes
    // differ.
    std::optional<IndexPath> firstCommonAncestorWithIndexPath(const IndexPath &other) const;
    // None for no paths; otherwise the first path less its last index, shortened to the
    // common ancestor of the first path with each further one (none as soon as one has
    // none).
    static std::optional<IndexPath> firstCommonAncestorAmongIndexPaths(
        const QList<IndexPath> &paths);

    // "1.2.0"; empty for the root.
    QString toString() const;

    // The archived form kept in store metadata: an array of the indexes.
    Result<QByteArray> archived() const;
    // Refuses data that is no archive, or an archive that is not an array of indexes >= 0.
    static Result<IndexPath> fromArchive(const QByteArray &bytes, const QString &what = {});

    bool operator==(const IndexPath &other) const { return m_indexes == other.m_indexes; }
    bool operator!=(const IndexPath &other) const { return !(*this == other); }

private:
    QList<int> m_indexes;
};

size_t qHash(const IndexPath &path, size_t seed = 0) noexcept;

} // namespace tessivar
