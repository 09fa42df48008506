#pragma once

#include "mainwindow/watchlist/MerklisteStore.h"
#include "services/MerklisteSide.h"

#include <QMainWindow>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace tessivar {

class FileManager;
class FileNameSearch;
class MerklisteModel;
class UserInterfaceService;

// The watch list: one application-wide window of notes on single recordings of any
// database, with a search field over all columns, an editable comment column and the sheet
// in which a new entry's comment is typed. The list is read when the window is made and
// written after each confirmed entry, each comment edit and when the window closes; a
// failed write is told, naming the file, and the entries stay to be written again. Owned
// by the application delegate; GUI thread only. With a file manager, the selected entry's
// file name can be searched for in the home folder and on mounted disks, and the folders
// found are listed and shown in the file manager.
class Merkliste : public QMainWindow, public MerklisteSide {
    Q_OBJECT
public:
    // `ui` is not owned and must outlive this window.
    Merkliste(UserInterfaceService *ui, QString listPath, QString oldListPath,
              QWidget *parent = nullptr);
    ~Merkliste() override;

    // MerklisteSide
    void showMerkliste() override;
    // Clears the search, adds the entry, selects it and asks for its comment.
    void addEntryToMerkliste(const QVariantMap &entry) override;

    // Ends the comment sheet: a tag of 1 or more keeps the entry with the typed comment and
    // writes the list; below 1 drops the entry just added.
    void closeSheet(int tag);
    // Writes the list; false after telling the user.
    bool writeList();

    // Enables the search; `files` (not owned) shows what it finds.
    void setFileManager(FileManager *files);
    // Folders to search instead of the home folder and the mounted disks (tests).
    void setSearchRoots(const QStringList &roots) { m_searchRoots = roots; }
    // Searches for the first selected entry's file name on a worker; the folders holding it
    // are listed under the table.
    void searchWithSpotlight();
    // Shows the file of the chosen hit in the file manager.
    void showHit(int row);
    QListWidget *hitList() const { return m_hits; }
    FileNameSearch *fileSearch() const { return m_fileSearch; }

    MerklisteModel *listController() const { return m_model; }
    QSortFilterProxyModel *filteredList() const { return m_filter; }
    QTableView *listTable() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    QDialog *commentSheet() const { return m_sheet; }
    QPlainTextEdit *commentField() const { return m_commentField; }
    QPushButton *searchButton() const { return m_searchButton; }
    QString listPath() const { return m_listPath; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSheet();
    void removeSelected();
    void updateButtons();
    void resizeRows();
    void tell(const QString &title, const QString &text);
    void searchFinished(const QStringList &folders, bool cancelled);

    UserInterfaceService *m_ui;
    QString m_listPath;
    MerklisteModel *m_model;
    QSortFilterProxyModel *m_filter;
    QTableView *m_table;
    QLineEdit *m_search;
    QPushButton *m_removeButton;
    QPushButton *m_searchButton;
    QLabel *m_hitTitle;
    QListWidget *m_hits;
    FileManager *m_files = nullptr;
    FileNameSearch *m_fileSearch = nullptr;
    QString m_searchedName;
    QStringList m_searchRoots;
    QDialog *m_sheet = nullptr;
    QPlainTextEdit *m_commentField = nullptr;
    int m_pendingRow = -1;
    bool m_dirty = false;
    bool m_mustKeepFile = false;
    bool m_dirtyBeforeSheet = false;
    QString m_loadMessage;
};

} // namespace tessivar
