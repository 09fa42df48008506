// The two upload windows over a fixture document, offscreen: the location set-up and the
// review list of the activity upload, and the collection upload sheet, each against a
// stand-in server on loopback. Pictures go to TESSIVAR_SCREENSHOT_DIR when it is set.
#include "../ExportFixture.h"

#include "export/ui/EVActivityDBWindowController.h"
#include "export/ui/EVUploadController.h"
#include "mainwindow/document/DocumentSelection.h"
#include "platform/FileManager.h"
#include "services/Preferences.h"
#include "services/ScriptedUserInterface.h"
#include "support/LoopbackFtpServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrlQuery>

namespace tessivar::test {
namespace {

// Saves a grab of the widget as `name` in the folder given by TESSIVAR_SCREENSHOT_DIR. With the
// variable unset or empty nothing is written; a failed save fails the test through EXPECT_TRUE.
void keep(QWidget *widget, const QString &name)
{
    const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
    if (!out.isEmpty())
        EXPECT_TRUE(widget->grab().save(QDir(out).filePath(name)));
}

// Builds on ExportFixture, which supplies m_document, m_session, m_recordings and m_home; the one
// helper here opens a collection upload sheet.
class UploadWindowsTest : public ExportFixture {
protected:
    // A sheet over the fixture document that sends to `server` as "collector" / "pw" and
    // works in `temporary`.
    EVUploadController *uploadSheet(UserInterfaceService &ui, LoopbackFtpServer &server,
                                    const QString &temporary, FileManager *files = nullptr)
    {
        // The account lambda captures `server` by reference, so the server must outlive the sheet,
        // while the temporary path is copied. `files` may stay null. The sheet has no parent and
        // is shown before it is returned; each test deletes it.
        EVUploadController::Services services;
        services.ui = &ui;
        services.files = files;
        services.account = [&server] {
            return CollectionUpload::Account{server.url(), QStringLiteral("collector"),
                                             QStringLiteral("pw")};
        };
        services.temporaryDirectory = [temporary] { return temporary; };
        auto *sheet = new EVUploadController(m_document.get(), services);
        sheet->show();
        return sheet;
    }
};

TEST_F(UploadWindowsTest, ActivityUploadSetsUpLocationsListsAndMarks)
{
    // The English locale fixes how the numbers compared below are written, for example the decimal
    // point in "49.0".
    auto settings = m_home.settings();
    Preferences preferences(settings.get(), m_home.documentsFolder(), QLocale(QLocale::English));
    ScriptedUserInterface ui;
    LoopbackHttpServer server;
    // Every request gets a reply whose body is the posted form field "originator". queryItemValue
    // with FullyEncoded leaves the value percent-encoded, and fromPercentEncoding decodes it, so
    // the window reads back what it sent in that field.
    server.setResponder([](const LoopbackHttpServer::Request &request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        LoopbackHttpServer::Answer answer;
        answer.body = QUrl::fromPercentEncoding(
                          form.queryItemValue(QStringLiteral("originator"), QUrl::FullyEncoded)
                              .toUtf8())
                          .toUtf8();
        return answer;
    });
    // Only this session is selected, so the window ends up with one entry.
    m_document->selection()->setSelectedSessions({m_session->objectId()});

    EVActivityDBWindowController::Services services;
    services.ui = &ui;
    services.preferences = &preferences;
    // resolved() with an absolute path replaces the path of the server URL, so every post goes to
    // /aktivitaet/upload.php on the loopback port.
    services.address = [&server] { return server.url().resolved(QUrl(QStringLiteral("/aktivitaet/upload.php"))); };
    services.finishDelayMs = 10;
    // The window is held in a QPointer because it may delete itself once the post is done. The
    // wait below accepts a null pointer, and the final delete of a null QPointer does nothing.
    QPointer<EVActivityDBWindowController> window =
        new EVActivityDBWindowController(m_document.get(), services);
    window->show();
    window->testLocations();
    // The edge session's location has no habitat class: the set-up sheet asks.
    QDialog *panel = window->locationPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChildren<QLabel *>().last()->text(), QStringLiteral("1 / 1"));
    auto *habitat = panel->findChild<QSpinBox *>();
    // Pending events are handled before the undo count is read, so the baseline is settled and the
    // check below sees exactly one new step from the spin box.
    QApplication::processEvents();
    const int steps = m_document->undoManager()->count();
    habitat->setValue(4);
    QApplication::processEvents();
    EXPECT_EQ(m_document->undoManager()->count(), steps + 1);
    // A fixed size keeps the saved picture the same size from run to run.
    panel->resize(420, 240);
    keep(panel, QStringLiteral("activity-upload-location-setup.png"));
    QPushButton *finish = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Finish"))
            finish = button;
    ASSERT_TRUE(finish);
    finish->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(m_document->isDocumentEdited());  // Finish saved the location
    // One entry for the one selected session: column 0 holds its file code and column 3 a
    // coordinate.
    ASSERT_EQ(window->entries().size(), 1);
    EXPECT_EQ(window->entriesTable()->item(0, 0)->text(), QStringLiteral("EDGE-01"));
    EXPECT_EQ(window->entriesTable()->item(0, 3)->text(), QStringLiteral("49.0"));
    // Choosing the third item of the window's first combo box changes the shown coordinate from
    // "49.0" to "49.012346".
    window->findChildren<QComboBox *>().first()->setCurrentIndex(2);
    EXPECT_EQ(window->entriesTable()->item(0, 3)->text(), QStringLiteral("49.012346"));
    keep(window, QStringLiteral("activity-upload-review.png"));

