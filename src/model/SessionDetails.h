#pragma once

#include "base/Result.h"
#include "model/Record.h"

#include <QVariantList>

namespace tessivar {

class ObjectContext;
class Session;

// The recorder settings and night data of one session (threshold, trigger, sample rate,
// sun, moon, weather). Owned by its ObjectContext; used only on the context's thread.
// The threshold in dB is kept equal to the leading integer of the threshold text.
class SessionDetails : public Record {
public:
    static inline const QString EntityName = QStringLiteral("SessionDetails");

    explicit SessionDetails(std::shared_ptr<const ModelEnvironment> environment = {});
    static SessionDetails *insert(ObjectContext &context);

    QString thresholdUI() const;
    void setThresholdUI(const QString &v);
    std::optional<qint64> threshold() const;
    void setThreshold(std::optional<qint64> v);
    std::optional<qint64> posttrigger() const;
    void setPosttrigger(std::optional<qint64> v);
    std::optional<qint64> quality() const;
    void setQuality(std::optional<qint64> v);
    std::optional<qint64> criticalFrequency() const;
    void setCriticalFrequency(std::optional<qint64> v);
    std::optional<qint64> samplerate() const;
    void setSamplerate(std::optional<qint64> v);
    QDateTime sunset() const;
    void setSunset(const QDateTime &v);
    QDateTime sunrise() const;
    void setSunrise(const QDateTime &v);
    std::optional<float> moon() const;
    void setMoon(std::optional<float> v);
    QString timeZone() const;
    void setTimeZone(const QString &v);
    std::optional<float> tempMin() const;
    void setTempMin(std::optional<float> v);
    std::optional<float> tempMax() const;
    void setTempMax(std::optional<float> v);
    QByteArray temperatureRec() const;
    void setTemperatureRec(const QByteArray &v);
    std::optional<double> windMin() const;
    void setWindMin(std::optional<double> v);
    std::optional<double> windMax() const;
    void setWindMax(std::optional<double> v);
    QString windUnit() const;
    void setWindUnit(const QString &v);
    QString clouds() const;
    void setClouds(const QString &v);
    QString rainfall() const;
    void setRainfall(const QString &v);

    Session *mainSession() const;
    void setMainSession(Session *session);

    // The temperature readings of `temperatureRec`: maps with "date", "time" and
    // "tempCelsius". Empty when absent; unreadable data is logged and answers empty.
    QVariantList temperatureReadings() const;
    // Archives the readings into `temperatureRec` (an empty list stores nil).
    Status setTemperatureReadings(const QVariantList &readings);

    void setAttributeValue(const QString &key, const QVariant &value) override;

    // The leading integer of a threshold text ("-27 dB" -> -27); 0 when the text does not
    // start with a number (after blanks); clamped to the 64-bit range.
    static qint64 leadingInteger(const QString &text);

protected:
    void awakeFromInsert() override;
};

} // namespace tessivar
