/*
 * Loads a recording into a container and hands it over. A load failure, a file with no samples or
 * a rate that is not positive becomes an Error naming the path with native separators.
 */
#include "browser/PlaybackFile.h"

#include "sound/EVSoundContainerLight.h"

#include <QCoreApplication>
#include <QDir>

namespace tessivar::PlaybackFile {

Result<std::unique_ptr<EVSoundContainerLight>> read(const QString &path)
{
    auto container = std::make_unique<EVSoundContainerLight>(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!container->loadStatus().ok())
        return Error(QCoreApplication::translate("PlaybackFile", "%1 cannot be played: %2")
                         .arg(shown, container->loadStatus().errorMessage()));
    if (container->sampleCount() <= 0 || container->sampleRate() <= 0.0)
        return Error(QCoreApplication::translate("PlaybackFile",
                                                 "%1 cannot be played: it holds no samples.")
                         .arg(shown));
    return container;
}

} // namespace tessivar::PlaybackFile
