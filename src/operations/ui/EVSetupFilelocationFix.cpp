/*
 * Builds the window-modal sheet that explains the session-folder repair. On Start it closes at
 * once and emits startFilelocationRepair StartDelayMs later; Cancel only rejects. The constructor
 * wires the button box. start() switches the sheet from delete-on-close to a deferred deleteLater,
 * so the sheet still exists to receive its own timer.
 */
#include "operations/ui/EVSetupFilelocationFix.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivar {

EVSetupFilelocationFix::EVSetupFilelocationFix(QWidget *window) : QDialog(window)
{
    setObjectName(QStringLiteral("EVSetupFilelocationFix"));
    setWindowTitle(tr("Repair Session Folders"));
    // Window-modal on the given window, so only that document window is blocked; Cancel closes it
    // and, through WA_DeleteOnClose, deletes it.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose, true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("<b>Find lost session folders</b>"), this);
    auto *text = new QLabel(
        tr("Every listed session whose folder cannot be found is presented in turn. Its "
           "folder's name, or the name of one of its recordings, is searched for on the "
           "computer, and the folder you choose among those found becomes the session's "
           "folder.\n\nWhat is searched, where, and whether single hits are taken without "
           "asking is set in the preferences."),
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *startButton = buttons->addButton(tr("Start"), QDialogButtonBox::AcceptRole);
    startButton->setObjectName(QStringLiteral("startButton"));
    startButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &EVSetupFilelocationFix::start);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void EVSetupFilelocationFix::start()
{
    // The sheet stays alive, hidden, until it has asked for the start.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The timer is parented to this sheet, so deleting the sheet on accept would drop the lambda
    // unrun. For example, Start at 0 ms hides the sheet at once; the signal goes at 500 ms, and
    // deleteLater then ends the sheet.
    QTimer::singleShot(StartDelayMs, this, [this] {
        Q_EMIT startFilelocationRepair();
        deleteLater();
    });
    // accept() comes after the timer is armed and, with WA_DeleteOnClose just cleared, only hides
    // the sheet.
    accept();
}

} // namespace tessivar
