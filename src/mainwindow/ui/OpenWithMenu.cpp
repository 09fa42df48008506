#include "mainwindow/ui/OpenWithMenu.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tessivar {

OpenWithMenu::OpenWithMenu(QWidget *parent)
    : QMenu(parent),
      m_opener([](const QString &path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }),
      m_launcher([](const QString &program, const QStringList &args) {
          return QProcess::startDetached(program, args);
      })
{
}

void OpenWithMenu::setFiles(const QStringList &soundFiles, const QStringList &callTables)
{
    m_soundFiles = soundFiles;
    m_callTables = callTables;
    clear();
    QAction *open = addAction(soundFiles.size() == 1 ? tr("Open Recording")
                                                     : tr("Open %n Recordings", nullptr,
                                                          int(soundFiles.size())));
    open->setEnabled(!soundFiles.isEmpty());
    connect(open, &QAction::triggered, this, [this] { openSoundFiles(); });
    if (m_program.isEmpty())
        return;
    addSeparator();
    QAction *tables = addAction(
        tr("Open Call Tables With %1").arg(QFileInfo(m_program).completeBaseName()));
    connect(tables, &QAction::triggered, this, [this] {
        if (m_callTables.isEmpty())
            Q_EMIT noCallTables();
        else
            openCallTables();
    });
}

bool OpenWithMenu::openSoundFiles() const
{
    bool all = true;
    for (const QString &path : m_soundFiles)
        all = m_opener(path) && all;
    return all && !m_soundFiles.isEmpty();
}

bool OpenWithMenu::openCallTables() const
{
    if (m_program.isEmpty() || m_callTables.isEmpty())
        return false;
    return m_launcher(m_program, m_callTables);
}

} // namespace tessivar
