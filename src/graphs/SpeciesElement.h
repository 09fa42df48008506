#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace tessivar {

// One series of the nightly activity chart: per one-minute bin from 12:00 (23 hours, 1,380
// bins) the sequences, the seconds and the minutes with activity of a species, genus or
// group, or of "All". A plain value; copies own their arrays. Any thread.
struct SpeciesElement {
    static constexpr int Bins = 1380;

    QString name;
    quint64 count = 0;      // largest entry of countsArray (findMaxValues)
    double seconds = 0;     // largest entry of secondsArray (findMaxValues)
    std::vector<double> secondsArray = std::vector<double>(Bins, 0.0);
    std::vector<quint64> minutesArray = std::vector<quint64>(Bins, 0);
    std::vector<quint64> countsArray = std::vector<quint64>(Bins, 0);
    QColor displayColor = Qt::black;
    bool isHidden = true;
    bool isExcluded = false;

    void findMaxValues();
    // "<name>,<isHidden>, <isExcluded>"
    QString description() const;
};

} // namespace tessivar
