#include "mainwindow/tables/VolumeLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace tessivar {

QString VolumeLabel::ofPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // A dropped path may name a file that is already gone; its folder still tells the volume.
    QFileInfo info(path);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return QString();
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid())
        return QString();
    if (const QString name = storage.name(); !name.isEmpty())
        return name;
    const QString root = storage.rootPath();
    return root == QDir::rootPath() ? QString() : QDir(root).dirName();
}

bool VolumeLabel::isRecorderCard(const QString &label)
{
    return label.startsWith(RecorderCardName, Qt::CaseInsensitive);
}

} // namespace tessivar
