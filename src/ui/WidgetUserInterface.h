#pragma once

#include "services/UserInterfaceService.h"

class QWidget;

namespace tessivar {

// The UserInterfaceService of the running application: message boxes for alerts (sheets
// when a window is given), Qt file dialogs for open and save panels. Owned by the program
// entry; GUI thread only.
class WidgetUserInterface : public UserInterfaceService {
public:
    int alert(const Alert &alert) override;
    QStringList openPanel(const PanelRequest &request) override;
    QString savePanel(const PanelRequest &request) override;

private:
    static QWidget *windowOf(QObject *object);
};

} // namespace tessivar
