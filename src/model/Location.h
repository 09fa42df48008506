#pragma once

#include "model/Record.h"

#include <QList>

namespace tessivar {

class ObjectContext;
class Session;

// A recording site with its address, position and habitat. Owned by its ObjectContext;
// used only on the context's thread. On insertion its country is the current locale's.
class Location : public Record {
public:
    static inline const QString EntityName = QStringLiteral("Location");

    explicit Location(std::shared_ptr<const ModelEnvironment> environment = {});
    static Location *insert(ObjectContext &context);

    QString locationName() const;
    void setLocationName(const QString &v);
    QString city() const;
    void setCity(const QString &v);
    QString region() const;
    void setRegion(const QString &v);
    QString country() const;
    void setCountry(const QString &v);
    QString latitude() const;
    void setLatitude(const QString &v);
    QString longitude() const;
    void setLongitude(const QString &v);
    std::optional<double> height() const;
    void setHeight(std::optional<double> v);
    QString geoRange() const;
    void setGeoRange(const QString &v);
    QString habitat() const;
    void setHabitat(const QString &v);
    std::optional<qint64> habitatClass() const;
    void setHabitatClass(std::optional<qint64> v);
    QString structure() const;
    void setStructure(const QString &v);
    QString userClassification() const;
    void setUserClassification(const QString &v);
    QString comment() const;
    void setComment(const QString &v);

    QList<Session *> mySessions() const;

    // "<locationName>, <city>", each "---" when absent. Derived, never stored.
    QString displayName() const;
    // Orders by displayName (plain, case-sensitive comparison): -1, 0 or 1.
    int compare(const Location &other) const;

protected:
    void awakeFromInsert() override;
};

} // namespace tessivar
