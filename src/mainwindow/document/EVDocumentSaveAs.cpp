// Saving the document to another file: Save As (the document moves) and Save To (a copy).

#include "mainwindow/document/EVDocument.h"

#include "mainwindow/document/DocumentAutosave.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/DocumentWorkQueues.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>

namespace tessivar {

// Save As and Save To both go through here: it refuses while background tasks run, makes the path
// absolute and appends "." plus FileExtension unless that is already the suffix, so "/data/survey"
// and "/data/survey.old" both gain it.
Result<QString> EVDocument::copyTarget(const QString &path) const
{
    if (m_workQueues->hasRunningTasks())
        return Error(tr("The database “%1” cannot be saved elsewhere while tasks are still "
                        "running in the background.").arg(displayName()));
    QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(target).suffix() != FileExtension)
        target += QLatin1Char('.') + FileExtension;
    return target;
}

Status EVDocument::saveAs(const QString &path)
{
    auto target = copyTarget(path);
    if (!target)
        return target.error();
    // Saving as the file already in use is an ordinary save, with no copy.
    if (*target == filePath())
        return save();
    if (Status s = m_store->copyTo(*target); !s)
        return Error(tr("The database could not be saved as “%1”: %2")
                         .arg(*target, s.errorMessage()));
    // The store moves to the copy only once the copy exists; if the move fails, the new file is
    // removed and the document stays on its old path.
    if (Status s = m_store->setPath(*target); !s) {
        QFile::remove(*target);
        return Error(tr("The database could not be saved as “%1”: %2")
                         .arg(*target, s.errorMessage()));
    }
    // The pending autosave is cancelled and the context reconnects after the store's path has
    // changed, before listeners hear of the new path.
    m_autosave->cancel();
    m_context->reconnect();
    Q_EMIT filePathChanged(*target);
    // The copy has the last saved state; the changes since go into it, never into the
    // file we came from.
    Status s = save();
    if (!s)
        return s;
    if (m_windowSide)
        m_windowSide->scheduleLocationsRebuild();
    return {};
}

Status EVDocument::saveTo(const QString &path)
{
    auto target = copyTarget(path);
    if (!target)
        return target.error();
    // Unsaved changes are first saved to the current file so the copy contains them; the document
    // itself keeps its path.
    if (m_context->hasChanges())
        if (Status s = save(); !s)
            return s;
    if (Status s = m_store->copyTo(*target); !s)
        return Error(tr("A copy of the database could not be saved as “%1”: %2")
                         .arg(*target, s.errorMessage()));
    if (m_windowSide)
        m_windowSide->scheduleLocationsRebuild();
    return {};
}

} // namespace tessivar
