#include "mainwindow/DocumentFileCheck.h"

#include "store/SqlDatabase.h"
#include "store/StoreLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace tessivar::DocumentFileCheck {

namespace {

constexpr qint64 FullCheckLimit = 32 * 1024 * 1024;

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentFileCheck", text);
}

Error notADatabase(const QString &path)
{
    return Error(tr("“%1” is not a Tessivar database.").arg(path));
}

Error damaged(const QString &path)
{
    return Error(tr("The database “%1” is damaged and cannot be opened.").arg(path));
}

Status checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The database “%1” cannot be read: %2").arg(path, file.errorString()));
    const QByteArray header = file.read(100);
    const qint64 size = file.size();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return notADatabase(path);
    const auto byte = [&header](int i) { return quint32(quint8(header.at(i))); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0
        || qint64(pages) * pageSize > size)
        return damaged(path);
    return {};
}

} // namespace

Status verify(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Error(tr("The database “%1” does not exist.").arg(path));
    if (!info.isFile())
        return notADatabase(path);
    if (Status header = checkHeader(path); !header)
        return header;

    auto db = SqlDatabase::open(path, SqlDatabase::Mode::ReadOnly);
    if (!db)
        return damaged(path);
    if (info.size() <= FullCheckLimit) {
        auto check = (*db)->prepare(QStringLiteral("PRAGMA quick_check"));
        Status status;
        if (!check || !check->step(&status) || check->columnText(0) != QLatin1String("ok"))
            return damaged(path);
    }
    auto meta = (*db)->prepare(QStringLiteral("SELECT Z_VERSION, Z_UUID FROM %1 LIMIT 1")
                                   .arg(QLatin1String(StoreLayout::MetadataTable)));
    if (!meta)
        return notADatabase(path);
    Status status;
    if (!meta->step(&status))
        return status ? Status(notADatabase(path)) : Status(damaged(path));
    if (meta->columnInt(0) <= 0 || meta->columnText(1).isEmpty())
        return notADatabase(path);
    return {};
}

} // namespace tessivar::DocumentFileCheck