    window->postData();
    // Waits until the window is hidden or deleted. After that the server must have had one
    // request, the session must be marked as in the activity database, and any alert texts are
    // printed if there are some.
    ASSERT_TRUE(waitUntil([&] { return !window || !window->isVisible(); }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(m_session->inActivityDB(), true);
    EXPECT_TRUE(ui.alerts().isEmpty()) << qPrintable(ui.alertTexts().join('\n'));
    delete window;
}

TEST_F(UploadWindowsTest, CollectionUploadRefusesShortNamesAndSends)
{
    // Each recording's file holds its own name repeated 1000 times, for example 12,000 bytes for a
    // 12-character name, so the archive has real content.
    const QString folder = m_home.file(QStringLiteral("edge-session"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (Recording *recording : std::as_const(m_recordings)) {
        QFile file(QDir(folder).filePath(recording->filename()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recording->filename().toUtf8().repeated(1000));
    }
    // The session's file location now points at this folder, where the recordings' files were just
    // written.
    ASSERT_TRUE(m_session->setFilelocation(folder).ok());
    m_document->selection()->setSelectedRecordings(ids(m_recordings));
    const QString temporary = m_home.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));

    ScriptedUserInterface ui;
    LoopbackFtpServer server("collector", "pw");
    QPointer<EVUploadController> sheet = uploadSheet(ui, server, temporary);
    // A two-letter name is refused with the alert "No uploader name" before anything is written to
    // the temporary folder, and the start button stays enabled for another try.
    sheet->uploaderName()->setText(QStringLiteral("ab"));
    sheet->startUploadButton()->click();
    EXPECT_EQ(ui.alertTitles(), QStringList{QStringLiteral("No uploader name")});
    EXPECT_TRUE(QDir(temporary).isEmpty());
    EXPECT_TRUE(sheet->startUploadButton()->isEnabled());

    sheet->uploaderName()->setText(QStringLiteral("Robin Field"));
    sheet->uploaderEmail()->setText(QStringLiteral("robin@example.org"));
    sheet->uploadComment()->setText(QStringLiteral("Two species in e3?"));
    keep(sheet, QStringLiteral("collection-upload-sheet.png"));
    sheet->startUploadButton()->click();
    // Packing and sending happen while the event loop turns, so the wait allows up to 60000 ms for
    // the sheet to close or be deleted.
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }, 60000));
    EXPECT_EQ(ui.alerts().size(), 1) << qPrintable(ui.alertTexts().join('\n'));
    ASSERT_EQ(server.files().size(), 1);
    // The single stored file lies under /incoming, and its name carries the uploader name with the
    // space turned into an underscore.
    EXPECT_TRUE(server.files().keys().first().startsWith("/incoming/RecCollection-Robin_Field-"));
    // Nothing of the upload stays in the temporary directory.
    EXPECT_TRUE(QDir(temporary).isEmpty());
    delete sheet;
}

// Records every folder or path it is asked to show and reports success, so the test can check what
// would have been opened.
struct FakeFileManager : FileManager {
    QStringList shown;
    bool showFolders(const QStringList &folders) override
    {
        shown << folders;
        return true;
    }
    bool showItems(const QStringList &paths) override
    {
        shown << paths;
        return true;
    }
};

TEST_F(UploadWindowsTest, ALargeArchiveIsKeptOnlyWhenTheUserLooksAtIt)
{
    // Noise of 20,000,100 bytes: stored as it is, the archive passes 20,000,000 bytes.
    const QString folder = m_home.file(QStringLiteral("large"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(QDir(folder).filePath(m_recordings[0]->filename()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The seeded generator fills 20,000,100 / 4 = 5,000,025 words, which covers every byte.
        // Random bytes keep the archive near its raw size, and seed 5 makes every run write the
        // same file.
        QByteArray bytes(20'000'100, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                      bytes.size() / 4);
        file.write(bytes);
    }
    ASSERT_TRUE(m_session->setFilelocation(folder).ok());
    m_document->selection()->setSelectedRecordings({m_recordings[0]->objectId()});
    const QString temporary = m_home.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    LoopbackFtpServer server("collector", "pw");

    // "Show in File Manager" (2) keeps the archive and sends nothing; "Cancel" (1) removes it.
    for (const int answer : {2, 1}) {
        // Each round gets its own ui and file manager but shares the server and the temporary
        // folder, so the second round sees what the first left behind.
        ScriptedUserInterface ui;
        // The queued answer is consumed by the size warning, the only alert of the round.
        ui.queueAlertAnswer(answer);
        FakeFileManager files;
        QPointer<EVUploadController> sheet = uploadSheet(ui, server, temporary, &files);
        sheet->uploaderName()->setText(QStringLiteral("Robin"));
        sheet->startUploadButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }, 60000));
        ASSERT_EQ(ui.alertTitles(), QStringList{QStringLiteral("Upload may take some time")});
        // 20,000,100 / 1,048,576 is about 19.07, which the text shows as "approx. 19 MB".
        EXPECT_TRUE(ui.alerts()[0].text.contains(QStringLiteral("approx. 19 MB")))
            << qPrintable(ui.alerts()[0].text);
        // The sheet is deleted before the temporary folder is listed, so only what outlives the
        // sheet is counted.
        delete sheet;
        const QStringList kept = QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(kept.size(), 1);  // the first run's folder, in both rounds
        // Answer 2 hands exactly one existing path to the file manager; answer 1 shows nothing.
        if (answer == 2) {
            ASSERT_EQ(files.shown.size(), 1);
            EXPECT_TRUE(QFileInfo::exists(files.shown[0]));
        } else {
            EXPECT_TRUE(files.shown.isEmpty());
        }
    }
    // Neither answer sends the archive to the server.
    EXPECT_TRUE(server.files().isEmpty());
}

} // namespace
} // namespace tessivar::test
