/*
 * Writes the taxa of an object context as a property-list file. write() walks the taxon tree depth
 * first, toPropertyList turns each taxon into a dictionary over the keys() attributes, and the XML
 * is saved in one commit. addValue decides for each key how its value is stored, and leaves a key
 * out when it has no value.
 */
#include "taxa/SpeciesSetFile.h"

#include "base/PropertyList.h"
#include "model/InitialSpeciesList.h"
#include "model/Taxon.h"
#include "taxa/TaxonColors.h"
#include "taxa/TaxonTree.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <plist/plist.h>

#include <memory>

namespace tessivar::SpeciesSetFile {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SpeciesSetFile", text);
}

void addValue(plist_t dict, const QString &key, const Taxon &taxon)
{
    const QByteArray name = key.toUtf8();
    // For a colour key, an empty stored value is left out. A colour with a text form is written as
    // that string; otherwise its raw bytes go in as data.
    if (InitialSpeciesList::colorKeys().contains(key)) {
        const QByteArray stored = taxon.value(key).toByteArray();
        if (stored.isEmpty())
            return;
        const QString text = TaxonColors::textForm(stored);
        if (!text.isEmpty())
            plist_dict_set_item(dict, name.constData(),
                                plist_new_string(text.toLatin1().constData()));
        else
            plist_dict_set_item(dict, name.constData(),
                                plist_new_data(stored.constData(), uint64_t(stored.size())));
        return;
    }
    // canDelete is written as a boolean only when the taxon's optional holds a value; an empty
    // optional leaves the key out.
    if (key == QLatin1String("canDelete")) {
        if (const std::optional<bool> canDelete = taxon.canDelete())
            plist_dict_set_item(dict, name.constData(), plist_new_bool(*canDelete ? 1 : 0));
        return;
    }
    const QString text = taxon.value(key).toString();
    // Other keys are written as UTF-8 strings unless the value is null, so an empty but non-null
    // value still gets an entry.
    if (!taxon.value(key).isNull())
        plist_dict_set_item(dict, name.constData(), plist_new_string(text.toUtf8().constData()));
}

} // namespace

const QStringList &keys()
{
    // Built once on the first call; every dictionary is filled in this order.
    static const QStringList all = InitialSpeciesList::taxonKeys()
                                   + QStringList{QStringLiteral("canDelete"),
                                                 QStringLiteral("graphImagePath")};
    return all;
}

QByteArray toPropertyList(const QList<const Taxon *> &taxa)
{
    PlistPtr root(plist_new_array());
    for (const Taxon *taxon : taxa) {
        plist_t dict = plist_new_dict();
        for (const QString &key : keys())
            addValue(dict, key, *taxon);
        plist_array_append_item(root.get(), dict);
    }
    return PropertyList::toXml(root.get());
}

Status write(ObjectContext &context, const QString &path)
{
    auto walk = TaxonTree::depthFirst(context);
    // A failed walk returns before the file is opened, leaving any existing file as it was.
    if (!walk)
        return Error(tr("The species set “%1” cannot be written: %2")
                         .arg(path, walk.errorMessage()));
    QList<const Taxon *> taxa;
    taxa.reserve(walk->size());
    for (const TaxonTree::WalkEntry &entry : *walk)
        taxa.append(entry.taxon);
    const QByteArray bytes = toPropertyList(taxa);
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a short write or a failed commit leaves the
    // previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit())
        return Error(tr("The species set “%1” cannot be written: %2.")
                         .arg(path, file.errorString()));
    return {};
}

} // namespace tessivar::SpeciesSetFile
