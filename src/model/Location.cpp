#include "model/Location.h"

#include "model/Session.h"
#include "store/ObjectContext.h"

namespace tessivar {

Location::Location(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

Location *Location::insert(ObjectContext &context)
{
    return dynamic_cast<Location *>(context.insertObject(EntityName));
}

void Location::awakeFromInsert()
{
    // The country's name in the user's own language (a locale without a country: none).
    const QString country = environment().locale.nativeTerritoryName();
    setCountry(country.isEmpty() ? QString() : country);
    setHabitatClass(0);
}

QString Location::displayName() const
{
    const QString placeholder = QStringLiteral("---");
    const QString name = locationName();
    const QString town = city();
    return (name.isNull() ? placeholder : name) + QStringLiteral(", ")
        + (town.isNull() ? placeholder : town);
}

int Location::compare(const Location &other) const
{
    const int c = displayName().compare(other.displayName());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QList<Session *> Location::mySessions() const
{
    return recordsOf<Session>(toMany(QStringLiteral("mySessions")));
}

QString Location::locationName() const
{
    return stringValue(QStringLiteral("locationName"));
}

void Location::setLocationName(const QString &v)
{
    setStringValue(QStringLiteral("locationName"), v);
}

QString Location::city() const
{
    return stringValue(QStringLiteral("city"));
}

void Location::setCity(const QString &v)
{
    setStringValue(QStringLiteral("city"), v);
}

QString Location::region() const
{
    return stringValue(QStringLiteral("region"));
}

void Location::setRegion(const QString &v)
{
    setStringValue(QStringLiteral("region"), v);
}

QString Location::country() const
{
    return stringValue(QStringLiteral("country"));
}

void Location::setCountry(const QString &v)
{
    setStringValue(QStringLiteral("country"), v);
}

QString Location::latitude() const
{
    return stringValue(QStringLiteral("latitude"));
}

void Location::setLatitude(const QString &v)
{
    setStringValue(QStringLiteral("latitude"), v);
}

QString Location::longitude() const
{
    return stringValue(QStringLiteral("longitude"));
}

void Location::setLongitude(const QString &v)
{
    setStringValue(QStringLiteral("longitude"), v);
}

std::optional<double> Location::height() const
{
    return doubleValue(QStringLiteral("height"));
}

void Location::setHeight(std::optional<double> v)
{
    setDoubleValue(QStringLiteral("height"), v);
}

QString Location::geoRange() const
{
    return stringValue(QStringLiteral("geoRange"));
}

void Location::setGeoRange(const QString &v)
{
    setStringValue(QStringLiteral("geoRange"), v);
}

QString Location::habitat() const
{
    return stringValue(QStringLiteral("habitat"));
}

void Location::setHabitat(const QString &v)
{
    setStringValue(QStringLiteral("habitat"), v);
}

std::optional<qint64> Location::habitatClass() const
{
    return integerValue(QStringLiteral("habitatClass"));
}

void Location::setHabitatClass(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("habitatClass"), v);
}

QString Location::structure() const
{
    return stringValue(QStringLiteral("structure"));
}

void Location::setStructure(const QString &v)
{
    setStringValue(QStringLiteral("structure"), v);
}

QString Location::userClassification() const
{
    return stringValue(QStringLiteral("userClassification"));
}

void Location::setUserClassification(const QString &v)
{
    setStringValue(QStringLiteral("userClassification"), v);
}

QString Location::comment() const
{
    return stringValue(QStringLiteral("comment"));
}

void Location::setComment(const QString &v)
{
    setStringValue(QStringLiteral("comment"), v);
}

} // namespace tessivar
