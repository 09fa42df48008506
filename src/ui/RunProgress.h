#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

class QWidget;

namespace tessivar {

// The progress sheet of a window whose content is recomputed in the background: window
// modal, with Cancel, shown only for runs that take longer than a moment, busy until the
// first progress arrives. GUI thread.
namespace RunProgress {

// Opens `sheet` on `window` when it is not open, then makes it busy again; `cancelled` runs
// when the user presses Cancel.
void begin(QPointer<QProgressDialog> &sheet, QWidget *window, const QString &label,
           const std::function<void()> &cancelled);
void update(QProgressDialog *sheet, int done, int total);
// Hides and releases the sheet; `sheet` is null afterwards.
void end(QPointer<QProgressDialog> &sheet);

} // namespace RunProgress
} // namespace tessivar
