#include "analyses/ui/EVEnvironCorrelatorCtrl.h"

namespace tessivar {

EVEnvironCorrelatorCtrl::EVEnvironCorrelatorCtrl(EVDocument *document, AnalysesServices services,
                                                 QWidget *parent)
    : ChildWindowController(document, parent), m_services(services)
{
    setWindowTitle(windowTitleForDocumentDisplayName(document ? document->displayName()
                                                              : QString()));
}

QString EVEnvironCorrelatorCtrl::windowTitleForDocumentDisplayName(const QString &displayName)
{
    return displayName + tr(" - Environmental correlation");
}

} // namespace tessivar
