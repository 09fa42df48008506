#include "app/ui/EVPreferenceController.h"

#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

const QStringList kLabels{"Check", "Done", "Call back", "Review", "Rain", "Wind", "Other"};

// A preferences window over preferences in a temporary folder, with a backup folder and a
// front database whose taxa the test chooses.
class PreferenceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Backups"));
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("p.ini")),
                                                 QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_settings.get(),
                                                      m_dir.filePath(QStringLiteral("Rec")));
        ASSERT_TRUE(m_preferences->setUserDefaults().ok());
    }

    EVPreferenceController &window()
    {
        if (!m_window) {
            EVPreferenceController::Services services;
            services.preferences = m_preferences.get();
            services.ui = &m_ui;
            services.backupFolder = backupFolder();
            services.quickKeyFillDelayMs = 0;
            services.documentTaxa = [this] { return m_documentTaxa; };
            if (m_revealAvailable)
                services.revealFile = [this](const QString &path) { m_revealed.append(path); };
            services.updateFlagsInOpenDocs = [this](const std::optional<QStringList> &names) {
                m_sentLabels.append(names.value_or(QStringList()));
            };
            m_window = std::make_unique<EVPreferenceController>(services);
        }
        return *m_window;
    }

    QString backupFolder() const { return m_dir.filePath(QStringLiteral("Backups")); }
    QString writeBackup(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(backupFolder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    ScriptedUserInterface m_ui;
    std::optional<QStringList> m_documentTaxa;
    QList<QStringList> m_sentLabels;
    bool m_revealAvailable = false;
    QStringList m_revealed;
    std::unique_ptr<EVPreferenceController> m_window;
};

TEST_F(PreferenceWindowTest, SevenPanesByTagWithTheirTitles)
{
    EVPreferenceController &w = window();
    w.showWindow();
    EXPECT_EQ(w.currentTag(), EVPreferenceController::General);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Preferences - General"));
    EXPECT_EQ(w.prefsToolbar()->actions().size(), 7);
    const QList<std::pair<int, QString>> panes{
        {99, "Advanced"}, {100, "Keyboard"}, {101, "Export"}, {102, "Display"},
        {103, "Template"}, {104, "Backup"}, {1, "General"}};
    for (const auto &[tag, title] : panes) {
        w.switchView(tag);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Preferences - ") + title);
        EXPECT_EQ(w.findChild<QStackedWidget *>()->currentWidget(), w.pane(tag));
    }
    w.switchView(5);
    EXPECT_EQ(w.currentTag(), EVPreferenceController::General);
}

TEST_F(PreferenceWindowTest, EncodingPopUpFollowsKnownValuesOnly)
{
    m_preferences->setValue(QStringLiteral("CSVEncoding"), 30);
    window().showWindow();
    EXPECT_EQ(window().stringEncodings()->currentIndex(), 2);
    m_preferences->setValue(QStringLiteral("CSVEncoding"), 5);
    window().showWindow();
    EXPECT_EQ(window().stringEncodings()->currentIndex(), 2);
    window().chooseEncoding(1);
    EXPECT_EQ(m_preferences->integerValue(QStringLiteral("CSVEncoding")), 10);
}

TEST_F(PreferenceWindowTest, LabelsShownOnlyForSevenNamesAndEditsReachOpenDatabases)
{
    m_preferences->setValue(QStringLiteral("uiLabelNames"), kLabels.mid(0, 6));
    window().showWindow();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(window().labelField(i)->text().isEmpty()) << i;
    // Closing without an edit keeps the stored six names.
    window().close();
    EXPECT_EQ(m_preferences->value(QStringLiteral("uiLabelNames")).toStringList(),
              kLabels.mid(0, 6));
    EXPECT_TRUE(m_sentLabels.isEmpty());

    m_preferences->setValue(QStringLiteral("uiLabelNames"), kLabels);
    window().showWindow();
    EXPECT_EQ(window().labelField(6)->text(), QStringLiteral("Other"));
    window().labelField(2)->setText(QStringLiteral("Ring back"));
    window().updateLabelDefaults();
    QStringList expected = kLabels;
    expected[2] = QStringLiteral("Ring back");
    EXPECT_EQ(m_preferences->value(QStringLiteral("uiLabelNames")).toStringList(), expected);
    ASSERT_EQ(m_sentLabels.size(), 1);
    EXPECT_EQ(m_sentLabels.first(), expected);
}

TEST_F(PreferenceWindowTest, QuickKeyGridOffersTheFrontDatabasesTaxaAndStoresACell)
{
    m_documentTaxa = QStringList{"Bbar", "Eser", "Mbec"};
    window().showWindow();
    window().fillKeyGrid();
    EXPECT_FALSE(window().keyboardNoDocument());
    QComboBox *cell = window().keyCell(2, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->itemText(0), QStringLiteral("Delete All"));
    EXPECT_EQ(cell->count(), 4);
    // Row 2, column 3 is ⌘7, whose default "Mbec" is offered; it reads as the Ctrl key.
    EXPECT_EQ(cell->currentText(), QStringLiteral("Mbec"));
    QStringList labels;
    for (const QLabel *label : window().pane(EVPreferenceController::Keyboard)
                                   ->findChildren<QLabel *>()) {
        labels << label->text();
        if (label->buddy() == cell)
            EXPECT_EQ(label->text(), QStringLiteral("Ctrl+7"));
        if (label->buddy() == window().keyCell(2, 1))
            EXPECT_EQ(label->text(), QStringLiteral("7"));
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("Ctrl+7")));
    EXPECT_FALSE(labels.join(QString()).contains(QChar(0x2318)));
    cell->setCurrentIndex(1);
    window().selectKeyBinding(2, 3);
    EXPECT_EQ(m_preferences->quickKeys()->value(QStringLiteral("⌘7")), QStringLiteral("Bbar"));
    EXPECT_EQ(m_preferences->quickKeys()->value(QStringLiteral("7")), QStringLiteral("Eser"));
}

