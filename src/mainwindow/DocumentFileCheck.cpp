#include "mainwindow/DocumentFileCheck.h"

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
    switch (Store::fileProblem(check.error())) {
    case Store::FileProblem::Missing:
        return Error(tr("The database “%1” does not exist.").arg(path));
    case Store::FileProblem::NotAStore:
        return Error(tr("“%1” is not a Tessivar database.").arg(path));
    case Store::FileProblem::Damaged:
        return Error(tr("The database “%1” is damaged and cannot be opened.").arg(path));
    case Store::FileProblem::Unreadable:
    case Store::FileProblem::Newer:
        break;
    }
    // The store's own message names the file and the reason (or the versions).
    return check;
}

} // namespace tessivar::DocumentFileCheck
