// The recorder folder sheet: its drop-downs' rules, and an import through the progress page
// ending in the alerts and the selection. When TESSIVAR_SCREENSHOT_DIR names a folder,
// pictures of the sheet are written there.
#include "import/FolderRecorderFixture.h"
#include "mainwindow/DocumentFixture.h"

#include "import/ui/FolderImportSheet.h"
#include "mainwindow/document/DocumentSelection.h"
#include "mainwindow/groups/SidebarGroups.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>

namespace tessivar::test {
namespace {

// Fixture that builds a document holding a project folder, a separator, a plain project, two
// locations and one VALLEY session. It also sets up preferences with RestrictLocations on, and a
// recorder folder holding one recording plus a refused bad.xml.
class FolderImportSheetTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        ObjectContext &context = *m_doc->managedObjectContext();
        // Projects: a folder with one project, a separator folder, and a plain project.
        // The new document's own top-level project group holds them.
        Group *top = nullptr;
        // The document's top-level project group is the one that is a project and has no parent.
        auto groups = context.fetch(FetchRequest(Group::EntityName));
        ASSERT_TRUE(groups.ok());
        for (Group *group : recordsOf<Group>(groups.value()))
            if (group->isProject().value_or(false) && !group->myParent())
                top = group;
        ASSERT_NE(top, nullptr);
        // Inserts a project group under a parent. Its sortBy values 0, 0, 1, 2 match the order
        // expected at 355.
        const auto child = [&context](Group *parent, const QString &name, const QString &id,
                                      bool folder, int sortBy) {
            Group *group = Group::insert(context);
            group->setName(name);
            group->setIdentifier(id);
            group->setIsProject(true);
            group->setIsFolder(folder);
            group->setSortBy(sortBy);
            group->setMyParent(parent);
            return group;
        };
        Group *wind = child(top, QStringLiteral("Wind farms"), QStringLiteral("WIND"), true, 0);
        child(wind, QStringLiteral("North ridge"), QStringLiteral("NORTH"), false, 0);
        // A folder named with dashes; at 363 it must show as disabled and without an icon.
        child(top, QStringLiteral("-----"), QStringLiteral("separator"), true, 1);
        child(top, QStringLiteral("Valley"), QStringLiteral("VALLEY"), false, 2);
        // Two locations; only the pond has a session of the valley project.
        m_meadow = Location::insert(context);
        m_meadow->setLocationName(QStringLiteral("Meadow"));
        Location *pond = Location::insert(context);
        pond->setLocationName(QStringLiteral("Pond"));
        // This single session ties the Pond, and no other location, to VALLEY, which is why
        // Valley's location list at 370 holds only Pond.
        Session *old = Session::insert(context);
        old->setProjectID(QStringLiteral("VALLEY"));
        old->setMyLocation(pond);
        ASSERT_TRUE(context.save().ok());

        // An INI file inside the fixture's temporary folder keeps the preferences out of the
        // user's own settings.
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                                 QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_settings.get(), documentsFolder());
        ASSERT_TRUE(m_preferences->setUserDefaults().ok());
        // With RestrictLocations on, the location pop-up starts with only the chosen project's
        // locations.
        m_preferences->setValue(QStringLiteral("RestrictLocations"), true);
        m_services.ui = &m_ui;
        m_services.preferences = m_preferences.get();

