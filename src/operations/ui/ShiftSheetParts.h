#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace tessivar::ShiftSheetParts {

// What both time-shift sheets are made of. GUI thread only.
QLineEdit *offsetField(QWidget *parent, const char *name);
// The field's whole number; 0 for text that is no number.
int wholeNumber(const QLineEdit *field);
// Window-modal, deleted when it ends.
void prepareSheet(QDialog *sheet, const char *name);
// OK and Cancel; Cancel rejects the sheet.
QDialogButtonBox *okCancel(QDialog *sheet);

} // namespace tessivar::ShiftSheetParts
