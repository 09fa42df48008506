#pragma once

#include <QColor>
#include <QPushButton>

namespace tessivar {

// A colour well: a button filled with its colour that opens the colour chooser and reports
// the colour picked. Its tag tells the editor which colour it stands for. GUI thread.
class ColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ColorWell(int tag, QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    QColor color() const { return m_color; }
    // Shows `color` without reporting it; invalid shows an empty well.
    void setColor(const QColor &color);

Q_SIGNALS:
    // The user picked a colour.
    void colorPicked(int tag, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();

    int m_tag = 0;
    QColor m_color;
};

} // namespace tessivar
