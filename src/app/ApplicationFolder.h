#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

namespace tessivar {

// What preparing the application folder found and did.
struct ApplicationFolderState {
    QString path;                 // ".../Tessivar3"
    bool firstRun = false;        // the folder did not exist before
    QStringList copiedTemplates;  // file names copied into "Templates"
};

// The application's own folder ("Tessivar3" in the user's data folder) with its
// "Templates" subfolder, and the first-run copy of the bundled templates. Stateless;
// used by start-up on the GUI thread.
class ApplicationFolder {
public:
    // The user's data folder (the standard generic data location); empty when the system
    // names none.
    static QString standardRoot();

    static QString folderName() { return QStringLiteral("Tessivar3"); }
    static QString templatesFolderName();
    // The six template files copied on first run, by file name.
    static QStringList templateFileNames();
    // The bundled copies of the templates.
    static QString templateResourceFolder() { return QStringLiteral(":/templates"); }

    // Makes sure `root` exists and looks for "Tessivar3" in it. Only when that folder is
    // missing (first run): creates it and "Templates", and copies each template from
    // `resourceFolder` that is not there yet. Folder creation and copy failures are
    // logged and otherwise ignored, so a later launch does not copy again. Fails only
    // when `root` is empty or cannot be created.
    static Result<ApplicationFolderState> prepare(
        const QString &root, const QString &resourceFolder = templateResourceFolder());
};

} // namespace tessivar
