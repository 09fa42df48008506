/*
 * Rebuilds the recordings table's context menu for each selection and runs its two entries through
 * replaceable function objects. setFiles clears every entry, so actions the caller adds afterwards
 * last only until the next setFiles. The tables entry asks its source only when triggered.
 */
#include "mainwindow/tables/ui/OpenWithMenu.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace tessivar {

// By default each file goes to the desktop's registered application, and the program is started
// detached, so it keeps running apart from this process.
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

void OpenWithMenu::setOpenEntry(const QString &title, bool available)
{
    m_openTitle = title;
    m_openAvailable = available;
}

void OpenWithMenu::setFiles(const QStringList &soundFiles)
{
    m_soundFiles = soundFiles;
    // Clearing removes the previous entries, so the stored action pointers are dropped before new
    // ones are made.
    clear();
    m_openAction = nullptr;
    m_tablesAction = nullptr;
    // A title given by setOpenEntry wins; otherwise the count picks "Open Recording" or the plural
    // form.
    const QString openTitle = !m_openTitle.isEmpty() ? m_openTitle
        : soundFiles.size() == 1
            ? tr("Open Recording")
            : tr("Open %n Recordings", nullptr, int(soundFiles.size()));
    m_openAction = addAction(openTitle);
    // Disabled when no application takes the files or nothing is selected.
    m_openAction->setEnabled(m_openAvailable && !soundFiles.isEmpty());
    connect(m_openAction, &QAction::triggered, this, [this] { openSoundFiles(); });
    if (m_program.isEmpty())
        return;
    addSeparator();
    m_tablesAction = addAction(
        tr("Open Call Tables With %1").arg(QFileInfo(m_program).completeBaseName()));
    connect(m_tablesAction, &QAction::triggered, this, [this] { openCallTables(); });
}

bool OpenWithMenu::openSoundFiles() const
{
    bool all = true;
    for (const QString &path : m_soundFiles)
        all = m_opener(path) && all;
    // An empty selection counts as a failure.
    return all && !m_soundFiles.isEmpty();
}

bool OpenWithMenu::openCallTables() const
{
    if (m_program.isEmpty() || !m_tableSource)
        return false;
    // Asked only now, so that nothing is reported for a menu that was merely shown.
    const std::optional<QStringList> tables = m_tableSource();
    // Neither a missing selection nor a selection without tables starts the program.
    if (!tables || tables->isEmpty())
        return false;
    return m_launcher(m_program, *tables);
}

} // namespace tessivar
