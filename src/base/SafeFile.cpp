#include "base/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace tessivar {

Status writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error(QCoreApplication::translate("SafeFile", "Could not write \"%1\": %2")
                         .arg(path, file.errorString()));
    if (file.write(data) != data.size() || !file.commit())
        return Error(QCoreApplication::translate("SafeFile", "Could not write \"%1\": %2")
                         .arg(path, file.errorString()));
    return {};
}

Result<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(QCoreApplication::translate("SafeFile", "Could not read \"%1\": %2")
                         .arg(path, file.errorString()));
    return file.readAll();
}

} // namespace tessivar
