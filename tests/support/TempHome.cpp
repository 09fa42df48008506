#include "support/TempHome.h"

#include <QDir>

namespace tessivar::test {

TempHome::TempHome()
{
    m_dir.setAutoRemove(true);
    QDir(m_dir.path()).mkpath(QStringLiteral("Application Support/Tessivar3"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
}

QString TempHome::applicationFolder() const
{
    return m_dir.filePath(QStringLiteral("Application Support/Tessivar3"));
}

QString TempHome::documentsFolder() const
{
    return m_dir.filePath(QStringLiteral("Documents/Tessivar3"));
}

QString TempHome::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("Tessivar.conf"));
}

std::unique_ptr<QSettings> TempHome::settings() const
{
    return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/fixtures/") + relative;
}

} // namespace tessivar::test
