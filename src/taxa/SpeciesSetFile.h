#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessivar {

class ObjectContext;
class Taxon;

// Species-set files: the whole taxon list with its colours as an XML property list (an
// array of one dictionary per taxon, in TaxonTree::depthFirst order), so that colours can
// be carried to another database. Each dictionary holds the taxon's attributes that have a
// value; a colour is a "#rrggbb" string (as in the shipped list) when it reads back the
// same from it, else its stored bytes as <data>. Read back through InitialSpeciesList.
// GUI thread for the records; the bytes are plain values.
namespace SpeciesSetFile {

// The attribute keys in the order each dictionary lists them.
const QStringList &keys();

QByteArray toPropertyList(const QList<const Taxon *> &taxa);

// Writes the context's taxa to `path` whole or not at all; the error names the file.
Status write(ObjectContext &context, const QString &path);

} // namespace SpeciesSetFile
} // namespace tessivar
