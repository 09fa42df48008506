#include "app/ApplicationFolder.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tessivar {

QString ApplicationFolder::standardRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ApplicationFolder::templatesFolderName()
{
    return QCoreApplication::translate("tessivar::ApplicationFolder", "Templates");
}

QStringList ApplicationFolder::templateFileNames()
{
    return {QStringLiteral("ReportActivityTemplate.html"),
            QStringLiteral("SpeciesListTemplate.html"),
            QStringLiteral("SpeciesList_No.png"),
            QStringLiteral("SpeciesList_Yes.png"),
            QStringLiteral("SpeciesList_Maybe.png"),
            QStringLiteral("SpeciesList_Improb.png")};
}

Result<ApplicationFolderState> ApplicationFolder::prepare(const QString &root,
                                                          const QString &resourceFolder)
{
    if (root.isEmpty())
        return Error(QStringLiteral("The system names no folder for application data."));
    if (!QDir().mkpath(root))
        return Error(QStringLiteral("Cannot create the application data folder \"%1\".")
                         .arg(root));

    ApplicationFolderState state;
    state.path = QDir(root).filePath(folderName());
    if (QFileInfo::exists(state.path))
        return state;

    state.firstRun = true;
    const QString templates = QDir(state.path).filePath(templatesFolderName());
    if (!QDir().mkpath(templates)) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("Cannot create the templates folder \"%1\".").arg(templates);
        return state;
    }
    for (const QString &name : templateFileNames()) {
        const QString target = QDir(templates).filePath(name);
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(QDir(resourceFolder).filePath(name), target)) {
            qCWarning(lcApp).noquote()
                << QStringLiteral("Cannot copy the template \"%1\" to \"%2\".")
                       .arg(name, templates);
            continue;
        }
        // Bundled files are read-only; the user's copies are theirs to edit.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        state.copiedTemplates.append(name);
    }
    return state;
}

} // namespace tessivar
