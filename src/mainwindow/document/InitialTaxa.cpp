/*
 * Builds a new database's taxa from a species list in two passes. The first inserts one Taxon per
 * entry and groups the taxa by abbreviation; the second links the parents, so an entry may name a
 * parent that is listed after it.
 */
#include "mainwindow/document/InitialTaxa.h"

#include "base/Log.h"
#include "model/InitialSpeciesList.h"
#include "model/Taxon.h"
#include "store/ObjectContext.h"

#include <QHash>
#include <QList>

namespace tessivar::InitialTaxa {

Result<InitialSpeciesList> loadList(const QString &userPath, const QString &builtInPath)
{
    QString refused;
    // A non-empty `refused` means the user's list was rejected and the built-in one was loaded
    // instead; the result is passed on unchanged.
    auto list = InitialSpeciesList::load(userPath, builtInPath, &refused);
    if (!refused.isEmpty())
        qCWarning(lcModel).noquote()
            << QStringLiteral("The species list “%1” cannot be used (%2); the built-in list "
                              "is used instead.").arg(userPath, refused);
    return list;
}

Result<int> insertTaxa(ObjectContext &context, const InitialSpeciesList &list)
{
    QList<Taxon *> taxa;
    QHash<QString, QList<Taxon *>> byAbbrev;
    for (const InitialSpeciesEntry &entry : list.entries()) {
        Taxon *taxon = Taxon::insert(context);
        if (!taxon)
            return Error(QStringLiteral("The taxa of “%1” cannot be created: the document has "
                                        "no Taxon records.").arg(list.fileName()));
        for (auto it = entry.values.cbegin(); it != entry.values.cend(); ++it)
            taxon->setAttributeValue(it.key(), it.value());
        taxon->setCanDelete(false);
        taxon->setParent(nullptr);
        taxa.append(taxon);
        // Duplicate abbreviations share one list, which lets the second pass tell an ambiguous
        // parent from a unique one.
        byAbbrev[taxon->abbrev()].append(taxon);
    }
    for (qsizetype i = 0; i < taxa.size(); ++i) {
        // Index i of taxa matches entry i because each entry appended exactly one taxon, and the
        // first pass returns early otherwise.
        const QString parentAbbrev = list.entries().at(i).parentAbbrev();
        if (parentAbbrev.isEmpty())
            continue;
        const QList<Taxon *> matches = byAbbrev.value(parentAbbrev);
        // An ambiguous or unknown parent leaves the taxon at the top, as does a list that
        // names an entry as its own parent.
        if (matches.size() == 1 && matches.first() != taxa.at(i))
            taxa.at(i)->setParent(matches.first());
    }
    return int(taxa.size());
}

} // namespace tessivar::InitialTaxa
