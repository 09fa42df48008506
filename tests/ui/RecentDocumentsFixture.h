#pragma once

// Preferences in a temporary folder with the recent-documents list kept in them, and a
// scripted user interface: what the start window and the application menu work on.

#include "services/Preferences.h"
#include "services/RecentDocumentsController.h"
#include "services/ScriptedUserInterface.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

class RecentDocumentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"),
                                                 QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_dir.path());
        m_recent = std::make_unique<RecentDocumentsController>(m_preferences.get());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<RecentDocumentsController> m_recent;
    ScriptedUserInterface m_ui;
};

} // namespace tessivar::test
