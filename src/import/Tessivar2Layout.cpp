/*
 * Holds the fixed description of the old store's entities and the two conversions of its dates.
 * entity() and columnName() turn the names the copy code uses into the old store's table and
 * column names.
 */
#include "import/Tessivar2Layout.h"

#include <QTimeZone>

#include <cmath>

namespace tessivar::Tessivar2Layout {

const QList<Entity> &entities()
{
    // The list is built once, on first use. The copy selects columns in the order of these
    // attribute lists and finds them again by their position in the same lists, so keys can be
    // added or moved without changing its SQL.
    static const QList<Entity> all{
        {QStringLiteral("Session"),
         {QStringLiteral("filecode"), QStringLiteral("sampledate"), QStringLiteral("starttime"),
          QStringLiteral("stoptime"), QStringLiteral("editor"), QStringLiteral("comment"),
          QStringLiteral("state"), QStringLiteral("flagged"), QStringLiteral("filelocation"),
          QStringLiteral("sunset"), QStringLiteral("sunrise")},
         {QStringLiteral("myDetails"), QStringLiteral("myLocation"),
          QStringLiteral("myProject")}},
        {QStringLiteral("SessionDetails"),
         {QStringLiteral("clouds"), QStringLiteral("criticalFrequency"), QStringLiteral("moon"),
          QStringLiteral("posttrigger"), QStringLiteral("quality"), QStringLiteral("rainfall"),
          QStringLiteral("samplerate"), QStringLiteral("threshold"),
          QStringLiteral("thresholdUI"), QStringLiteral("windMax"), QStringLiteral("windMin"),
          QStringLiteral("windUnit"), QStringLiteral("tempMax"), QStringLiteral("tempMin")},
         {}},
        {QStringLiteral("Location"),
         {QStringLiteral("locationName"), QStringLiteral("city"), QStringLiteral("region"),
          QStringLiteral("geoRange"), QStringLiteral("habitat"), QStringLiteral("structure"),
          QStringLiteral("comment"), QStringLiteral("eastingGK"), QStringLiteral("northingGK"),
          QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("country")},
         {}},
        {QStringLiteral("Project"), {QStringLiteral("name")}, {}},
        {QStringLiteral("Recording"),
         {QStringLiteral("filename"), QStringLiteral("analyzedOn"), QStringLiteral("resultsOn"),
          QStringLiteral("comment"), QStringLiteral("callCount"), QStringLiteral("length"),
          QStringLiteral("recordingTime"), QStringLiteral("percentNight"),
          QStringLiteral("marked"), QStringLiteral("speciesCount"),
          QStringLiteral("recordingType")},
         {QStringLiteral("mySession")}},
        {QStringLiteral("Species"),
         {QStringLiteral("orderBy"), QStringLiteral("preName"), QStringLiteral("preProb"),
          QStringLiteral("prob")},
         {QStringLiteral("myRecording"), QStringLiteral("myTaxon")}},
        {QStringLiteral("Taxon"),
         {QStringLiteral("abbrev"), QStringLiteral("genus"), QStringLiteral("species"),
          QStringLiteral("group"), QStringLiteral("name"), QStringLiteral("speciesColor"),
          QStringLiteral("groupColor"), QStringLiteral("genusColor")},
         {}},
    };
    return all;
}

// Searches linearly by exact name. An unknown name asserts in debug builds and otherwise yields
// the first entity, Session.
const Entity &entity(const QString &name)
{
    for (const Entity &e : entities())
        if (e.name == name)
            return e;
    Q_ASSERT_X(false, "Tessivar2Layout::entity", "unknown entity");
    return entities().first();
}

// "myLocation" gives ZMYLOCATION, and "Session" gives ZSESSION.
QString columnName(const QString &key)
{
    return QLatin1Char('Z') + key.toUpper();
}

// NULL and non-numeric values give an invalid date. Seconds are rounded to the nearest
// millisecond: 86400.5 gives 2001-01-02T00:00:00.500Z, and negative values fall before 2001.
QDateTime dateFromStore(const QVariant &seconds)
{
    if (!seconds.isValid() || seconds.isNull())
        return {};
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    if (!ok)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ReferenceDateMs + qint64(std::llround(value * 1000.0)),
                                          QTimeZone::utc());
}

// The inverse of dateFromStore at millisecond precision: 2001-01-01T00:01:00Z gives 60.0.
double secondsForStore(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - ReferenceDateMs) / 1000.0;
}

} // namespace tessivar::Tessivar2Layout
