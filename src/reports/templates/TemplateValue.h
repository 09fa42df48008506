#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace tessivar {

class ManagedObject;

// An unordered collection of template values, such as a record's to-many relationship.
// Loops take it in its own order, never reversed, and list indices do not reach into it.
struct TemplateSet {
    QVariantList values;
    friend bool operator==(const TemplateSet &a, const TemplateSet &b)
    {
        return a.values == b.values;
    }
};

// What a template value can be, and the operations the engine and its handlers share on
// them. Values are QVariants holding text, a number (integer, floating or boolean), a
// QDateTime, a QColor, a QVariantList, a TemplateSet, a QVariantMap or a record
// (ManagedObject *). Plain functions; any thread.
namespace TemplateValue {

bool isNumber(const QVariant &value);
bool isText(const QVariant &value);
bool isList(const QVariant &value);
bool isSet(const QVariant &value);
bool isMap(const QVariant &value);
// The record a value holds as a pointer of any record class; null for anything else.
ManagedObject *recordOf(const QVariant &value);

// The form written to the output: texts unchanged, integers without fraction, booleans
// "1"/"0", doubles in the shortest plain decimal (never an exponent), dates as
// "yyyy-MM-dd HH:mm:ss" in local time, colours "#rrggbb", lists and sets joined by ", ",
// maps "{key: value, ...}", records by their object id. Nothing gives "".
QString textForm(const QVariant &value);

// One key on a value: a map's entry, a record's attribute or relationship (to-many as a
// TemplateSet), or, on a list or set of maps and records only, the list or set of the
// lookups (an invalid entry where one lacks the key). Anything else gives nothing.
QVariant lookupKey(const QVariant &value, const QString &key);
// Keys joined by "."; nothing at any step gives nothing.
QVariant lookupKeyPath(const QVariant &value, const QStringList &keys, qsizetype count);

// The value as the engine keeps it for a run: string lists become lists, hashes maps,
// recursively; everything else is kept as it is.
QVariant normalized(const QVariant &value);
QVariantMap normalized(const QVariantMap &map);

// The leading integer of a text: white space skipped, optional sign, digits up to the first
// other character; `digits` tells whether there were any. Saturates at the 64-bit range.
qint64 leadingInteger(QStringView text, bool *digits = nullptr);

} // namespace TemplateValue

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::TemplateSet)
