#pragma once

#include <QDialog>

namespace tessivar {

// The sheet that explains the folder repair and starts it: Start asks its delegate to begin
// half a second later (once the sheet has gone), Cancel ends it. Window-modal on the
// document window; deletes itself when it ends. GUI thread only.
class EVSetupFilelocationFix : public QDialog {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;

    explicit EVSetupFilelocationFix(QWidget *window);

Q_SIGNALS:
    // Start was chosen; emitted StartDelayMs after the sheet closed, then it goes.
    void startFilelocationRepair();

private:
    void start();
};

} // namespace tessivar
