#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace tessivar {

// One listed backup: its file, and the date and size texts the list shows.
struct BackupEntry {
    QString filePath;
    QString fileName;
    QDateTime modified;  // invalid when the file system gave none
    QString fileDate;    // "--.--.---- --:--:--" without a date
    QString fileSize;    // "--- MB" without a size
};

// The backups the preferences window lists and restores: the visible files of the backup
// folder with their date and size texts, and the restore copy. Owned by the preferences
// window; GUI thread, but holds no widgets.
class BackupList {
public:
    explicit BackupList(QString backupFolder, QLocale locale = QLocale());

    QString backupFolder() const { return m_folder; }
    const QList<BackupEntry> &entries() const { return m_entries; }

    // Lists the folder again. A missing folder keeps the list; a folder that cannot be
    // listed is an error. The entries are rebuilt whenever a name or a date differs (not
    // only when the count does, which would miss one copy pruned and one made). Returns
    // whether they changed.
    Result<bool> update();

    // Copies the backup to `target`. Fails when `target` exists (it is never replaced) or
    // the copy fails; the copy is made beside the target and moved into place whole, so a
    // failure leaves no partial file. The backup is only read.
    static Status restoreBackup(const QString &backupPath, const QString &target);

private:
    QString m_folder;
    QLocale m_locale;
    QList<BackupEntry> m_entries;
};

} // namespace tessivar
