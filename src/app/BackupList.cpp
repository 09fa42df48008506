#include "app/BackupList.h"

#include "app/PreferenceForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryFile>

namespace tessivar {

BackupList::BackupList(QString backupFolder, QLocale locale)
    : m_folder(std::move(backupFolder)), m_locale(std::move(locale))
{
}

Result<bool> BackupList::update()
{
    const QFileInfo folder(m_folder);
    if (!folder.exists() || !folder.isDir())
        return false;
    if (!folder.isReadable())
        return Error(QObject::tr("The backup folder “%1” cannot be listed.")
                         .arg(QDir::toNativeSeparators(m_folder)));
    QDir dir(m_folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    QList<BackupEntry> entries;
    entries.reserve(files.size());
    for (const QFileInfo &info : files) {
        BackupEntry entry;
        entry.filePath = info.filePath();
        entry.fileName = info.fileName();
        entry.modified = info.lastModified();
        entry.fileDate = entry.modified.isValid()
                             ? m_locale.toString(entry.modified, QLocale::ShortFormat)
                             : QStringLiteral("--.--.---- --:--:--");
        entry.fileSize = PreferenceForm::sizeText(info.size());
        entries.append(entry);
    }
    const auto sameFiles = [](const QList<BackupEntry> &a, const QList<BackupEntry> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].fileName != b[i].fileName || a[i].modified != b[i].modified
                || a[i].fileSize != b[i].fileSize)
                return false;
        return true;
    };
    if (sameFiles(entries, m_entries))
        return false;
    m_entries = std::move(entries);
    return true;
}

Status BackupList::restoreBackup(const QString &backupPath, const QString &target)
{
    const auto fail = [&target](const QString &problem) {
        return Error(QObject::tr("The backup could not be restored to “%1”: %2.")
                         .arg(QDir::toNativeSeparators(target), problem));
    };
    if (QFileInfo::exists(target))
        return fail(QObject::tr("a file of that name exists already"));
    QFile source(backupPath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    QTemporaryFile copy(QFileInfo(target).absolutePath() + QStringLiteral("/.restore-XXXXXX"));
    if (!copy.open())
        return fail(copy.errorString());
    char buffer[1 << 16];
    while (true) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0)
            return fail(source.errorString());
        if (n == 0)
            break;
        if (copy.write(buffer, n) != n)
            return fail(copy.errorString());
    }
    if (!copy.flush())
        return fail(copy.errorString());
    // rename() refuses an existing target, so a file that appeared meanwhile stays too.
    if (!copy.rename(target))
        return fail(copy.errorString());
    copy.setAutoRemove(false);
    return Status();
}

} // namespace tessivar
