#pragma once

#include <QVariant>

#include <functional>

namespace tessivar {

class EntityLayout;
class ManagedObject;
class SqlStatement;

// A record's attribute and to-one values in one compact block: a nil bit and an eight-byte
// cell per slot (see EntityLayout); numbers, flags and dates (milliseconds since 1970 UTC)
// in their cells; texts (UTF-8) and binaries after the cells, their cells holding offset
// and length; to-one targets as object pointers. A loaded row costs one allocation and no
// conversion of its texts; reads build the attribute's in-memory QVariant type (see
// Schema). Owned by one ManagedObject; used on its context's thread only.
class RecordValues {
public:
    RecordValues() = default;
    ~RecordValues();
    RecordValues(const RecordValues &) = delete;
    RecordValues &operator=(const RecordValues &) = delete;

    // True until a row is loaded or a value set: every slot reads nil.
    bool isEmpty() const { return m_block == nullptr; }
    void clear();

    bool isNil(int slot) const;
    // The slot's value in its in-memory type; invalid for nil and for a slot out of range.
    QVariant value(const EntityLayout &layout, int slot) const;
    // The target of a to-one slot; null for nil.
    ManagedObject *object(const EntityLayout &layout, int slot) const;
    // Sets a slot from a value already in its in-memory type (an invalid QVariant is nil;
    // to-one slots take a ManagedObject*). Slots out of range are ignored.
    void setValue(const EntityLayout &layout, int slot, const QVariant &value);

    // Replaces every value by the columns of the current row of `row`, in slot order from
    // `firstColumn`. A to-one column's key becomes the object `target(slot, key)` gives (nil
    // for null). Columns of an unusual storage class are converted as fromStorage() does.
    void load(const EntityLayout &layout, const SqlStatement &row, int firstColumn,
              const std::function<ManagedObject *(int slot, qint64 key)> &target);

private:
    quint64 *words() const { return reinterpret_cast<quint64 *>(m_block); }
    quint64 &cell(int slot, int slotCount) const;
    void setNil(int slot, bool nil);
    // Makes a block of `slotCount` nil slots if there is none.
    void ensureBlock(int slotCount);
    // Rebuilds the block with `bytes` (null: nil) as the content of text or binary `slot`.
    void replaceBytes(const EntityLayout &layout, int slot, const QByteArray &bytes, bool nil);

    char *m_block = nullptr;  // nil bits, cells, bytes; malloc'd
};

} // namespace tessivar
