#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessivar {

class DocumentSelection;
class Recording;

// The recordings the call browser works on, from the document's selection. GUI thread.
namespace BrowserRecordings {

// The one selected recording, loaded; null unless exactly one is selected, so that a large
// selection loads nothing.
Recording *single(const DocumentSelection &selection);
// The first selected recording, loaded; null when none is selected.
Recording *first(const DocumentSelection &selection);
// The sound file: the session's folder joined with the file name; empty without a session.
QString soundPath(const Recording *recording);
// The sound files of the selected recordings, in selection order.
QStringList soundPaths(const DocumentSelection &selection);

} // namespace BrowserRecordings
} // namespace tessivar
