#pragma once

#include "import/SessionImporter.h"

namespace tessivar {

// The import's hooks into the document window's session list, through the document's
// window side: the list takes in the imported sessions that belong to its group, sorts
// them in, selects them and scrolls to the last. Without a window the imported sessions
// become the document's selected sessions. GUI thread.
class DocumentListSide : public SessionListSide {
public:
    explicit DocumentListSide(EVDocument &document) : m_document(document) {}

    // The list never selects what joins it by itself: nothing to switch.
    void setSelectsInsertedObjects(bool) override {}
    // The list follows the document's records; rearrangeSessions() lists them at once.
    void addSessions(const QList<ObjectId> &) override {}
    void rearrangeSessions() override;
    void selectSessions(const QList<ObjectId> &sessions) override;
    void scrollToLastSelectedSession() override;

private:
    EVDocument &m_document;
};

} // namespace tessivar
