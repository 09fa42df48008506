#pragma once

#include "store/Schema.h"

#include <QVariant>

namespace tessivar {

class SqlStatement;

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
// The same for a column of the current row of `row`, without an intermediate QVariant
// where the column holds the attribute's usual storage class.
QVariant fromStorage(AttributeType type, const SqlStatement &row, int column);
// Orders two in-memory values as SQLite orders their stored forms (nil first).
int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive);

} // namespace tessivar
