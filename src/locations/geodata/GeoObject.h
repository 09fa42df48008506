#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessivar {

// One node of a GPS track outline read from a GPX file: a track, a track segment, a track
// point or a waypoint. Plain data, not a stored record; a node owns its children. Made by
// the GPX reader on a worker, then handed whole to the GUI thread; never shared between
// threads while it changes.
class GeoObject {
public:
    enum class Kind { Track, Segment, Point, Waypoint };

    explicit GeoObject(Kind kind);
    GeoObject(const GeoObject &) = delete;
    GeoObject &operator=(const GeoObject &) = delete;

    Kind kind() const { return m_kind; }
    // "Track", "Tracksegm.", the localised "Point" or "Waypoint".
    QString name() const;

    // Milliseconds since the epoch (UTC); none on tracks and segments and on points whose
    // time could not be read.
    std::optional<qint64> timeMs;
    double latitude = 0.0;   // decimal degrees; 0 when the attribute is absent
    double longitude = 0.0;
    double elevation = 0.0;  // metres; 0 without an elevation element
    // The track of a segment; null otherwise.
    GeoObject *parent = nullptr;
    // Set on every node that sits under a track or segment; kept, not used for display.
    bool isChild = false;
    // Position in the outline's order (preorder over the sorted tree), set by sortByTime.
    qsizetype outlineOrder = 0;

    // The track or segment that holds this node (null at the top level), and the node's
    // row in its level, for the outline.
    const GeoObject *container() const { return m_container; }
    qsizetype row() const { return m_row; }

    // Tracks and segments hold a (possibly empty) list of children; points and waypoints
    // have none and are the leaves.
    bool isLeaf() const { return m_kind == Kind::Point || m_kind == Kind::Waypoint; }
    const std::vector<std::unique_ptr<GeoObject>> &children() const { return m_children; }
    GeoObject *appendChild(std::unique_ptr<GeoObject> child);

    QDateTime time() const;
    // Only a point with a time and both coordinates other than 0 can be used for matching.
    bool isUsable() const { return isLeaf() && timeMs && latitude != 0.0 && longitude != 0.0; }

    // Sorts every level by time, ascending and stable (nodes without a time first, in file
    // order), then numbers the nodes in outline order.
    static void sortByTime(std::vector<std::unique_ptr<GeoObject>> &level);
    // Every usable point of the tree, in outline order.
    static std::vector<const GeoObject *> usablePoints(
        const std::vector<std::unique_ptr<GeoObject>> &level);

private:
    static void sortLevel(std::vector<std::unique_ptr<GeoObject>> &level);
    static void numberLevel(const std::vector<std::unique_ptr<GeoObject>> &level,
                            qsizetype &next);

    Kind m_kind;
    GeoObject *m_container = nullptr;
    qsizetype m_row = 0;
    std::vector<std::unique_ptr<GeoObject>> m_children;
};

// What a GPX file gave: the outline's top level (tracks, waypoints and points outside any
// track, in file order until sorted) and whether any elevation was read.
struct GpxContents {
    std::vector<std::unique_ptr<GeoObject>> gpsPoints;
    bool hasElevation = false;
    qsizetype pointCount = 0;  // points and waypoints
};

} // namespace tessivar
