#pragma once

#include <QWidget>

class QLabel;

namespace tessivar {

// The window shown at launch while no database is open: the application's icon and name
// and a line that says what is open. Owned by the program entry; GUI thread only.
class StartWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartWindow(QWidget *parent = nullptr);

    // The line under the name, "No database open" at first.
    QString statusText() const;
    void setStatusText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_status;
};

} // namespace tessivar
