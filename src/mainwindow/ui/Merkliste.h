#pragma once

#include "mainwindow/MerklisteStore.h"
#include "services/MerklisteSide.h"

#include <QMainWindow>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace tessivar {

class MerklisteModel;
class UserInterfaceService;

// The watch list: one application-wide window of notes on single recordings of any
// database, with a search field over all columns, an editable comment column and the sheet
// in which a new entry's comment is typed. The list is read when the window is made and
// written after each confirmed entry, each comment edit and when the window closes; a
// failed write is told, naming the file, and the entries stay to be written again. Owned
// by the application delegate; GUI thread only.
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

    UserInterfaceService *m_ui;
    QString m_listPath;
    MerklisteModel *m_model;
    QSortFilterProxyModel *m_filter;
    QTableView *m_table;
    QLineEdit *m_search;
    QPushButton *m_removeButton;
    QPushButton *m_searchButton;
    QDialog *m_sheet = nullptr;
    QPlainTextEdit *m_commentField = nullptr;
    int m_pendingRow = -1;
    bool m_dirty = false;
    QString m_loadMessage;
};

} // namespace tessivar
