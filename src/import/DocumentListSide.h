#pragma once

#include "import/SessionImporter.h"

namespace tessivar {

// The session list as the document's selection stands for it: the imported sessions
// become the document's selected sessions, and the window's list follows the selection.
// GUI thread.
class DocumentListSide : public SessionListSide {
public:
    explicit DocumentListSide(EVDocument &document) : m_document(document) {}

    void setSelectsInsertedObjects(bool) override {}
    void addSessions(const QList<ObjectId> &) override {}
    void rearrangeSessions() override {}
    void selectSessions(const QList<ObjectId> &sessions) override;
    void scrollToLastSelectedSession() override {}

private:
    EVDocument &m_document;
};

} // namespace tessivar
