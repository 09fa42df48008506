#include "app/ui/FirstStartFlagsPanel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar {

FirstStartFlagsPanel::FirstStartFlagsPanel(const QStringList &labels, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Flag Labels"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Sessions can carry one of seven flags. Please name them; "
                                "you can change the names later in the preferences."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    for (int i = 0; i < kLabelCount; ++i) {
        auto *field = new QLineEdit(labels.value(i));
        field->setObjectName(QStringLiteral("label%1").arg(i));
        form->addRow(tr("Flag %1:").arg(i + 1), field);
        m_fields.append(field);
    }
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox;
    QPushButton *done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QStringList FirstStartFlagsPanel::labels() const
{
    QStringList texts;
    for (const QLineEdit *field : m_fields)
        texts.append(field->text().trimmed());
    return texts;
}

QStringList FirstStartFlagsPanel::ask(const QStringList &labels, QWidget *window)
{
    FirstStartFlagsPanel panel(labels, window);
    if (window)
        panel.setWindowModality(Qt::WindowModal);
    panel.exec();
    return panel.labels();
}

} // namespace tessivar
