#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tessivar {

class ApplicationMenu;

// The window shown at launch while no database is open: the application's icon and name,
// a line that says what is open, and the buttons that make a new database or open one; its
// menu bar offers the same and, once given the application's items, the recent databases,
// Quit and About. Owned by the program entry; GUI thread only.
class StartWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartWindow(QWidget *parent = nullptr);

    // The line under the name, "No database open" at first.
    QString statusText() const;
    void setStatusText(const QString &text);

    QPushButton *newButton() const { return m_newButton; }
    QPushButton *openButton() const { return m_openButton; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *fileMenu() const { return m_fileMenu; }

    // Adds Open Recent, Quit and the Help menu of `menu` (made for this window).
    void addApplicationMenu(ApplicationMenu *menu);

Q_SIGNALS:
    void newDocumentRequested();
    void openDocumentRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_status;
    QPushButton *m_newButton;
    QPushButton *m_openButton;
    QMenuBar *m_menuBar;
    QMenu *m_fileMenu;
};

} // namespace tessivar
