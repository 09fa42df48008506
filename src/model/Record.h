#pragma once

#include "model/ModelEnvironment.h"
#include "store/ManagedObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tessivar {

// Base of the seven record classes: typed value helpers, the model environment (clock,
// zone, locale), and the generic copying and comparing operations that work from the
// entity description. Owned by its ObjectContext; used only on the context's thread.
//
// Absent values, one convention for every accessor of every record class: text, decimal
// (exact text), date and binary attributes answer Qt's null value (null QString, invalid
// QDateTime, null QByteArray) and store nil when handed one; integer, float, number and
// boolean attributes answer std::optional and store nil for std::nullopt. To-one
// relationships answer nullptr when absent; to-many ones are changed through the inverse.
class Record : public ManagedObject {
public:
    explicit Record(std::shared_ptr<const ModelEnvironment> environment);

    const ModelEnvironment &environment() const { return *m_environment; }
    std::shared_ptr<const ModelEnvironment> sharedEnvironment() const { return m_environment; }

    // Sets an attribute by key the way the typed setter would, so that setters with side
    // effects (derived values) run. Use it for every generic, key-based edit.
    virtual void setAttributeValue(const QString &key, const QVariant &value);
    // Sets every key of `values` that names an attribute of the entity through
    // setAttributeValue (invalid: nil); other keys are ignored.
    void setAttributeValues(const QVariantMap &values);

    // Copies every attribute value of `source` (nil stays nil) through this record's own
    // setters; relationships are left alone. `source` should be of the same entity;
    // attributes it lacks become nil.
    void copyFromManagedObject(const ManagedObject &source);
    // A new record of the same entity in the same context with every attribute copied and
    // the to-one relationships whose inverse is to-many (the same session, location, taxon,
    // parent). Links that would move records away from this one (to-many relationships,
    // one-to-one links such as a session's details) are not copied; the new record keeps
    // what its own insertion made. nullptr outside a context.
    Record *copy() const;
    // The records this one owns through cascade relationships, by id: to-many members with
    // everything they own in turn, to-one targets without recursion.
    QHash<ObjectId, ManagedObject *> ownedIDs() const;
    // A copy of this record and of everything it owns, the copies linked to each other
    // where the originals were.
    Record *deepCopy() const;
    // Points this record's to-one relationships at the copies in `copies` (keyed by the
    // original's id) where there is one, keeping other targets.
    void setRelationshipsToObjectsByIDs(const QHash<ObjectId, ManagedObject *> &copies);
    // True when `other` differs in at least one attribute of this record's entity.
    // Archived (binary) values are compared by what they unarchive to; a value present on
    // one side only is a difference.
    bool fullCompare(const ManagedObject &other) const;

protected:
    QString stringValue(const QString &key) const;
    void setStringValue(const QString &key, const QString &value);
    QDateTime dateValue(const QString &key) const;
    void setDateValue(const QString &key, const QDateTime &value);
    std::optional<qint64> integerValue(const QString &key) const;
    void setIntegerValue(const QString &key, std::optional<qint64> value);
    std::optional<float> floatValue(const QString &key) const;
    void setFloatValue(const QString &key, std::optional<float> value);
    std::optional<double> doubleValue(const QString &key) const;
    void setDoubleValue(const QString &key, std::optional<double> value);
    std::optional<bool> boolValue(const QString &key) const;
    void setBoolValue(const QString &key, std::optional<bool> value);
    QByteArray binaryValue(const QString &key) const;
    void setBinaryValue(const QString &key, const QByteArray &value);

private:
    std::shared_ptr<const ModelEnvironment> m_environment;
};

// The members of a to-many relationship as their record class (others are skipped).
template <typename T>
QList<T *> recordsOf(const QList<ManagedObject *> &objects)
{
    QList<T *> records;
    records.reserve(objects.size());
    for (ManagedObject *o : objects)
        if (auto *r = dynamic_cast<T *>(o))
            records.append(r);
    return records;
}

} // namespace tessivar
