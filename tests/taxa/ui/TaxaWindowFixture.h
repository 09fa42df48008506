#pragma once

// The fixture survey opened as a document for the taxa windows: preferences in a temporary
// home, a scripted user interface of the test's choosing, report folders in a temporary
// directory, and the sessions a test selects by file code.

#include "mainwindow/DocumentSelection.h"
#include "mainwindow/EVDocument.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "taxa/ui/TaxaServices.h"

#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class TaxaWindowFixture : public ::testing::Test {
protected:
    void openSurvey(ScriptedUserInterface &ui)
    {
        auto opened = FixtureDocument::writeAndOpen(m_home.file("Survey.tvr3sql"),
                                                    m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_contents = opened->contents;
        m_document = std::move(opened->document);
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        m_services.ui = &ui;
        m_services.preferences = m_preferences.get();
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

    TempHome m_home;
    QTemporaryDir m_temp;
    FixtureContents m_contents;
    std::unique_ptr<EVDocument> m_document;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    TaxaServices m_services;
};

} // namespace tessivar::test