TEST_F(PreferenceWindowTest, WithoutADatabaseTheBuiltInListFillsTheGrid)
{
    window().fillKeyGrid();
    EXPECT_TRUE(window().keyboardNoDocument());
    ASSERT_NE(window().localContext(), nullptr);
    QComboBox *cell = window().keyCell(1, 0);
    EXPECT_GT(cell->count(), 10);
    EXPECT_EQ(cell->currentText(), QStringLiteral("Ppip"));
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    // Dropped with the window, made again at the next showing.
    window().close();
    EXPECT_EQ(window().localContext(), nullptr);
}

TEST_F(PreferenceWindowTest, ThresholdPopUpWritesFloatingPointLevels)
{
    m_preferences->setValue(QStringLiteral("zfthreshold"), 12.5);
    window().showWindow();
    EXPECT_EQ(window().friendlyThreshold()->currentIndex(), 0);
    window().toggleFriendlyThreshold(3);
    EXPECT_DOUBLE_EQ(m_preferences->floatValue(QStringLiteral("zfthreshold")), 3.125);
    window().toggleFriendlyThreshold(4);
    window().showWindow();
    EXPECT_EQ(window().friendlyThreshold()->currentIndex(), 4);
}

// The identification program is chosen in the Advanced pane: the chooser and the path
// field store only a file that can be run, tell why another cannot, and clearing the field
// removes the choice.
TEST_F(PreferenceWindowTest, IdentificationProgramIsCheckedBeforeItIsStored)
{
    const QString key = QStringLiteral("IdentificationProgram");
    const QString program = m_dir.filePath(QStringLiteral("identify"));
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    for (const QString &path : {program, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    window().showWindow();
    window().switchView(EVPreferenceController::Advanced);
    QLineEdit *field = window().identificationProgramField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(window().pane(EVPreferenceController::Advanced)->isAncestorOf(field));
    EXPECT_TRUE(field->text().isEmpty());

    m_ui.queueOpenPaths({text});
    window().findChild<QPushButton *>(QStringLiteral("chooseIdentificationProgram"))->click();
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(text));
    EXPECT_FALSE(m_preferences->contains(key));

    m_ui.queueOpenPaths({program});
    window().chooseIdentificationProgram();
    EXPECT_EQ(m_preferences->value(key).toString(), program);
    EXPECT_EQ(field->text(), program);

    // Typed paths: a folder is refused and the field shows the stored program again.
    EXPECT_FALSE(window().setIdentificationProgram(m_dir.path()));
    EXPECT_EQ(m_ui.alerts().size(), 2);
    EXPECT_EQ(field->text(), program);
    EXPECT_TRUE(window().setIdentificationProgram(QStringLiteral("  ")));
    EXPECT_FALSE(m_preferences->contains(key));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(PreferenceWindowTest, RestoreNeverReplacesAFileAndKeepsTheBackup)
{
    const QString backup = writeBackup(QStringLiteral("20240501-My-Survey.tvr3sql"), "copy");
    window().showWindow();
    window().switchView(EVPreferenceController::Backup);
    ASSERT_EQ(window().backups().entries().size(), 1);
    const QString target = m_dir.filePath(QStringLiteral("My-Survey.tvr3sql"));

    ASSERT_TRUE(window().restoreBackupTo(0, m_dir.path(), QStringLiteral("My-Survey")));
    EXPECT_EQ(bytesOf(target), QByteArray("copy"));

    QFile::remove(target);
    QFile mine(target);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    EXPECT_FALSE(window().restoreBackupTo(0, m_dir.path(), QStringLiteral("My-Survey")));
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QDir::toNativeSeparators(target)));
    EXPECT_EQ(bytesOf(target), QByteArray("mine"));
    EXPECT_EQ(bytesOf(backup), QByteArray("copy"));
}

TEST_F(PreferenceWindowTest, BackupListFollowsPrunedAndNewCopies)
{
    const QString first = writeBackup(QStringLiteral("20240501-Survey.tvr3sql"), "a");
    window().switchView(EVPreferenceController::Backup);
    auto *list = window().backupTable();
    ASSERT_EQ(list->model()->rowCount(), 1);
    QFile::remove(first);
    writeBackup(QStringLiteral("20240504-Survey.tvr3sql"), "b");
    window().switchView(EVPreferenceController::Backup);
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(),
              QStringLiteral("20240504-Survey.tvr3sql"));
    // Restoring needs exactly one chosen backup; revealing needs the file-manager helper.
    EXPECT_FALSE(window().restoreButton()->isEnabled());
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(window().restoreButton()->isEnabled());
    EXPECT_FALSE(window().revealBackupButton()->isEnabled());
}

TEST_F(PreferenceWindowTest, RevealShowsTheChosenBackupOrTheFolder)
{
    m_revealAvailable = true;
    const QString backup = writeBackup(QStringLiteral("20240501-Survey.tvr3sql"), "a");
    window().switchView(EVPreferenceController::Backup);
    EXPECT_TRUE(window().revealBackupButton()->isEnabled());
    window().showBackupInFinder();
    auto *list = window().backupTable();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    window().showBackupInFinder();
    EXPECT_EQ(m_revealed, (QStringList{backupFolder(), backup}));
}

} // namespace
