#include "ui/RunProgress.h"

#include <QCoreApplication>

namespace tessivar::RunProgress {

namespace {

// The sheet appears only for runs that take longer than this.
constexpr int DelayMs = 300;

} // namespace

void begin(QPointer<QProgressDialog> &sheet, QWidget *window, const QString &label,
           const std::function<void()> &cancelled)
{
    if (!sheet) {
        sheet = new QProgressDialog(label, QCoreApplication::translate("RunProgress", "Cancel"),
                                    0, 0, window);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setAutoClose(false);
        sheet->setAutoReset(false);
        sheet->setMinimumDuration(DelayMs);
        sheet->setFixedSize(300, 75);
        QObject::connect(sheet, &QProgressDialog::canceled, sheet, cancelled);
    }
    sheet->setRange(0, 0);
    sheet->setValue(0);
}

void update(QProgressDialog *sheet, int done, int total)
{
    if (!sheet)
        return;
    sheet->setMaximum(total);
    sheet->setValue(done);
}

void end(QPointer<QProgressDialog> &sheet)
{
    if (!sheet)
        return;
    QProgressDialog *progress = sheet;
    sheet = nullptr;
    QObject::disconnect(progress, &QProgressDialog::canceled, nullptr, nullptr);
    // Stops the timer that shows a sheet after its delay: a run shorter than the delay that
    // ends in a modal alert would otherwise see the sheet appear under the alert.
    progress->reset();
    progress->hide();
    progress->deleteLater();
}

} // namespace tessivar::RunProgress
