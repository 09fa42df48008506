#include "store/RecordValues.h"

#include "store/EntityLayout.h"
#include "store/ManagedObject.h"
#include "store/SqlDatabase.h"
#include "store/StoreValues.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace tessivar {

namespace {

// Made once: QTimeZone::utc() builds a new zone object on every call.
const QTimeZone &utcZone()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

// How a slot keeps its value.
enum class Cell { Integer, Double, Float, Boolean, Date, Bytes, Object };

Cell cellOf(const EntityLayout &layout, int slot)
{
    if (!layout.isAttributeSlot(slot))
        return Cell::Object;
    switch (layout.attribute(slot).type) {
    case AttributeType::String:
    case AttributeType::Decimal:
    case AttributeType::Binary: return Cell::Bytes;
    case AttributeType::Date: return Cell::Date;
    case AttributeType::Integer: return Cell::Integer;
    case AttributeType::Float: return Cell::Float;
    case AttributeType::Double: return Cell::Double;
    case AttributeType::Boolean: return Cell::Boolean;
    }
    return Cell::Bytes;
}

int nilWords(int slotCount)
{
    return (slotCount + 63) / 64;
}

size_t fixedBytes(int slotCount)
{
    return size_t(nilWords(slotCount) + slotCount) * sizeof(quint64);
}

template <typename T>
quint64 bitsOf(T value)
{
    static_assert(sizeof(T) <= sizeof(quint64));
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

template <typename T>
T fromBits(quint64 bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// The cell of a number, flag or date given in its in-memory type; false for nil.
bool scalarCell(Cell kind, const QVariant &value, quint64 *bits)
{
    if (!value.isValid())
        return false;
    switch (kind) {
    case Cell::Integer: *bits = bitsOf(qint64(value.toLongLong())); return true;
    case Cell::Double: *bits = bitsOf(value.toDouble()); return true;
    case Cell::Float: *bits = bitsOf(value.toFloat()); return true;
    case Cell::Boolean: *bits = value.toBool() ? 1 : 0; return true;
    case Cell::Date: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return false;
        *bits = bitsOf(qint64(date.toMSecsSinceEpoch()));
        return true;
    }
    case Cell::Bytes:
    case Cell::Object: break;
    }
    return false;
}

// The stored form of a text or binary value given in its in-memory type.
QByteArray bytesOf(AttributeType type, const QVariant &value)
{
    return type == AttributeType::Binary ? value.toByteArray() : value.toString().toUtf8();
}

} // namespace

RecordValues::~RecordValues()
{
    std::free(m_block);
}

void RecordValues::clear()
{
    std::free(m_block);
    m_block = nullptr;
}

quint64 &RecordValues::cell(int slot, int slotCount) const
{
    return words()[nilWords(slotCount) + slot];
}

bool RecordValues::isNil(int slot) const
{
    return !m_block || slot < 0 || (words()[slot / 64] >> (slot % 64) & 1) != 0;
}

void RecordValues::setNil(int slot, bool nil)
{
    const quint64 bit = quint64(1) << (slot % 64);
    if (nil)
        words()[slot / 64] |= bit;
    else
        words()[slot / 64] &= ~bit;
}

void RecordValues::ensureBlock(int slotCount)
{
    if (m_block)
        return;
    const size_t size = fixedBytes(slotCount);
    m_block = static_cast<char *>(std::malloc(size));
    std::memset(m_block, 0, size);
    for (int w = 0; w < nilWords(slotCount); ++w)
        words()[w] = ~quint64(0);
}

QVariant RecordValues::value(const EntityLayout &layout, int slot) const
{
    const int slotTotal = layout.slotCount();
    if (slot < 0 || slot >= slotTotal || isNil(slot))
        return {};
    const quint64 bits = cell(slot, slotTotal);
    switch (cellOf(layout, slot)) {
    case Cell::Integer: return fromBits<qint64>(bits);
    case Cell::Double: return fromBits<double>(bits);
    case Cell::Float: return fromBits<float>(bits);
    case Cell::Boolean: return bits != 0;
    case Cell::Date: return QDateTime::fromMSecsSinceEpoch(fromBits<qint64>(bits), utcZone());
    case Cell::Object: return QVariant::fromValue(fromBits<ManagedObject *>(bits));
    case Cell::Bytes: {
        const char *data = m_block + quint32(bits);
        const qsizetype size = qsizetype(bits >> 32);
        if (layout.attribute(slot).type == AttributeType::Binary)
            return QByteArray(data, size);
        // Stored empty text is not absent: never the null QString.
        return size == 0 ? QStringLiteral("") : QString::fromUtf8(data, size);
    }
    }
    return {};
}

ManagedObject *RecordValues::object(const EntityLayout &layout, int slot) const
{
    const int slotTotal = layout.slotCount();
    if (slot < layout.attributeCount() || slot >= slotTotal || isNil(slot))
        return nullptr;
    return fromBits<ManagedObject *>(cell(slot, slotTotal));
}

void RecordValues::setValue(const EntityLayout &layout, int slot, const QVariant &value)
{
    const int slotTotal = layout.slotCount();
    if (slot < 0 || slot >= slotTotal)
        return;
    const Cell kind = cellOf(layout, slot);
    if (kind == Cell::Bytes) {
        const bool nil = !value.isValid();
        replaceBytes(layout, slot, nil ? QByteArray() : bytesOf(layout.attribute(slot).type, value),
                     nil);
        return;
    }
    ensureBlock(slotTotal);
    quint64 bits = 0;
    bool present = false;
    if (kind == Cell::Object) {
        auto *target = value.isValid() ? value.value<ManagedObject *>() : nullptr;
        bits = bitsOf(target);
        present = target != nullptr;
    } else {
        present = scalarCell(kind, value, &bits);
    }
    cell(slot, slotTotal) = present ? bits : 0;
    setNil(slot, !present);
}

void RecordValues::replaceBytes(const EntityLayout &layout, int slot, const QByteArray &bytes,
                                bool nil)
{
    const int slotTotal = layout.slotCount();
    ensureBlock(slotTotal);
    // Collect the other texts, then lay the block out again: edits are rare next to loads.
    size_t total = fixedBytes(slotTotal);
    for (int s = 0; s < layout.attributeCount(); ++s) {
        if (cellOf(layout, s) != Cell::Bytes)
            continue;
        if (s == slot)
            total += nil ? 0 : size_t(bytes.size());
        else if (!isNil(s))
            total += size_t(cell(s, slotTotal) >> 32);
    }
    char *block = static_cast<char *>(std::malloc(total));
    std::memcpy(block, m_block, fixedBytes(slotTotal));
    size_t at = fixedBytes(slotTotal);
    const auto put = [&](int s, const char *data, size_t size) {
        if (size > 0)
            std::memcpy(block + at, data, size);
        reinterpret_cast<quint64 *>(block)[nilWords(slotTotal) + s] = quint64(at)
            | (quint64(size) << 32);
        at += size;
    };
    for (int s = 0; s < layout.attributeCount(); ++s) {
        if (cellOf(layout, s) != Cell::Bytes)
            continue;
        if (s == slot) {
            if (!nil)
                put(s, bytes.constData(), size_t(bytes.size()));
        } else if (!isNil(s)) {
            const quint64 bits = cell(s, slotTotal);
            put(s, m_block + quint32(bits), size_t(bits >> 32));
        }
    }
    std::free(m_block);
    m_block = block;
    setNil(slot, nil);
}

void RecordValues::load(const EntityLayout &layout, const SqlStatement &row, int firstColumn,
                        const std::function<ManagedObject *(int slot, qint64 key)> &target)
{
    const int slotTotal = layout.slotCount();
    struct Pending {
        const char *data = nullptr;
        qsizetype size = 0;
    };
    QVarLengthArray<quint64, 64> cells(slotTotal);
    QVarLengthArray<Pending, 64> bytes(slotTotal);
    QVarLengthArray<quint64, 2> nil(nilWords(slotTotal));
    std::fill(nil.begin(), nil.end(), 0);
    QVarLengthArray<QByteArray, 2> converted;  // texts of unusual columns, kept alive
    size_t total = fixedBytes(slotTotal);
    const auto markNil = [&](int slot) { nil[slot / 64] |= quint64(1) << (slot % 64); };
    for (int slot = 0; slot < slotTotal; ++slot) {
        const int column = firstColumn + slot;
        const int stored = row.columnType(column);
        cells[slot] = 0;
        if (stored == SQLITE_NULL) {
            markNil(slot);
            continue;
        }
        const Cell kind = cellOf(layout, slot);
        if (kind == Cell::Object) {
            ManagedObject *object = target(slot, row.columnInt(column));
            if (object)
                cells[slot] = bitsOf(object);
            else
                markNil(slot);
            continue;
        }
        const AttributeType type = layout.attribute(slot).type;
        const bool number = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
        bool done = true;
        switch (kind) {
        case Cell::Bytes: {
            int size = 0;
            const char *data = nullptr;
            if (type == AttributeType::Binary && stored == SQLITE_BLOB)
                data = row.columnBlobData(column, &size);
            else if (type != AttributeType::Binary && stored == SQLITE_TEXT)
                data = row.columnUtf8(column, &size);
            else
                done = false;
            if (done) {
                bytes[slot] = {data, size};
                total += size_t(size);
            }
            break;
        }
        case Cell::Date:
            if (number)
                cells[slot] = bitsOf(qint64(qRound64(row.columnDouble(column) * 1000.0)));
            else
                done = false;
            break;
        case Cell::Integer:
            if (stored == SQLITE_INTEGER)
                cells[slot] = bitsOf(qint64(row.columnInt(column)));
            else
                done = false;
            break;
        case Cell::Float:
            if (number)
                cells[slot] = bitsOf(float(row.columnDouble(column)));
            else
                done = false;
            break;
        case Cell::Double:
            if (number)
                cells[slot] = bitsOf(row.columnDouble(column));
            else
                done = false;
            break;
        case Cell::Boolean:
            if (stored == SQLITE_INTEGER)
                cells[slot] = row.columnInt(column) != 0 ? 1 : 0;
            else
                done = false;
            break;
        case Cell::Object: break;
        }
        if (done)
            continue;
        // Something unusual (text in a number column, say): the general conversion.
        const QVariant value = fromStorage(type, row.column(column));
        if (!value.isValid()) {
            markNil(slot);
        } else if (kind == Cell::Bytes) {
            converted.append(bytesOf(type, value));
            bytes[slot] = {converted.last().constData(), converted.last().size()};
            total += size_t(converted.last().size());
        } else if (!scalarCell(kind, value, &cells[slot])) {
            markNil(slot);
        }
    }
    char *block = static_cast<char *>(std::malloc(total));
    auto *out = reinterpret_cast<quint64 *>(block);
    std::memcpy(out, nil.constData(), sizeof(quint64) * size_t(nil.size()));
    size_t at = fixedBytes(slotTotal);
    for (int slot = 0; slot < slotTotal; ++slot) {
        quint64 bits = cells[slot];
        if (bytes[slot].data) {
            const size_t size = size_t(bytes[slot].size);
            if (size > 0)
                std::memcpy(block + at, bytes[slot].data, size);
            bits = quint64(at) | (quint64(size) << 32);
            at += size;
        }
        out[nil.size() + slot] = bits;
    }
    std::free(m_block);
    m_block = block;
}

} // namespace tessivar
