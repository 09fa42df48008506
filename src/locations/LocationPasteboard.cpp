/*
 * Moves locations through an archived list of attribute maps. payload() collects the
 * attributeValues() of each location that still exists, in the order of the ids, and archives the
 * list. paste() checks the size, unarchives and checks that every entry is a map before touching
 * the context, then inserts one location per entry inside a single undo group.
 */
#include "locations/LocationPasteboard.h"

#include "base/Archive.h"
#include "model/Location.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>

namespace tessivar::LocationPasteboard {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LocationPasteboard", text);
}

} // namespace

Result<QByteArray> payload(ObjectContext &context, const QList<ObjectId> &ids)
{
    QVariantList entries;
    for (const ObjectId &id : ids) {
        // Ids that no longer resolve, that name something other than a Location, or that name a
        // deleted one are skipped, so the payload can hold fewer entries than `ids`.
        auto object = context.existingObject(id);
        const auto *location = object ? dynamic_cast<const Location *>(*object) : nullptr;
        if (!location || location->isDeleted())
            continue;
        entries.append(location->attributeValues());
    }
    return Archive::archive(entries, tr("the copied locations"));
}

Result<QList<Location *>> paste(ObjectContext &context, const QByteArray &data,
                                const QString &what)
{
    // The size is checked before any decoding. Example: 70 MB of data reports "70 MB, at most 64
    // MB", both by integer division.
    if (data.size() > MaxBytes)
        return Error(tr("%1 is too large to paste (%2 MB, at most %3 MB).")
                         .arg(what)
                         .arg(data.size() / (1024 * 1024))
                         .arg(MaxBytes / (1024 * 1024)));
    auto value = Archive::unarchive(data, what);
    if (!value)
        return value.error();
    if (value->typeId() != QMetaType::QVariantList)
        return Error(tr("%1 holds no list of locations.").arg(what));
    const QVariantList entries = value->toList();
    // Every entry is checked before the undo group opens, so one bad entry means nothing is added.
    for (const QVariant &entry : entries)
        if (entry.typeId() != QMetaType::QVariantMap)
            return Error(tr("%1 holds no list of locations.").arg(what));
    QList<Location *> pasted;
    context.beginUndoGroup(tr("Paste Locations"));
    for (const QVariant &entry : entries) {
        Location *location = Location::insert(context);
        // A failed insert is skipped and the remaining entries are still pasted.
        if (!location)
            continue;
        location->setAttributeValues(entry.toMap());
        pasted.append(location);
    }
    context.endUndoGroup();
    return pasted;
}

} // namespace tessivar::LocationPasteboard
