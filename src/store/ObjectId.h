#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace tessivar {

// Identifies one record of one store: entity name, primary key and store UUID. Temporary
// ids (records not yet saved) carry a negative key and become permanent at save. Plain
// value type; any thread.
class ObjectId {
public:
    ObjectId() = default;
    ObjectId(QString entityName, qint64 primaryKey, QString storeId);

    // A fresh temporary id, unique within the process.
    static ObjectId temporary(const QString &entityName, const QString &storeId);

    bool isValid() const { return !m_entity.isEmpty() && m_pk != 0; }
    bool isTemporary() const { return m_pk < 0; }
    const QString &entityName() const { return m_entity; }
    qint64 primaryKey() const { return m_pk; }
    const QString &storeId() const { return m_store; }

    // Stable form "x-tessivar://<storeUUID>/<Entity>/p<pk>" ("t<n>" for temporary ids).
    QUrl uri() const;
    // The id of a URI made by uri(); an invalid id for anything else.
    static ObjectId fromUri(const QUrl &uri);
    QString toString() const { return uri().toString(); }

    friend bool operator==(const ObjectId &a, const ObjectId &b)
    {
        return a.m_pk == b.m_pk && a.m_entity == b.m_entity && a.m_store == b.m_store;
    }
    friend bool operator!=(const ObjectId &a, const ObjectId &b) { return !(a == b); }
    friend bool operator<(const ObjectId &a, const ObjectId &b);

private:
    QString m_entity;
    qint64 m_pk = 0;
    QString m_store;
};

size_t qHash(const ObjectId &id, size_t seed = 0) noexcept;

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::ObjectId)
