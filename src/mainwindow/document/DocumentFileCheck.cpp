/*
 * Turns the store's read-only file check into messages for the user. A passing check gives an
 * empty status. For a failure, the store's FileProblem decides between a message worded here and
 * the store's own error, and the error code from the check is kept either way.
 */
#include "mainwindow/document/DocumentFileCheck.h"

#include "model/ModelSchema.h"
#include "store/Store.h"

#include <QCoreApplication>

namespace tessivar::DocumentFileCheck {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFileCheck", text);
}

} // namespace

Status verify(const QString &path)
{
    const Status check = Store::checkFile(path, ModelSchema::schema());
    if (check)
        return {};
    const int code = check.error().code;
    // Missing, NotAStore and both kinds of damage get a message written here. The other four
    // problems fall through to the store's own error unchanged.
    switch (Store::fileProblem(check.error())) {
    case Store::FileProblem::Missing:
        return Error(tr("The database “%1” does not exist.").arg(path), code);
    case Store::FileProblem::NotAStore:
        return Error(tr("“%1” is not a Tessivar database.").arg(path), code);
    case Store::FileProblem::Damaged:
        return Error(tr("The database “%1” is damaged and cannot be opened. Restore its latest "
                        "backup from the backups listed in the Preferences window.").arg(path),
                     code);
    case Store::FileProblem::IndexesDamaged:
        return Error(tr("The database “%1” is damaged: its indexes no longer match its records. "
                        "The records are intact; rebuilding the indexes repairs it.").arg(path),
                     code);
    case Store::FileProblem::Unreadable:
    case Store::FileProblem::Newer:
    case Store::FileProblem::Interrupted:
    case Store::FileProblem::InUse:
        break;
    }
    // The store's own message names the file and the reason (or the versions).
    return check;
}

} // namespace tessivar::DocumentFileCheck
