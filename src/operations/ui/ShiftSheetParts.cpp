#include "operations/ui/ShiftSheetParts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivar::ShiftSheetParts {

QVBoxLayout *columnWithIntro(QDialog *sheet, const QString &intro)
{
    auto *layout = new QVBoxLayout(sheet);
    auto *label = new QLabel(intro, sheet);
    label->setWordWrap(true);
    layout->addWidget(label);
    return layout;
}

QLineEdit *offsetField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(80);
    return field;
}

int wholeNumber(const QLineEdit *field)
{
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void prepareSheet(QDialog *sheet, const char *name)
{
    sheet->setObjectName(QString::fromLatin1(name));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose, true);
}

QDialogButtonBox *okCancel(QDialog *sheet)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    return buttons;
}

} // namespace tessivar::ShiftSheetParts
