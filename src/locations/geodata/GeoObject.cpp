/*
 * Orders and walks the outline tree of GPS nodes. appendChild links each child to its container
 * and gives it the next row; sortByTime sorts every level by time and then renumbers rows and
 * outlineOrder in one preorder pass; usablePoints collects matchable leaves in that same preorder.
 * Rows set by appendChild hold only until sortByTime renumbers them, so sortByTime must run once
 * the tree is complete for rows and outline order to follow the sorted order.
 */
#include "locations/geodata/GeoObject.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>

namespace tessivar {

namespace {

// Preorder: a node is taken before its children, and every node's children are visited whether the
// node itself is usable or not.
void collectUsable(const std::vector<std::unique_ptr<GeoObject>> &level,
                   std::vector<const GeoObject *> &out)
{
    for (const auto &node : level) {
        if (node->isUsable())
            out.push_back(node.get());
        collectUsable(node->children(), out);
    }
}

} // namespace

GeoObject::GeoObject(Kind kind) : m_kind(kind) {}

QString GeoObject::name() const
{
    // Track and segment names are fixed texts; only point and waypoint are translated, and
    // Waypoint falls through to the return after the switch.
    switch (m_kind) {
    case Kind::Track:
        return QStringLiteral("Track");
    case Kind::Segment:
        return QStringLiteral("Tracksegm.");
    case Kind::Point:
        return QCoreApplication::translate("GeoObject", "Point");
    case Kind::Waypoint:
        break;
    }
    return QCoreApplication::translate("GeoObject", "Waypoint");
}

GeoObject *GeoObject::appendChild(std::unique_ptr<GeoObject> child)
{
    // Container and row are set here; the parent field is left to the caller.
    child->isChild = true;
    child->m_container = this;
    child->m_row = qsizetype(m_children.size());
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

QDateTime GeoObject::time() const
{
    // Without a time the result is an invalid QDateTime.
    return timeMs ? QDateTime::fromMSecsSinceEpoch(*timeMs, QTimeZone::utc()) : QDateTime();
}

void GeoObject::sortLevel(std::vector<std::unique_ptr<GeoObject>> &level)
{
    // A node without a time sorts before every timed node, as an absent value does.
    std::stable_sort(level.begin(), level.end(), [](const auto &a, const auto &b) {
        // A strict weak order: a pair with a missing time puts a first only when a lacks one and b
        // has one, so two untimed nodes compare equal and stable_sort keeps their order; times
        // (none, 5, none, 3) become (none, none, 3, 5).
        if (!a->timeMs || !b->timeMs)
            return !a->timeMs && b->timeMs;
        return *a->timeMs < *b->timeMs;
    });
    for (auto &node : level)
        sortLevel(node->m_children);
}

void GeoObject::sortByTime(std::vector<std::unique_ptr<GeoObject>> &level)
{
    sortLevel(level);
    // next is shared across the whole recursion, so outlineOrder counts up over the entire tree
    // while row restarts at 0 on each level.
    qsizetype next = 0;
    numberLevel(level, next);
}

void GeoObject::numberLevel(const std::vector<std::unique_ptr<GeoObject>> &level,
                            qsizetype &next)
{
    qsizetype row = 0;
    for (const auto &node : level) {
        node->m_row = row++;
        node->outlineOrder = next++;
        numberLevel(node->m_children, next);
    }
}

std::vector<const GeoObject *> GeoObject::usablePoints(
    const std::vector<std::unique_ptr<GeoObject>> &level)
{
    std::vector<const GeoObject *> out;
    collectUsable(level, out);
    return out;
}

} // namespace tessivar
