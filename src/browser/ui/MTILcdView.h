#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tessivar {

// A seven-segment read-out of digits and decimal points: lit segments and points in
// `litColor`, the others in `dimColor`, scaled to the view's height (a digit cell is 50 x
// 90 units, 60 apart). Changing a colour or the text to what it already is draws nothing
// again. GUI thread.
class MTILcdView : public QWidget {
    Q_OBJECT
public:
    explicit MTILcdView(QWidget *parent = nullptr);

    QColor litColor() const { return m_litColor; }
    void setLitColor(const QColor &color);
    QColor dimColor() const { return m_dimColor; }
    void setDimColor(const QColor &color);
    QString text() const { return m_text; }
    void setText(const QString &text);
    // How often a change asked for the view to be drawn again.
    int redrawRequests() const { return m_redrawRequests; }
    QSize sizeHint() const override { return {120, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    QColor m_litColor{255, 0, 0};
    QColor m_dimColor{255, 0, 0, 25};
    QString m_text;
    int m_redrawRequests = 0;
};

} // namespace tessivar
