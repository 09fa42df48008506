#include "model/Species.h"

#include "model/Recording.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

namespace tessivar {

Species::Species(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

Species *Species::insert(ObjectContext &context)
{
    return dynamic_cast<Species *>(context.insertObject(EntityName));
}

Recording *Species::myRecording() const
{
    return dynamic_cast<Recording *>(toOne(QStringLiteral("myRecording")));
}

void Species::setMyRecording(Recording *recording)
{
    setToOne(QStringLiteral("myRecording"), recording);
}

Taxon *Species::myTaxon() const
{
    return dynamic_cast<Taxon *>(toOne(QStringLiteral("myTaxon")));
}

void Species::setMyTaxon(Taxon *taxon)
{
    setToOne(QStringLiteral("myTaxon"), taxon);
}

std::optional<float> Species::prob() const
{
    return floatValue(QStringLiteral("prob"));
}

void Species::setProb(std::optional<float> v)
{
    setFloatValue(QStringLiteral("prob"), v);
}

QString Species::preName() const
{
    return stringValue(QStringLiteral("preName"));
}

void Species::setPreName(const QString &v)
{
    setStringValue(QStringLiteral("preName"), v);
}

std::optional<float> Species::preProb() const
{
    return floatValue(QStringLiteral("preProb"));
}

void Species::setPreProb(std::optional<float> v)
{
    setFloatValue(QStringLiteral("preProb"), v);
}

std::optional<qint64> Species::orderBy() const
{
    return integerValue(QStringLiteral("orderBy"));
}

void Species::setOrderBy(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("orderBy"), v);
}

} // namespace tessivar
