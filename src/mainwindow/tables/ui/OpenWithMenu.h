#pragma once

#include <QMenu>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessivar {

// The recordings table's context menu for its selected files: open the sound files with
// the application the desktop registered for them, and hand the call-measurement tables of
// analysed recordings to the outside identification program, which takes the place of a
// system-wide services menu. The opener, the launcher and the table list can be replaced by
// tests. Owned by RecordingTableView; GUI thread.
class OpenWithMenu : public QMenu {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QString &path)>;
    using Launcher = std::function<bool(const QString &program, const QStringList &args)>;
    // The call-measurement tables of the selection, asked when the tables entry is chosen:
    // nullopt when nothing is selected (the source has told the user), an empty list when
    // no selected recording has a table.
    using TableSource = std::function<std::optional<QStringList>()>;

    explicit OpenWithMenu(QWidget *parent = nullptr);

    // The program that takes call-measurement tables; empty: no such entry.
    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    // The title of the entry that opens the sound files ("Open with …"); empty: "Open
    // Recording(s)". Unavailable: no application takes the files, the entry is disabled.
    void setOpenEntry(const QString &title, bool available);
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void setTableSource(TableSource source) { m_tableSource = std::move(source); }

    // Rebuilds the entries for the selection's sound files.
    void setFiles(const QStringList &soundFiles);
    QAction *openAction() const { return m_openAction; }
    // Null while no program is set.
    QAction *tablesAction() const { return m_tablesAction; }

    // Opens every sound file; false when one could not be opened.
    bool openSoundFiles() const;
    // Starts the program with the selection's tables as arguments; false without a program,
    // without a selection or when no selected recording has a table.
    bool openCallTables() const;

private:
    QString m_program;
    QString m_openTitle;
    bool m_openAvailable = true;
    QStringList m_soundFiles;
    QAction *m_openAction = nullptr;
    QAction *m_tablesAction = nullptr;
    Opener m_opener;
    Launcher m_launcher;
    TableSource m_tableSource;
};

} // namespace tessivar
