#pragma once

// The fixture survey opened as a document for the taxa windows: preferences in a temporary
// home, a scripted user interface of the test's choosing, report folders in a temporary
// directory, and the sessions a test selects by file code.

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "taxa/ui/TaxaServices.h"

#include "support/FixtureSurveyTest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class TaxaWindowFixture : public FixtureSurveyTest {
protected:
    void openSurvey(ScriptedUserInterface &ui)
    {
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey(m_services, ui));
        m_services.templateFolder = QStringLiteral(TESSIVAR_SOURCE_DIR "/resources/templates");
        m_services.temporaryRoot = m_temp.path();
    }
    void select(const QStringList &filecodes)
    {
        QList<ObjectId> ids;
        for (const QString &code : filecodes)
            ids.append(m_contents.sessionWithFilecode(code)->id);
        m_document->selection()->setSelectedSessions(ids);
    }

    QTemporaryDir m_temp;
    TaxaServices m_services;
};

} // namespace tessivar::test
