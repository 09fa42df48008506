#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;

namespace tessivar {

// The first-start panel: a sheet on the start window with one text field per flag label
// (label0 to label6) in which the user names the seven flags. It has only a closing
// button; closing it in any way keeps the texts. Created by the program entry for the
// first start; GUI thread only.
class FirstStartFlagsPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLabelCount = 7;

    // `labels`: the suggested names, label0 first.
    explicit FirstStartFlagsPanel(const QStringList &labels, QWidget *parent = nullptr);

    // The seven texts, label0 first, trimmed.
    QStringList labels() const;
    QLineEdit *labelField(int index) const { return m_fields.value(index); }

    // Shows the panel as a sheet on `window` (application-modal without one), waits until
    // it is closed and answers its texts.
    static QStringList ask(const QStringList &labels, QWidget *window);

private:
    QList<QLineEdit *> m_fields;
};

} // namespace tessivar
