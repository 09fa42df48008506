/*
 * Turns one call's measures into two keyed forms that share the key names. toVariantMap() flattens
 * the track into numbered "FreqN"/"TimeN" pairs for the call-list file. toJson() nests the track
 * as "Track", an array of [time, freq] pairs. The map leaves "Call" out until the call has a
 * number above zero, while the JSON always writes it. Both forms write "IPI" only when it is set.
 */
#include "sound/CallMeasures.h"

#include <QJsonArray>

namespace tessivar {

QVariantMap CallMeasures::toVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("Startsample"), startSample);
    map.insert(QStringLiteral("Start"), start);
    map.insert(QStringLiteral("SFreq"), sFreq);
    for (size_t i = 0; i < track.size(); ++i) {
        // Numbering starts at 1, so track[0] becomes "Freq1"/"Time1".
        const QString n = QString::number(i + 1);
        map.insert(QStringLiteral("Freq") + n, track[i].freq);
        map.insert(QStringLiteral("Time") + n, track[i].time);
    }
    map.insert(QStringLiteral("EFreq"), eFreq);
    map.insert(QStringLiteral("Size"), size);
    map.insert(QStringLiteral("Sizesample"), sizeSample);
    // A call number of 0 means the call has not been numbered yet, so no "Call" key is written.
    if (call > 0)
        map.insert(QStringLiteral("Call"), call);
    if (ipi)
        map.insert(QStringLiteral("IPI"), *ipi);
    return map;
}

QJsonObject CallMeasures::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Call"), call);
    o.insert(QStringLiteral("Startsample"), startSample);
    o.insert(QStringLiteral("Start"), double(start));
    o.insert(QStringLiteral("Size"), double(size));
    o.insert(QStringLiteral("Sizesample"), sizeSample);
    o.insert(QStringLiteral("SFreq"), double(sFreq));
    o.insert(QStringLiteral("EFreq"), double(eFreq));
    if (ipi)
        o.insert(QStringLiteral("IPI"), *ipi);
    QJsonArray points;
    for (const CallTrackPoint &p : track)
        points.append(QJsonArray{double(p.time), double(p.freq)});
    o.insert(QStringLiteral("Track"), points);
    return o;
}

} // namespace tessivar
