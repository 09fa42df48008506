/*
 * Turns a list of session ids into the private drag payload and back. Encoding archives each id's
 * URI under TypeName in list order. Decoding unarchives under the same name and keeps only valid
 * Session ids.
 */
#include "mainwindow/tables/SessionTableDrag.h"

#include "base/Archive.h"

#include <QUrl>
#include <QVariantList>

namespace tessivar {

Result<QByteArray> SessionTableDrag::encode(const QList<ObjectId> &sessions)
{
    QVariantList uris;
    uris.reserve(sessions.size());
    for (const ObjectId &id : sessions)
        uris << QVariant(id.uri());
    return Archive::archive(uris, TypeName);
}

Result<QList<ObjectId>> SessionTableDrag::decode(const QByteArray &bytes)
{
    auto value = Archive::unarchive(bytes, TypeName);
    if (!value)
        return value.error();
    // Bytes that unarchive to anything other than a list are rejected as a whole, not read as an
    // empty selection.
    if (value.value().typeId() != QMetaType::QVariantList)
        return Error(QStringLiteral("%1: the dragged data is not a list of sessions.")
                         .arg(TypeName));
    QList<ObjectId> ids;
    for (const QVariant &item : value.value().toList()) {
        const ObjectId id = ObjectId::fromUri(item.toUrl());
        // Items that do not parse as a valid Session id are skipped silently, so the result may be
        // shorter than the dragged list, or empty.
        if (id.isValid() && id.entityName() == QStringLiteral("Session"))
            ids << id;
    }
    return ids;
}

} // namespace tessivar