        m_folder = m_dir.filePath(QStringLiteral("card/night"));
        ASSERT_TRUE(writeRecorderFolder(
            m_folder, {{QStringLiteral("r1"), QStringLiteral("01.06.2021 21:30:00")}}));
        // The sheet refuses this file, and the alert checked at 447 names it.
        ASSERT_TRUE(writeFixtureFile(m_dir.filePath(QStringLiteral("card/night/bad.xml")),
                                     "<!DOCTYPE r><r/>"));
    }

    // Queues the folder so that the scripted open panel returns it. sidebarProject is the
    // identifier of the group chosen in the sidebar, or empty when none is chosen.
    FolderImportSheet *open(const QString &sidebarProject = QString())
    {
        m_ui.queueOpenPaths({m_folder});
        return FolderImportSheet::importSessionsFromFolderRecorder(*m_doc, &m_window,
                                                                   m_services, sidebarProject);
    }
    static QStringList items(QComboBox *popup)
    {
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << popup->itemText(i);
        return texts;
    }
    // Shows the widget and processes events so that it is laid out before the grab; it writes a
    // picture only when the environment variable is set.
    void shoot(QWidget &widget, const QString &name)
    {
        widget.show();
        QApplication::processEvents();
        const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
        if (!out.isEmpty())
            EXPECT_TRUE(widget.grab().toImage().save(QDir(out).filePath(name)));
    }

    std::unique_ptr<EVDocument> m_doc;
    Location *m_meadow = nullptr;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    ScriptedUserInterface m_ui;
    ImportSheetServices m_services;
    // Parent widget for the sheets that open() creates.
    QWidget m_window;
    QString m_folder;
};

