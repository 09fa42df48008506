#pragma once

#include "store/ObjectId.h"

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace tessivar {

// A point of a GPS track as the matching uses it.
struct GeoTrackPoint {
    double time = 0.0;  // seconds since the epoch
    double latitude = 0.0;
    double longitude = 0.0;
};

// A recording that took a position: its index in the times handed to geoRefRecordings.
struct GeoMatch {
    qsizetype recording = 0;
    double latitude = 0.0;
    double longitude = 0.0;
};

// One geolocated recording as the preview, the export and the transect file use it: its
// species text, its description and its position in decimal degrees.
struct GeoRefEntry {
    ObjectId recording;
    QString name;
    QString description;
    double latitude = 0.0;
    double longitude = 0.0;
};

// Gives recordings positions from a track by their times (seconds since the epoch).
// Recordings and points are walked once in time order (both are sorted first, ties kept in
// their given order), with each recording's time moved by `offsetSeconds`. A recording
// takes the position of the first point at or after its time when that point lies less
// than a second later, else the position interpolated between that point and the one
// before it; a recording before the first point gets none, and the first recording after
// the last point ends the walk. Matches come in recording time order. Pure; any thread.
std::vector<GeoMatch> geoRefRecordings(std::vector<GeoTrackPoint> points,
                                       std::span<const double> recordingTimes,
                                       qint64 offsetSeconds);

// The clock difference field's whole seconds: the integer its text starts with; empty or
// non-numeric text gives 0, "2.7" gives 2.
qint64 geoRefOffset(QStringView fieldText);

} // namespace tessivar
