#include "model/SessionDetails.h"

#include "base/Archive.h"
#include "base/LeadingInteger.h"
#include "base/Log.h"
#include "model/Session.h"
#include "store/ObjectContext.h"

#include <limits>

namespace tessivar {

SessionDetails::SessionDetails(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

SessionDetails *SessionDetails::insert(ObjectContext &context)
{
    return dynamic_cast<SessionDetails *>(context.insertObject(EntityName));
}

void SessionDetails::awakeFromInsert()
{
    setThresholdUI(QStringLiteral("-27 dB"));
    setPosttrigger(400);
    setQuality(20);
    setCriticalFrequency(16);
    setSamplerate(500000);
}

qint64 SessionDetails::leadingInteger(const QString &text)
{
    return tessivar::leadingInteger(text);
}

void SessionDetails::setThresholdUI(const QString &v)
{
    setStringValue(QStringLiteral("thresholdUI"), v);
    // No text entered means no threshold known, rather than a threshold of 0 dB.
    setThreshold(v.isNull() ? std::nullopt : std::optional<qint64>(leadingInteger(v)));
}

void SessionDetails::setAttributeValue(const QString &key, const QVariant &value)
{
    if (key == QLatin1String("thresholdUI"))
        setThresholdUI(value.isValid() ? value.toString() : QString());
    else
        Record::setAttributeValue(key, value);
}

Session *SessionDetails::mainSession() const
{
    return dynamic_cast<Session *>(toOne(QStringLiteral("mainSession")));
}

void SessionDetails::setMainSession(Session *session)
{
    setToOne(QStringLiteral("mainSession"), session);
}

QVariantList SessionDetails::temperatureReadings() const
{
    const QByteArray data = temperatureRec();
    if (data.isNull())
        return {};
    auto readings = Archive::unarchive(data, QStringLiteral("the temperature readings of %1")
                                                 .arg(objectId().toString()));
    if (!readings) {
        qCWarning(lcModel) << readings.errorMessage();
        return {};
    }
    return readings->toList();
}

Status SessionDetails::setTemperatureReadings(const QVariantList &readings)
{
    if (readings.isEmpty()) {
        setTemperatureRec(QByteArray());
        return {};
    }
    auto data = Archive::archive(readings, QStringLiteral("the temperature readings of %1")
                                               .arg(objectId().toString()));
    if (!data)
        return data.error();
    setTemperatureRec(data.value());
    return {};
}

QString SessionDetails::thresholdUI() const
{
    return stringValue(QStringLiteral("thresholdUI"));
}

std::optional<qint64> SessionDetails::threshold() const
{
    return integerValue(QStringLiteral("threshold"));
}

void SessionDetails::setThreshold(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("threshold"), v);
}

std::optional<qint64> SessionDetails::posttrigger() const
{
    return integerValue(QStringLiteral("posttrigger"));
}

void SessionDetails::setPosttrigger(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("posttrigger"), v);
}

std::optional<qint64> SessionDetails::quality() const
{
    return integerValue(QStringLiteral("quality"));
}

void SessionDetails::setQuality(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("quality"), v);
}

std::optional<qint64> SessionDetails::criticalFrequency() const
{
    return integerValue(QStringLiteral("criticalFrequency"));
}

void SessionDetails::setCriticalFrequency(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("criticalFrequency"), v);
}

std::optional<qint64> SessionDetails::samplerate() const
{
    return integerValue(QStringLiteral("samplerate"));
}

void SessionDetails::setSamplerate(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("samplerate"), v);
}

QDateTime SessionDetails::sunset() const
{
    return dateValue(QStringLiteral("sunset"));
}

void SessionDetails::setSunset(const QDateTime &v)
{
    setDateValue(QStringLiteral("sunset"), v);
}

QDateTime SessionDetails::sunrise() const
{
    return dateValue(QStringLiteral("sunrise"));
}

void SessionDetails::setSunrise(const QDateTime &v)
{
    setDateValue(QStringLiteral("sunrise"), v);
}

std::optional<float> SessionDetails::moon() const
{
    return floatValue(QStringLiteral("moon"));
}

void SessionDetails::setMoon(std::optional<float> v)
{
    setFloatValue(QStringLiteral("moon"), v);
}

QString SessionDetails::timeZone() const
{
    return stringValue(QStringLiteral("timeZone"));
}

void SessionDetails::setTimeZone(const QString &v)
{
    setStringValue(QStringLiteral("timeZone"), v);
}

std::optional<float> SessionDetails::tempMin() const
{
    return floatValue(QStringLiteral("tempMin"));
}

void SessionDetails::setTempMin(std::optional<float> v)
{
    setFloatValue(QStringLiteral("tempMin"), v);
}

std::optional<float> SessionDetails::tempMax() const
{
    return floatValue(QStringLiteral("tempMax"));
}

void SessionDetails::setTempMax(std::optional<float> v)
{
    setFloatValue(QStringLiteral("tempMax"), v);
}

QByteArray SessionDetails::temperatureRec() const
{
    return binaryValue(QStringLiteral("temperatureRec"));
}

void SessionDetails::setTemperatureRec(const QByteArray &v)
{
    setBinaryValue(QStringLiteral("temperatureRec"), v);
}

std::optional<double> SessionDetails::windMin() const
{
    return doubleValue(QStringLiteral("windMin"));
}

void SessionDetails::setWindMin(std::optional<double> v)
{
    setDoubleValue(QStringLiteral("windMin"), v);
}

std::optional<double> SessionDetails::windMax() const
{
    return doubleValue(QStringLiteral("windMax"));
}

void SessionDetails::setWindMax(std::optional<double> v)
{
    setDoubleValue(QStringLiteral("windMax"), v);
}

QString SessionDetails::windUnit() const
{
    return stringValue(QStringLiteral("windUnit"));
}

void SessionDetails::setWindUnit(const QString &v)
{
    setStringValue(QStringLiteral("windUnit"), v);
}

QString SessionDetails::clouds() const
{
    return stringValue(QStringLiteral("clouds"));
}

void SessionDetails::setClouds(const QString &v)
{
    setStringValue(QStringLiteral("clouds"), v);
}

QString SessionDetails::rainfall() const
{
    return stringValue(QStringLiteral("rainfall"));
}

void SessionDetails::setRainfall(const QString &v)
{
    setStringValue(QStringLiteral("rainfall"), v);
}

} // namespace tessivar