TEST_F(FolderImportSheetTest, DropDownsFollowTheSidebarAndTheProject)
{
    // A project folder chosen in the sidebar is no project to preselect.
    FolderImportSheet *sheet = open(QStringLiteral("WIND"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(m_ui.openRequests().size(), 1);
    // The panel must let the user pick several folders, not files.
    EXPECT_TRUE(m_ui.openRequests().first().chooseDirectories);
    EXPECT_TRUE(m_ui.openRequests().first().allowsMultipleSelection);
    QComboBox *projects = sheet->projectPopup();
    // Index 0 is "No project", because WIND names a folder.
    EXPECT_EQ(projects->currentIndex(), 0);
    // Folder entries carry a trailing space, and projects inside a folder are indented by four
    // spaces.
    EXPECT_EQ(items(projects),
              QStringList({QStringLiteral("No project"), QStringLiteral("Wind farms "),
                           QStringLiteral("    North ridge"), QStringLiteral("----- "),
                           QStringLiteral("Valley")}));
    auto *model = qobject_cast<QStandardItemModel *>(projects->model());
    ASSERT_NE(model, nullptr);
    // A project folder cannot be picked but keeps its icon.
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_FALSE(model->item(1)->icon().isNull());
    EXPECT_FALSE(model->item(3)->isEnabled());  // the separator: disabled, without icon
    EXPECT_TRUE(model->item(3)->icon().isNull());
    EXPECT_TRUE(model->item(4)->isEnabled());

    // The valley's locations only, then all of them once a location is chosen.
    projects->setCurrentIndex(4);
    // Index 4 is Valley: only Pond has a Valley session, so the list is "No location" plus Pond.
    sheet->chooseProject(4);
    EXPECT_EQ(items(sheet->locationsPopup()),
              QStringList({QStringLiteral("No location"), QStringLiteral("Pond")}));
    // North ridge has no session anywhere: its empty list is widened at once.
    sheet->chooseProject(2);
    EXPECT_EQ(items(sheet->locationsPopup()),
              QStringList({QStringLiteral("No location"), QStringLiteral("Meadow"),
                           QStringLiteral("Pond")}));
    // After Meadow is chosen, reselecting Valley keeps all three entries and the current choice,
    // even though Meadow holds no Valley session.
    sheet->locationsPopup()->setCurrentIndex(1);
    sheet->chooseProject(4);
    EXPECT_EQ(sheet->locationsPopup()->count(), 3);
    EXPECT_EQ(sheet->locationsPopup()->currentText(), QStringLiteral("Meadow"));
    sheet->markedPopup()->setCurrentIndex(0);
    // Index 0 of the marked pop-up maps to flag 7, and index 3 maps to flag 2.
    EXPECT_EQ(sheet->choices().flag, 7);
    sheet->markedPopup()->setCurrentIndex(3);
    EXPECT_EQ(sheet->choices().flag, 2);
    EXPECT_EQ(sheet->choices().location, m_meadow->objectId());
    shoot(*sheet, QStringLiteral("recorder-folder-import-sheet.png"));
    sheet->close();

    // A project chosen in the sidebar is preselected.
    FolderImportSheet *second = open(QStringLiteral("VALLEY"));
    ASSERT_NE(second, nullptr);
    // Valley sits at index 4, as in the list at 355.
    EXPECT_EQ(second->projectPopup()->currentIndex(), 4);
    second->close();
}

TEST_F(FolderImportSheetTest, FlagsKeepTheirOwnNamesUnlessTheSidebarHasSeven)
{
    ObjectContext &context = *m_doc->managedObjectContext();
    const QStringList standard = SidebarGroups::defaultLabelNames();
    ASSERT_EQ(standard.size(), 7);
    QList<Group *> flags;
    auto all = context.fetch(FetchRequest(Group::EntityName));
    ASSERT_TRUE(all.ok());
    for (Group *group : recordsOf<Group>(all.value()))
        if (standard.contains(group->name()) && group->myParent())
            flags << group;
    ASSERT_EQ(flags.size(), 7);
    // Renamed so that the test can tell whether the pop-up uses the groups' names or the default
    // ones.
    for (Group *flag : flags)
        flag->setName(flag->name() + QStringLiteral(" roost"));
    ASSERT_TRUE(context.save().ok());

    FolderImportSheet *sheet = open();
    ASSERT_NE(sheet, nullptr);
    // One leading entry plus seven flags gives 8.
    EXPECT_EQ(sheet->markedPopup()->count(), 8);
    EXPECT_TRUE(sheet->markedPopup()->itemText(1).endsWith(QStringLiteral(" roost")));
    sheet->close();

    // Six flags: the pop-up keeps its own names.
    ASSERT_TRUE(context.deleteObject(flags.last()).ok());
    ASSERT_TRUE(context.save().ok());
    FolderImportSheet *fewer = open();
    ASSERT_NE(fewer, nullptr);
    // mid(1) skips the leading entry before comparing with the seven defaults.
    EXPECT_EQ(items(fewer->markedPopup()).mid(1), standard);
    fewer->close();
}

TEST_F(FolderImportSheetTest, ImportRunsBehindTheProgressPageAndTellsWhatFailed)
{
    FolderImportSheet *sheet = open(QStringLiteral("VALLEY"));
    ASSERT_NE(sheet, nullptr);
    // QPointer turns null once the sheet is deleted, which the wait at 449 relies on.
    QPointer<FolderImportSheet> alive(sheet);
    std::optional<FolderImportOutcome> outcome;
    QObject::connect(sheet, &FolderImportSheet::importFinished,
                     [&outcome](const FolderImportOutcome &o) { outcome = o; });
    sheet->findChild<QPushButton *>(QStringLiteral("startImport"))->click();
    // The progress page shows at once; the folders are read on a worker meanwhile.
    shoot(*sheet, QStringLiteral("recorder-folder-import-progress.png"));
    ASSERT_TRUE(waitUntil([&outcome] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->sessions.size(), 1);
    auto *session = dynamic_cast<Session *>(
        m_doc->managedObjectContext()->objectWithId(outcome->sessions.first()));
    ASSERT_NE(session, nullptr);
    // The project preselected from the sidebar is written into the imported session.
    EXPECT_EQ(session->projectID(), QStringLiteral("VALLEY"));
    // The document's selection becomes exactly the imported sessions.
    EXPECT_EQ(m_doc->selection()->selectedSessions(), outcome->sessions);
    // The refused file is named in the one alert about descriptions.
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QStringLiteral("bad.xml")));
    // The whole import is one undo step with this name.
    EXPECT_EQ(m_doc->undoManager()->undoText(), QStringLiteral("Recorder folder import"));
    // The sheet deletes itself after finishing, so the pointer becomes null.
    ASSERT_TRUE(waitUntil([&alive] { return alive.isNull(); }));
}

} // namespace
} // namespace tessivar::test
