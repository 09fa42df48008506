#pragma once

#include "base/Result.h"
#include "model/ModelEnvironment.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <memory>

namespace tessivar {

// The document's schema: the seven entities with their attributes, relationships, delete
// rules and indexes, the record classes made for them, and opening a document store with
// both. Stateless; any thread (the schema is built once and shared read-only).
//
// Delete rules: a session takes its details and recordings with it and a recording its
// species (cascade); a folder group takes its sub-groups (cascade). Everything else only
// unlinks (nullify): deleting a location keeps its sessions, deleting a taxon keeps its
// sub-taxa and the results that named it.
class ModelSchema {
public:
    static constexpr int version = 1;

    static const Schema &schema();
    // Registers a factory per entity that makes the record class with `environment`
    // (the system's clock, zone and locale when null).
    static void registerClasses(Store &store,
                                std::shared_ptr<const ModelEnvironment> environment = {});
    // Opens or creates a document store with this schema and the record classes.
    static Result<std::shared_ptr<Store>> openStore(
        const QString &path, Store::OpenMode mode = Store::OpenMode::CreateOrOpen,
        std::shared_ptr<const ModelEnvironment> environment = {});
};

} // namespace tessivar
