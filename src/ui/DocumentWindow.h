#pragma once

#include <QMainWindow>

class QSplitter;
class QTableView;
class QTreeView;

namespace tessivar {

// The window of one open database: the sidebar tree on the left, the session list above
// the recordings list on the right. The panes start empty; their models are set by the
// document's window code. Closing it only asks (closeRequested); the owner decides and
// calls closeForGood(). Owned by the program entry's document wiring; GUI thread only.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // `filePath` titles the window with its file name.
    explicit DocumentWindow(const QString &filePath, QWidget *parent = nullptr);

    QString filePath() const { return m_filePath; }
    QTreeView *groupView() const { return m_groupView; }
    QTableView *sessionTable() const { return m_sessionTable; }
    QTableView *recordingTable() const { return m_recordingTable; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }
    QSplitter *listSplitter() const { return m_listSplitter; }

    // Closes the window without asking again.
    void closeForGood();

Q_SIGNALS:
    // The user asked to close the window; it stays open until closeForGood().
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_filePath;
    QSplitter *m_mainSplitter;
    QSplitter *m_listSplitter;
    QTreeView *m_groupView;
    QTableView *m_sessionTable;
    QTableView *m_recordingTable;
    bool m_closing = false;
};

} // namespace tessivar
