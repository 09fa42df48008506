#pragma once

// What the window tests share before they set up their windows: the fixture survey written
// and opened as a document in a temporary home, with the home's preferences in English, and
// the windows' services pointed at the test's scripted user interface and those preferences.
// A fixture derives from it and calls openFixtureSurvey() in its set-up. The document goes
// before the home.

#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/document/EVDocument.h"
#include "services/Preferences.h"
#include "support/FixtureDocument.h"
#include "support/TempHome.h"

#include <QLocale>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class FixtureSurveyTest : public ::testing::Test {
protected:
    // Writes the survey to "Survey.tvr3sql" in the home and opens it; a failure fails the
    // test with the error.
    void openFixtureSurvey()
    {
        m_path = m_home.file(QStringLiteral("Survey.tvr3sql"));
        auto opened = FixtureDocument::writeAndOpen(m_path, m_home.path());
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.errorMessage());
        m_contents = opened->contents;
        m_document = std::move(opened->document);
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
    }
    // The survey as above, then `services` (any window library's services) get `ui` and the
    // preferences; nothing is set when opening failed.
    template <typename Services, typename UserInterface>
    void openFixtureSurvey(Services &services, UserInterface &ui)
    {
        ASSERT_NO_FATAL_FAILURE(openFixtureSurvey());
        services.ui = &ui;
        services.preferences = m_preferences.get();
    }

    // Selects the sessions of these file codes, lists their recordings (selecting none of
    // them) and answers those recordings, as the main window's lists would.
    QList<ObjectId> selectFixtureSessions(const QList<const char *> &codes)
    {
        QList<ObjectId> sessions, recordings;
        for (const char *code : codes) {
            const FixtureSession *s = m_contents.sessionWithFilecode(QString::fromLatin1(code));
            sessions.append(s->id);
            recordings += s->recordings;
        }
        m_document->selection()->setSelectedSessions(sessions);
        m_document->selection()->setRecordingSet(recordings);
        return recordings;
    }

    TempHome m_home;
    QString m_path;
    FixtureContents m_contents;
    std::unique_ptr<EVDocument> m_document;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
};

} // namespace tessivar::test
