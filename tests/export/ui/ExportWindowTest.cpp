// The export sheet and the print commands from a document window: the sheet is made once
// and shown again with what the user composed; Print… and Page Setup… are enabled once the
// hook exists; the export covers what the window's lists show and select.
#include "mainwindow/window/ui/MainWindowTestFixture.h"

#include "export/ExportSelection.h"
#include "export/ui/EVActivityDBWindowController.h"
#include "export/ui/EVExportTabular.h"
#include "export/ui/EVUploadController.h"
#include "export/ui/ExportHooks.h"
#include "export/ui/TokenField.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "services/Preferences.h"

#include <QAction>
#include <QDialog>
#include <QMenuBar>

namespace tessivar::test {
namespace {

class ExportWindow : public MainWindowFixture {
protected:
    // The export hooks are installed into the neighbours before the base SetUp, so the window is
    // built with them already present.
    void SetUp() override
    {
        m_settings = m_home.settings();
        m_preferences = std::make_unique<Preferences>(m_settings.get(), m_home.documentsFolder(),
                                                      QLocale(QLocale::English));
        ExportHooks::Services services;
        services.ui = &m_ui;
        services.preferences = m_preferences.get();
        ExportHooks::install(m_neighbours, services);
        MainWindowFixture::SetUp();
    }

    // Looks up a menu-bar action by its object name. Returns null when none matches.
    QAction *action(const QString &name) const
    {
        return m_window->menuBar()->findChild<QAction *>(name);
    }

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
};

TEST_F(ExportWindow, TheSheetIsKeptWithItsFieldsForTheDocumentsLife)
{
    auto *sheet = qobject_cast<EVExportTabular *>(
        m_window->showChildWindow(QStringLiteral("showExport")));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    const QVariant code = sheet->fieldLists().representedObject(QStringLiteral("File code"));
    sheet->outputFields()->setObjects({code});
    // closeSheet only hides the sheet. processEvents lets the hide take effect before visibility
    // is checked.
    sheet->closeSheet();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    // Asking again returns the same sheet object, still holding the File code token set before
    // closing.
    EXPECT_EQ(m_window->showChildWindow(QStringLiteral("showExport")), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->outputFields()->objects(), QVariantList{code});
    sheet->closeSheet();
}

TEST_F(ExportWindow, TheUploadsOpenFromTheDocumentWindow)
{
    const FixtureSession *session = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    ASSERT_TRUE(session);
    // The upload action is enabled only after a session is selected and one of its shown
    // recordings is selected. settle lets the window catch up with the selection.
    ASSERT_TRUE(selectSessions({session->id}));
    const QList<ObjectId> shown = m_document->windowSide()->shownRecordingIds();
    ASSERT_FALSE(shown.isEmpty());
    m_document->windowSide()->selectRecordings({shown[0]});
    settle();
    QAction *uploadRecordings = m_window->childWindowAction(QStringLiteral("uploadRecordings"));
    ASSERT_TRUE(uploadRecordings);
    EXPECT_TRUE(uploadRecordings->isEnabled());
    auto *sheet = qobject_cast<EVUploadController *>(
        m_window->showChildWindow(QStringLiteral("uploadRecordings")));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->close();

    // Opened, the activity upload checks the sessions' locations at once.
    auto *upload = qobject_cast<EVActivityDBWindowController *>(
        m_window->showChildWindow(QStringLiteral("activityUpload")));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->isVisible());
    // On opening, either the location panel is shown or there are entries to list; the test
    // accepts either outcome.
    EXPECT_TRUE(upload->locationPanel()->isVisible() || !upload->entries().isEmpty());
    upload->close();
}

TEST_F(ExportWindow, PrintCommandsAreEnabledAndTheExportFollowsTheLists)
{
    ASSERT_TRUE(action(QStringLiteral("printDocument")));
    EXPECT_TRUE(action(QStringLiteral("printDocument"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("runPageLayout"))->isEnabled());

    const FixtureSession *session = m_contents.sessionWithFilecode(QStringLiteral("AUE-01"));
    ASSERT_TRUE(session);
    ASSERT_TRUE(selectSessions({session->id}));
    // With false, records returns the selected sessions.
    EXPECT_EQ(ExportSelection::records(*m_document, false), QList<ObjectId>{session->id});
    // One recording selected: every shown one; two: those two.
    const QList<ObjectId> shown = m_document->windowSide()->shownRecordingIds();
    ASSERT_GE(shown.size(), 3);
    m_document->windowSide()->selectRecordings({shown[1]});
    settle();
    // With a single recording selected, the export takes every recording the list shows, in shown
    // order.
    EXPECT_EQ(ExportSelection::records(*m_document, true), shown);
    m_document->windowSide()->selectRecordings({shown[0], shown[2]});
    settle();
    // With two or more selected, only those are exported, in their order in the list.
    EXPECT_EQ(ExportSelection::records(*m_document, true), (QList<ObjectId>{shown[0], shown[2]}));

    ExportOptions options;
    options.columnSeparator = QStringLiteral(";");
    // With ";" as the column separator, each row, header included, ends with ";" and a newline.
    EXPECT_EQ(ExportSelection::exportStringWithFields(
                  *m_document, {QStringLiteral("Session.filecode")}, false, options),
              QStringLiteral("Session.filecode;\nAUE-01;\n"));
}

} // namespace
} // namespace tessivar::test
