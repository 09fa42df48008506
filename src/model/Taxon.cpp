#include "model/Taxon.h"

#include "model/Species.h"
#include "store/ObjectContext.h"

namespace tessivar {

Taxon::Taxon(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

Taxon *Taxon::insert(ObjectContext &context)
{
    return dynamic_cast<Taxon *>(context.insertObject(EntityName));
}

int Taxon::compare(const Taxon &other) const
{
    const int c = abbrev().compare(other.abbrev());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Taxon *Taxon::parent() const
{
    return dynamic_cast<Taxon *>(toOne(QStringLiteral("parent")));
}

void Taxon::setParent(Taxon *parent)
{
    setToOne(QStringLiteral("parent"), parent);
}

QList<Taxon *> Taxon::children() const
{
    return recordsOf<Taxon>(toMany(QStringLiteral("children")));
}

QList<Species *> Taxon::aSpecies() const
{
    return recordsOf<Species>(toMany(QStringLiteral("aSpecies")));
}

QString Taxon::abbrev() const
{
    return stringValue(QStringLiteral("abbrev"));
}

void Taxon::setAbbrev(const QString &v)
{
    setStringValue(QStringLiteral("abbrev"), v);
}

QString Taxon::name() const
{
    return stringValue(QStringLiteral("name"));
}

void Taxon::setName(const QString &v)
{
    setStringValue(QStringLiteral("name"), v);
}

QString Taxon::genus() const
{
    return stringValue(QStringLiteral("genus"));
}

void Taxon::setGenus(const QString &v)
{
    setStringValue(QStringLiteral("genus"), v);
}

QString Taxon::species() const
{
    return stringValue(QStringLiteral("species"));
}

void Taxon::setSpecies(const QString &v)
{
    setStringValue(QStringLiteral("species"), v);
}

QString Taxon::group() const
{
    return stringValue(QStringLiteral("group"));
}

void Taxon::setGroup(const QString &v)
{
    setStringValue(QStringLiteral("group"), v);
}

std::optional<bool> Taxon::canDelete() const
{
    return boolValue(QStringLiteral("canDelete"));
}

void Taxon::setCanDelete(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("canDelete"), v);
}

QByteArray Taxon::speciesColor() const
{
    return binaryValue(QStringLiteral("speciesColor"));
}

void Taxon::setSpeciesColor(const QByteArray &v)
{
    setBinaryValue(QStringLiteral("speciesColor"), v);
}

QByteArray Taxon::genusColor() const
{
    return binaryValue(QStringLiteral("genusColor"));
}

void Taxon::setGenusColor(const QByteArray &v)
{
    setBinaryValue(QStringLiteral("genusColor"), v);
}

QByteArray Taxon::groupColor() const
{
    return binaryValue(QStringLiteral("groupColor"));
}

void Taxon::setGroupColor(const QByteArray &v)
{
    setBinaryValue(QStringLiteral("groupColor"), v);
}

QString Taxon::graphImagePath() const
{
    return stringValue(QStringLiteral("graphImagePath"));
}

void Taxon::setGraphImagePath(const QString &v)
{
    setStringValue(QStringLiteral("graphImagePath"), v);
}

QString Taxon::IDStep1() const
{
    return stringValue(QStringLiteral("IDStep1"));
}

void Taxon::setIDStep1(const QString &v)
{
    setStringValue(QStringLiteral("IDStep1"), v);
}

QString Taxon::IDStep2() const
{
    return stringValue(QStringLiteral("IDStep2"));
}

void Taxon::setIDStep2(const QString &v)
{
    setStringValue(QStringLiteral("IDStep2"), v);
}

QString Taxon::IDStep3() const
{
    return stringValue(QStringLiteral("IDStep3"));
}

void Taxon::setIDStep3(const QString &v)
{
    setStringValue(QStringLiteral("IDStep3"), v);
}

QString Taxon::IDStep4() const
{
    return stringValue(QStringLiteral("IDStep4"));
}

void Taxon::setIDStep4(const QString &v)
{
    setStringValue(QStringLiteral("IDStep4"), v);
}

} // namespace tessivar
