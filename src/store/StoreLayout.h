#pragma once

#include "base/Result.h"
#include "store/Schema.h"

namespace tessivar {

class SqlDatabase;

// Lays out a store file's tables for a schema: creates a new file's tables, and adds the
// missing tables, columns and indexes of an older file. Runs inside the caller's
// transaction. Internal to the store.
namespace StoreLayout {

inline constexpr const char *MetadataTable = "Z_METADATA";
inline constexpr const char *KeyTable = "Z_PRIMARYKEY";

// The statements that would create or complete the file's tables (the metadata and key
// tables too), columns and indexes; empty when the file is complete. Reads only.
Result<QStringList> missingStatements(SqlDatabase &db, const Schema &schema);
// The tables, columns and indexes the statements would add, for a message ("table
// “Extra”, column “Parent.nickname”").
QString describe(const QStringList &statements);
// Runs missingStatements inside the caller's write transaction.
Status ensure(SqlDatabase &db, const Schema &schema);

} // namespace StoreLayout
} // namespace tessivar
