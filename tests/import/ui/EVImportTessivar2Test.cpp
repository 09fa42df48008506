// The import window over a synthetic previous-version database: the listed sessions, the
// import of a selection, a refused file, and the entry's end without an import. When
// TESSIVAR_SCREENSHOT_DIR names a folder, a picture of the window is written there.
#include "mainwindow/DocumentFixture.h"
#include "support/OldStoreWriter.h"
#include "support/Screenshot.h"

#include "import/Tessivar2SessionModel.h"
#include "import/ui/EVImportTessivar2.h"
#include "model/Session.h"
#include "services/ScriptedUserInterface.h"
#include "store/ObjectContext.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace tessivar::test {
namespace {

class EVImportTessivar2Test : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_doc = create();
        ASSERT_NE(m_doc, nullptr);
        m_store = m_dir.filePath(QStringLiteral("Tessivar2.tvrsql"));
        ASSERT_TRUE(writeOldStore(m_store, exampleOldStore()).ok());
    }
    qint64 sessionCount()
    {
        return m_doc->managedObjectContext()->count(FetchRequest(Session::EntityName)).value();
    }

    std::unique_ptr<EVDocument> m_doc;
    ScriptedUserInterface m_ui;
    QString m_store;
};

TEST_F(EVImportTessivar2Test, ListsTheOldSessionsAndImportsTheSelectedOnes)
{
    EVImportTessivar2 window(*m_doc, m_ui);
    ASSERT_TRUE(window.openStore(m_store));
    EXPECT_EQ(window.sessions()->rowCount(), 7);
    auto *importButton = window.findChild<QPushButton *>(QStringLiteral("startImport"));
    ASSERT_NE(importButton, nullptr);
    EXPECT_FALSE(importButton->isEnabled());  // nothing selected yet
    QItemSelectionModel *selection = window.table()->selectionModel();
    for (int row : {1, 2, 4})
        selection->select(window.sessions()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(importButton->isEnabled());
    window.show();
    QApplication::processEvents();
    saveScreenshot(&window, QStringLiteral("import-tessivar2-sessions.png"));

    importButton->click();
    for (int i = 0; i < 600 && window.result() != QDialog::Accepted; ++i)
        QTest::qWait(50);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.importCount(), 3);
    EXPECT_EQ(sessionCount(), 3);
    EXPECT_FALSE(m_doc->isDocumentEdited());
    EXPECT_TRUE(m_ui.alerts().isEmpty());
}

TEST_F(EVImportTessivar2Test, AFileThatIsNoOldDatabaseLeavesTheListEmptyWithItsMessage)
{
    EVImportTessivar2 window(*m_doc, m_ui);
    EXPECT_FALSE(window.openStore(m_doc->filePath()));
    EXPECT_EQ(window.sessions()->rowCount(), 0);
    ASSERT_EQ(m_ui.alerts().size(), 1);
    EXPECT_TRUE(m_ui.alerts().first().text.contains(QFileInfo(m_doc->filePath()).fileName()));
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("startImport"))->isEnabled());
}

// The entry: the panel starts at the default database; closing the window without an
// import ends with 0, saves nothing and says nothing.
TEST_F(EVImportTessivar2Test, ClosingWithoutImportingEndsWithZero)
{
    ASSERT_TRUE(m_doc->save().ok());
    const QByteArray before =
        QCryptographicHash::hash(fileBytes(m_doc->filePath()), QCryptographicHash::Sha256);
    m_ui.queueOpenPaths({m_store});
    // Closed as soon as it is shown and has read the database (closing waits for that).
    QTimer closer;
    closer.setInterval(100);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *window = qobject_cast<EVImportTessivar2 *>(QApplication::activeModalWidget()))
            window->close();
    });
    closer.start();
    EXPECT_EQ(EVImportTessivar2::importTessivar2Database(*m_doc, m_ui, m_store), 0);
    ASSERT_EQ(m_ui.openRequests().size(), 1);
    EXPECT_EQ(m_ui.openRequests().first().directory, m_store);
    EXPECT_TRUE(m_ui.alerts().isEmpty());
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_EQ(QCryptographicHash::hash(fileBytes(m_doc->filePath()), QCryptographicHash::Sha256),
              before);

    // No default database: the panel opens at its usual folder; a cancel ends at once.
    m_ui.queueOpenPaths({});
    EXPECT_EQ(EVImportTessivar2::importTessivar2Database(*m_doc, m_ui,
                                                         m_dir.filePath("missing.tvrsql")),
              0);
    EXPECT_TRUE(m_ui.openRequests().last().directory.isEmpty());
}

} // namespace
} // namespace tessivar::test
