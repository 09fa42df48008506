#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QVBoxLayout;

namespace tessivar::ShiftSheetParts {

// What both time-shift sheets are made of. GUI thread only.
QLineEdit *offsetField(QWidget *parent, const char *name);
// The field's whole number; 0 for text that is no number.
int wholeNumber(const QLineEdit *field);
// Window-modal, deleted when it ends.
void prepareSheet(QDialog *sheet, const char *name);
// The sheet's column of controls, opening with `intro` as a wrapped line of text.
QVBoxLayout *columnWithIntro(QDialog *sheet, const QString &intro);
// OK and Cancel; Cancel rejects the sheet.
QDialogButtonBox *okCancel(QDialog *sheet);

} // namespace tessivar::ShiftSheetParts
