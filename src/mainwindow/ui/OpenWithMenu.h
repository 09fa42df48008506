#pragma once

#include <QMenu>
#include <QStringList>

#include <functional>

namespace tessivar {

// The recordings table's context menu for its selected files: open the sound files with
// the desktop's default application, and hand the call-measurement tables of analysed
// recordings to another program (a command set by the window), which takes the place of
// a system-wide services menu. Both launchers can be replaced by tests. Owned by
// RecordingTableView; GUI thread.
class OpenWithMenu : public QMenu {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QString &path)>;
    using Launcher = std::function<bool(const QString &program, const QStringList &args)>;

    explicit OpenWithMenu(QWidget *parent = nullptr);

    // The program that takes call-measurement tables; empty: no such entry.
    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    // Rebuilds the entries for these files (the selection's sound files and tables).
    void setFiles(const QStringList &soundFiles, const QStringList &callTables);

    // Opens every sound file; false when one could not be opened.
    bool openSoundFiles() const;
    // Starts the program with the tables as arguments; false without tables or program.
    bool openCallTables() const;

Q_SIGNALS:
    // The tables entry was chosen but no selected recording has one.
    void noCallTables();

private:
    QString m_program;
    QStringList m_soundFiles;
    QStringList m_callTables;
    Opener m_opener;
    Launcher m_launcher;
};

} // namespace tessivar
