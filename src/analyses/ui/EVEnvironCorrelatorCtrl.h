#pragma once

#include "analyses/ui/AnalysesServices.h"
#include "mainwindow/ui/ChildWindowController.h"

namespace tessivar {

// The environment correlation window of a document: loads a wind or temperature table,
// lets the user choose its columns and reading, counts the activity of the selected
// recordings per value class and shows the counts as a chart. Made by the
// "EVEnvironCorrelatorCtrl" window factory, one per document; GUI thread.
class EVEnvironCorrelatorCtrl : public ChildWindowController {
    Q_OBJECT
public:
    EVEnvironCorrelatorCtrl(EVDocument *document, AnalysesServices services,
                            QWidget *parent = nullptr);

    // The document's display name and " - Environmental correlation".
    static QString windowTitleForDocumentDisplayName(const QString &displayName);

private:
    AnalysesServices m_services;
};

} // namespace tessivar
