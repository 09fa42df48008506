#pragma once

#include "store/Schema.h"

#include <QVariant>

namespace tessivar {

// Conversions between the in-memory values of attributes (see Schema) and what the store
// file holds. Pure functions; any thread.

// SQL column type of an attribute type.
QString sqlColumnType(AttributeType type);
// An attribute value converted to its in-memory type; invalid stays invalid (nil).
QVariant normaliseValue(AttributeType type, const QVariant &value);
// The value to bind for an in-memory value.
QVariant toStorage(AttributeType type, const QVariant &value);
// The in-memory value of a stored column value.
QVariant fromStorage(AttributeType type, const QVariant &stored);
// Orders two in-memory values as SQLite orders their stored forms (nil first).
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);

} // namespace tessivar
